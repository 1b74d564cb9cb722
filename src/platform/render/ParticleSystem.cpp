/*
 * Simulates particles on the CPU and turns them into quads that face the camera. Update runs
 * Simulate, which emits new particles, moves and ages all of them and removes the dead; bounds and
 * PrepareMesh then read the same particles_ list. Two flags carry the state: emitting_ allows
 * births, while playing_ lasts until the final particle is gone, so a stopped system fades out.
 * Positions are stored in world or local space as main.simulationSpace says, and ToWorld hides the
 * difference from the drawing side.
 */
#include "platform/render/ParticleSystem.h"

#include <algorithm>

#include "platform/core/Time.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/render/Camera.h"
#include "platform/render/ProceduralTextures.h"
#include "platform/scene/World.h"

PITLANE_DEFINE_TYPE(ParticleSystem)

void ParticleSystem::MainModule::Reflect(TypeBuilder<MainModule>& type) {
    type.Field("duration", &MainModule::duration)
        .Field("loop", &MainModule::loop)
        .Field("playOnAwake", &MainModule::playOnAwake)
        .Field("startLifetime", &MainModule::startLifetime)
        .Field("startSpeed", &MainModule::startSpeed)
        .Field("startSize", &MainModule::startSize)
        .Field("startColor", &MainModule::startColor)
        .Field("startVariation", &MainModule::startVariation)
        .Field("gravityModifier", &MainModule::gravityModifier)
        .Field("maxParticles", &MainModule::maxParticles)
        .Field("simulationSpace", &MainModule::simulationSpace);
}

void ParticleSystem::EmissionModule::Reflect(TypeBuilder<EmissionModule>& type) {
    type.Field("enabled", &EmissionModule::enabled).Field("rateOverTime", &EmissionModule::rateOverTime);
}

void ParticleSystem::ShapeModule::Reflect(TypeBuilder<ShapeModule>& type) {
    type.Field("shapeType", &ShapeModule::shapeType)
        .Field("angle", &ShapeModule::angle)
        .Field("radius", &ShapeModule::radius)
        .Field("boxSize", &ShapeModule::boxSize);
}

void ParticleSystem::LifetimeModule::Reflect(TypeBuilder<LifetimeModule>& type) {
    type.Field("enabled", &LifetimeModule::enabled)
        .Field("endColor", &LifetimeModule::endColor)
        .Field("endSize", &LifetimeModule::endSize);
}

void ParticleSystem::Reflect(TypeBuilder<ParticleSystem>& type) {
    // Particles are only ever looked at, and draw from their own random numbers.
    type.DrawingOnly(Behaviour::kUpdate);
    // The casts choose the overloads without arguments, as Play, Stop and Clear also exist with a
    // withChildren flag.
    type.Field("main", &ParticleSystem::main)
        .Field("emission", &ParticleSystem::emission)
        .Field("shape", &ParticleSystem::shape)
        .Field("overLifetime", &ParticleSystem::overLifetime)
        .Method("Play", static_cast<void (ParticleSystem::*)()>(&ParticleSystem::Play))
        .Method("Stop", static_cast<void (ParticleSystem::*)()>(&ParticleSystem::Stop))
        .Method("Clear", static_cast<void (ParticleSystem::*)()>(&ParticleSystem::Clear))
        .Method("Emit", &ParticleSystem::Emit);
}

namespace {

std::shared_ptr<Material> DefaultParticleMaterial() {
    // One material serves every system that has none of its own, so changing it changes them all.
    static std::shared_ptr<Material> material = [] {
        auto made = std::make_shared<Material>(Shader::Find("Particles/Alpha Blended"));
        made->name = "Default-Particle";
        made->mainTexture = ProceduralTextures::SoftCircle(64);
        return made;
    }();
    return material;
}

}  // namespace

void ParticleSystem::OnEnable() {
    Renderer::OnEnable();
    // Setting the lowest bit keeps the seed from being zero, a value Random01 could never leave. A
    // system enabled again keeps its running sequence.
    if (random_ == 0) random_ = static_cast<uint32_t>(sequence() * 2654435761u) | 1u;
    if (sharedMaterials.empty()) sharedMaterials.push_back(DefaultParticleMaterial());
    // playOnAwake counts only the first time: disabling and enabling later does not restart a
    // system that was stopped.
    if (!started_) {
        started_ = true;
        if (main.playOnAwake) Play(false);
    }
}

// A xorshift step, then the low 24 bits divided by 2^24. A float holds 24 bits exactly, so the
// result reaches 0.99999994 at most and never 1.
float ParticleSystem::Random01() {
    random_ ^= random_ << 13;
    random_ ^= random_ >> 17;
    random_ ^= random_ << 5;
    return static_cast<float>(random_ & 0xffffff) / static_cast<float>(0x1000000);
}

void ParticleSystem::Play(bool withChildren) {
    // The clock and the emission debt restart only from a full stop. While particles of a stopped
    // system are still alive, playing_ is true and emission simply resumes.
    if (!playing_) {
        time_ = 0;
        emitDebt_ = 0;
    }
    playing_ = true;
    emitting_ = true;
    // Passing false keeps each child from walking its own children again; Stop and Clear do the
    // same.
    if (withChildren)
        for (ParticleSystem* child : GetComponentsInChildren<ParticleSystem>())
            if (child != this) child->Play(false);
}

void ParticleSystem::Stop(bool withChildren) {
    emitting_ = false;
    // With particles left, playing_ stays true and Simulate clears it once the last one dies.
    if (particles_.empty()) playing_ = false;
    if (withChildren)
        for (ParticleSystem* child : GetComponentsInChildren<ParticleSystem>())
            if (child != this) child->Stop(false);
}

// Removes the particles but leaves both flags, so a playing system goes on emitting.
void ParticleSystem::Clear(bool withChildren) {
    particles_.clear();
    if (withChildren)
        for (ParticleSystem* child : GetComponentsInChildren<ParticleSystem>())
            if (child != this) child->Clear(false);
}

// Returns a unit direction and fills `offset` with the starting point, both in the system's local
// space; Emit converts them when particles live in world space.
Vector3 ParticleSystem::EmitDirection(Vector3& offset) {
    // Picks points in a cube until one falls inside the unit ball, which spreads them evenly;
    // about 52% of tries succeed. The lower limit avoids normalising a near-zero vector, and after
    // 16 misses `up` is used, so the loop always ends.
    auto unitSphere = [&] {
        for (int tries = 0; tries < 16; ++tries) {
            Vector3 p{Random01() * 2 - 1, Random01() * 2 - 1, Random01() * 2 - 1};
            if (p.sqrMagnitude() <= 1 && p.sqrMagnitude() > 1e-6f) return p;
        }
        return Vector3::up;
    };
    switch (shape.shapeType) {
        case ParticleSystemShapeType::Sphere: {
            Vector3 p = unitSphere();
            offset = p * shape.radius;
            return p.normalized();
        }
        case ParticleSystemShapeType::Hemisphere: {
            Vector3 p = unitSphere();
            // Folds the ball onto its +z half, the forward side.
            p.z = Mathf::Abs(p.z);
            offset = p * shape.radius;
            return p.normalized();
        }
        case ParticleSystemShapeType::Box: {
            offset = Vector3::Scale({Random01() - 0.5f, Random01() - 0.5f, Random01() - 0.5f}, shape.boxSize);
            return Vector3::forward;
        }
        case ParticleSystemShapeType::Cone:
        default: {
            // A point on the base disc, heading out through the matching point of the widened top.
            float a = Random01() * 2 * Mathf::PI, r = Mathf::Sqrt(Random01());
            // The square root spreads points evenly over the disc: a random 0.25 gives r = 0.5, so
            // the inner quarter of the area gets a quarter of the points.
            Vector3 disc{Mathf::Cos(a) * r, Mathf::Sin(a) * r, 0};
            offset = disc * shape.radius;
            // The tangent grows without limit toward 90 degrees, hence the clamp at 89. At 45
            // degrees a rim point heads out at 45 degrees and the centre goes straight forward.
            float spread = Mathf::Tan(Mathf::Clamp(shape.angle, 0.0f, 89.0f) * Mathf::Deg2Rad);
            return (Vector3::forward + disc * spread).normalized();
        }
    }
}

void ParticleSystem::Emit(int count) {
    // With nothing drawn the particles' Update does not run, so they would never age and die: a race
    // nobody watches would only fill every system up to its limit.
    if (!World::Get().drawing()) return;
    bool world = main.simulationSpace == ParticleSystemSimulationSpace::World;
    Transform* t = transform();
    // At maxParticles the rest of `count` is dropped, not saved for later.
    for (int i = 0; i < count && static_cast<int>(particles_.size()) < main.maxParticles; ++i) {
        // A startVariation of 0.2 scales a value by 0.8 up to just under 1.2, drawn separately for
        // speed, size and lifetime.
        auto vary = [&](float value) { return value * (1 + main.startVariation * (Random01() * 2 - 1)); };
        Vector3 offset;
        Vector3 direction = EmitDirection(offset);
        Particle p;
        // World-space particles stay behind when the object moves; local ones travel with it.
        p.position = world ? t->TransformPoint(offset) : offset;
        p.velocity = (world ? t->TransformDirection(direction) : direction) * vary(main.startSpeed);
        p.color = main.startColor;
        p.size = vary(main.startSize);
        // The lower limit matters because PrepareMesh divides by the lifetime.
        p.lifetime = Mathf::Max(vary(main.startLifetime), 1e-3f);
        particles_.push_back(p);
    }
}

void ParticleSystem::Update() { Simulate(Time::deltaTime); }

void ParticleSystem::Simulate(float dt) {
    if (dt <= 0) return;
    if (playing_ && emitting_) {
        time_ += dt;
        // Emission ends when the duration is reached, but this step's births below still happen.
        if (!main.loop && time_ >= main.duration) emitting_ = false;
        if (emission.enabled && emission.rateOverTime > 0) {
            // Fractions of a particle carry over between steps. At rate 50 and dt 0.016 the debt
            // is 0.8 and nothing is born; the next step makes it 1.6, so one is born and 0.6
            // remains.
            emitDebt_ += emission.rateOverTime * dt;
            int born = static_cast<int>(emitDebt_);
            emitDebt_ -= static_cast<float>(born);
            Emit(born);
        }
    }
    bool world = main.simulationSpace == ParticleSystemSimulationSpace::World;
    Vector3 gravity = Vector3(0, -9.81f, 0) * main.gravityModifier;
    // In local space gravity still pulls world-down.
    if (!world) gravity = transform()->InverseTransformDirection(gravity);
    // Particles born in this step are moved and aged by the full dt as well. Velocity changes
    // first, so the position uses the new speed.
    for (Particle& p : particles_) {
        p.age += dt;
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
    }
    particles_.erase(
        std::remove_if(particles_.begin(), particles_.end(), [](const Particle& p) { return p.age >= p.lifetime; }),
        particles_.end());
    if (!emitting_ && particles_.empty()) playing_ = false;
}

Vector3 ParticleSystem::ToWorld(const Vector3& p) const {
    return main.simulationSpace == ParticleSystemSimulationSpace::World ? p : transform()->TransformPoint(p);
}

Bounds ParticleSystem::bounds() const {
    if (particles_.empty()) return Bounds(transform()->position(), Vector3::zero);
    Bounds box(ToWorld(particles_.front().position), Vector3::zero);
    float largest = 0;
    for (const Particle& p : particles_) {
        box.Encapsulate(ToWorld(p.position));
        // Takes the larger of the start and end size, so the box covers a particle's whole life:
        // size 0.5 with endSize 3 counts as 1.5.
        largest = Mathf::Max(largest, p.size * Mathf::Max(1.0f, overLifetime.enabled ? overLifetime.endSize : 1.0f));
    }
    box.Expand(largest);
    return box;
}

const Mesh* ParticleSystem::PrepareMesh(const Camera& camera, Matrix4x4& model) {
    if (particles_.empty()) return nullptr;
    if (!quads_) {
        quads_ = std::make_shared<Mesh>("Particles");
        quads_->MarkDynamic();
    }
    Matrix4x4 toWorld = camera.cameraToWorldMatrix();
    // Every quad is spanned by the camera's own right and up axes, so it faces the view however
    // the object is turned.
    Vector3 right = toWorld.MultiplyVector(Vector3::right).normalized();
    Vector3 up = toWorld.MultiplyVector(Vector3::up).normalized();
    Vector3 eye = toWorld.GetPosition();
    // Back to front, so that the particles of one system blend over each other correctly.
    std::vector<std::pair<float, const Particle*>> order;
    order.reserve(particles_.size());
    // Squared distances sort the same as real ones. The pointers hold because particles_ does not
    // change during this call.
    for (const Particle& p : particles_) order.emplace_back((ToWorld(p.position) - eye).sqrMagnitude(), &p);
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });

    size_t n = order.size();
    // These arrays are written directly, without raising the version; the SetTriangles call at the
    // end does that for all of them.
    quads_->vertices.resize(n * 4);
    quads_->uv.resize(n * 4);
    quads_->colors32.resize(n * 4);
    quads_->normals.assign(n * 4, -toWorld.MultiplyVector(Vector3::back).normalized());
    std::vector<int> indices(n * 6);
    for (size_t i = 0; i < n; ++i) {
        const Particle& p = *order[i].second;
        float t = Mathf::Clamp01(p.age / p.lifetime);
        Color color = p.color;
        float size = p.size;
        if (overLifetime.enabled) {
            // endColor multiplies the particle's own colour instead of replacing it, and endSize
            // is likewise a factor: with endSize 0.5 at half life, the size is 0.75 of the start.
            color = Color::Lerp(p.color, p.color * overLifetime.endColor, t);
            size *= Mathf::Lerp(1.0f, overLifetime.endSize, t);
        }
        Vector3 c = ToWorld(p.position);
        Vector3 r = right * (size * 0.5f), u = up * (size * 0.5f);
        size_t v = i * 4;
        // Corners run bottom left, top left, top right, bottom right. Particle 2 starts at vertex
        // 8, giving triangles 8, 9, 10 and 8, 10, 11.
        quads_->vertices[v] = c - r - u;
        quads_->vertices[v + 1] = c - r + u;
        quads_->vertices[v + 2] = c + r + u;
        quads_->vertices[v + 3] = c + r - u;
        quads_->uv[v] = {0, 0};
        quads_->uv[v + 1] = {0, 1};
        quads_->uv[v + 2] = {1, 1};
        quads_->uv[v + 3] = {1, 0};
        Color32 c32(color);
        for (int k = 0; k < 4; ++k) quads_->colors32[v + k] = c32;
        int base = static_cast<int>(v);
        int* tri = &indices[i * 6];
        tri[0] = base, tri[1] = base + 1, tri[2] = base + 2, tri[3] = base, tri[4] = base + 2, tri[5] = base + 3;
    }
    quads_->SetTriangles(std::move(indices), 0);
    // The vertices are already in world space, so the object's matrix must not be applied again.
    model = Matrix4x4::identity;
    // The mesh stays owned by this system and is rewritten by the next call.
    return quads_.get();
}
