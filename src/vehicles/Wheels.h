#pragma once

#include <string>
#include <vector>

#include "platform/physics/PhysicMaterial.h"
#include "platform/physics/Terrain.h"
#include "platform/physics/TerrainLayer.h"
#include "platform/physics/WheelHit.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

class AudioSource;
class ParticleSystem;
class Skidmark;
class SurfaceManager;
class WheelCollider;

// The effects of one wheel: finds the surface under it, plays that surface's skid sound and particles,
// lays skidmarks while the wheel slips and tells the car whether it stands on a penalty surface.
class Wheels : public Behaviour {
    PITLANE_OBJECT(Wheels, Behaviour)
public:
    Ref<SurfaceManager> surfaceManager;
    std::string currentTexture;  // the terrain layer's texture name, empty for none
    Ref<const PhysicMaterial> currentPhysicMaterial;
    Ref<WheelCollider> wheelCollider;
    WheelHit wheelHit;  // this frame's contact only
    Ref<Skidmark> skidmarks;
    int lastSkid = -1;
    // The engine's terrain holds its own data, so `terrain` doubles as the terrain data.
    Ref<Terrain> terrain;
    std::vector<TerrainLayer> splatPrototypes;
    Ref<AudioSource> skidAudioSource;
    bool shouldEmit = false;
    bool wheelOnPenaltySurface = false;
    Ref<ParticleSystem> particleToEmit;
    bool useSkidmarks = false;
    std::vector<std::string> wheelParticleChildren;

    void Start() override;
    void Update() override;

    void SetupWheelCollider(float mass, float spring, float damper);
    // Index of the terrain layer with the largest weight at the position (the first on ties, 0 off the map).
    int GetTerrainTexture(Vector3 worldPos);
    // One weight per terrain layer at the position; empty without a terrain.
    std::vector<float> GetTextureMix(Vector3 worldPos);

private:
    template <class Surface>
    void ApplySurface(const Surface& surface);
    void CreateParticleChild(const Ref<GameObject>& particleTemplate);

    // The ground last stood on and whether it is a terrain; the particle copy found last for a template.
    Ref<Collider> lastGround_;
    bool lastGroundIsTerrain_ = false;
    Ref<const GameObject> lastParticleTemplate_;
    Ref<ParticleSystem> lastParticles_;
    void Emit();
};
