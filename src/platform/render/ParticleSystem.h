#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Color.h"
#include "platform/core/Vector3.h"
#include "platform/render/Mesh.h"
#include "platform/render/Renderer.h"
// Enumerations read by name in scene files ("SolidColor") as well as by number.
#include "platform/ui/NamedEnumCodec.h"

enum class ParticleSystemSimulationSpace { Local = 0, World = 1 };
enum class ParticleSystemShapeType { Sphere = 0, Hemisphere = 1, Cone = 2, Box = 3 };

template <>
struct EnumNames<ParticleSystemSimulationSpace> {
    static constexpr std::pair<ParticleSystemSimulationSpace, const char*> names[] = {
        {ParticleSystemSimulationSpace::Local, "Local"}, {ParticleSystemSimulationSpace::World, "World"}};
};
template <>
struct FieldCodec<ParticleSystemSimulationSpace> : NamedEnumCodec<ParticleSystemSimulationSpace> {};

template <>
struct EnumNames<ParticleSystemShapeType> {
    static constexpr std::pair<ParticleSystemShapeType, const char*> names[] = {
        {ParticleSystemShapeType::Sphere, "Sphere"},
        {ParticleSystemShapeType::Hemisphere, "Hemisphere"},
        {ParticleSystemShapeType::Cone, "Cone"},
        {ParticleSystemShapeType::Box, "Box"}};
};
template <>
struct FieldCodec<ParticleSystemShapeType> : NamedEnumCodec<ParticleSystemShapeType> {};

// Smoke, sparks, dust and flames: particles born at the object, moving and fading, drawn as quads that face
// the camera. They simulate every frame with or without a GPU; the spread of each particle comes from the
// system's own random sequence, so effects never disturb the game's.
class ParticleSystem final : public Renderer {
    PITLANE_OBJECT(ParticleSystem, Renderer)
public:
    struct MainModule {
        PITLANE_RECORD(MainModule)
        float duration = 5;
        bool loop = true;
        bool playOnAwake = true;
        float startLifetime = 5;
        float startSpeed = 5;
        float startSize = 1;
        Color startColor = Color::white;
        // Each start value varies by up to this fraction either way.
        float startVariation = 0;
        float gravityModifier = 0;
        int maxParticles = 1000;
        ParticleSystemSimulationSpace simulationSpace = ParticleSystemSimulationSpace::Local;
    };
    struct EmissionModule {
        PITLANE_RECORD(EmissionModule)
        bool enabled = true;
        float rateOverTime = 10;  // particles per second
    };
    struct ShapeModule {
        PITLANE_RECORD(ShapeModule)
        ParticleSystemShapeType shapeType = ParticleSystemShapeType::Cone;
        float angle = 25;  // cone half angle, degrees, about the object's forward axis
        float radius = 1;
        Vector3 boxSize{1, 1, 1};
    };
    // Colour and size at the end of a particle's life, blended from the start ones.
    struct LifetimeModule {
        PITLANE_RECORD(LifetimeModule)
        bool enabled = false;
        Color endColor{1, 1, 1, 0};
        float endSize = 1;  // times the start size
    };

    MainModule main;
    EmissionModule emission;
    ShapeModule shape;
    LifetimeModule overLifetime;

    struct Particle {
        Vector3 position;
        Vector3 velocity;
        Color color;
        float size = 1;
        float age = 0;
        float lifetime = 1;
    };

    // With children, every particle system below this one too (the usual way to start an effect).
    void Play(bool withChildren);
    void Play() { Play(true); }
    // Stops emitting; living particles play out.
    void Stop(bool withChildren);
    void Stop() { Stop(true); }
    void Clear(bool withChildren);
    void Clear() { Clear(true); }
    // Born now from the shape, whether or not the system is playing.
    void Emit(int count);
    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return playing_ && emitting_; }
    bool isStopped() const { return !playing_ && particles_.empty(); }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    const std::vector<Particle>& particles() const { return particles_; }
    float time() const { return time_; }
    // Advances the simulation (Update does this with the frame time).
    void Simulate(float deltaTime);

    void OnEnable() override;
    void Update() override;
    Bounds bounds() const override;
    const Mesh* PrepareMesh(const Camera& camera, Matrix4x4& model) override;

private:
    float Random01();
    Vector3 EmitDirection(Vector3& offset);
    Vector3 ToWorld(const Vector3& p) const;

    std::vector<Particle> particles_;
    bool playing_ = false;
    bool emitting_ = false;
    bool started_ = false;
    float time_ = 0;
    float emitDebt_ = 0;
    uint32_t random_ = 0;
    std::shared_ptr<Mesh> quads_;
};
