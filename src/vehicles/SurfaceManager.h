#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/physics/PhysicMaterial.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

// The scene's table of known ground surfaces: what a wheel emits, sounds like and leaves behind on each,
// and whether standing on it counts as leaving the track. Grip is not here; it comes from the physics
// materials themselves.
class SurfaceManager : public Behaviour {
    PITLANE_OBJECT(SurfaceManager, Behaviour)
public:
    enum class SurfaceType { OnRoad = 0, OffRoad = 1 };

    // A surface known by the physics material of the collider under the wheel.
    struct PhysicMaterialSurface {
        PITLANE_RECORD(PhysicMaterialSurface)
        std::string surfaceName;
        SurfaceType surfaceType = SurfaceType::OnRoad;
        std::shared_ptr<PhysicMaterial> physicMaterial;
        Ref<GameObject> skidParticle;  // template, one copy made under each wheel
        std::shared_ptr<AudioClip> skidSound;
        bool allowSkidmark = false;
        bool isPenaltySurface = false;
    };

    // A surface known by the dominant texture layer of the terrain under the wheel (the layer's texture name).
    struct TerrainSurface {
        PITLANE_RECORD(TerrainSurface)
        std::string surfaceName;
        SurfaceType surfaceType = SurfaceType::OnRoad;
        std::string texture;
        Ref<GameObject> skidParticle;
        std::shared_ptr<AudioClip> skidSound;
        bool allowSkidmark = false;
        bool isPenaltySurface = false;
    };

    std::vector<TerrainSurface> terrainSurfaceTypes;
    std::vector<PhysicMaterialSurface> physicMaterialSurface;
};
