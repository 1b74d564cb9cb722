/*
 * Turns one wheel's ground contact into sound, particles and skidmarks. Start gathers the surface
 * tables, the skid source and the active terrain, and hangs silent particle copies under the
 * wheel. Update then reads the contact, matches its material and after that its terrain layer
 * against the tables, and ApplySurface stores the outcome in fields that Emit uses last. Without a
 * surface manager Start leaves early and Update does nothing. Whether the tyre slips is not
 * decided here: shouldEmit is a public switch, which this code raises itself for rough ground at
 * speed.
 */
#include "vehicles/Wheels.h"

#include <string_view>

#include "platform/audio/AudioSource.h"
#include "platform/core/Mathf.h"
#include "platform/core/Time.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/render/ParticleSystem.h"
#include "platform/scene/Transform.h"
#include "vehicles/Skidmark.h"
#include "vehicles/SurfaceManager.h"

namespace {

// A collider's own copy of a material carries this suffix; the surface table names the shared one.
std::string_view WithoutInstanceSuffix(std::string_view name) {
    // "Gravel (Instance)" becomes "Gravel". The size test comes first because a shorter name would
    // make the unsigned subtraction wrap and substr throw. One suffix is removed at most.
    constexpr std::string_view suffix = " (Instance)";
    if (name.size() >= suffix.size() && name.substr(name.size() - suffix.size()) == suffix)
        name.remove_suffix(suffix.size());
    // Still a view into the caller's characters, so it must not outlive the material's name.
    return name;
}

}  // namespace

PITLANE_DEFINE_TYPE(Wheels)

void Wheels::Reflect(TypeBuilder<Wheels>& type) {
    type.Field("wheelCollider", &Wheels::wheelCollider)
        .Field("skidAudioSource", &Wheels::skidAudioSource)
        .Field("wheelParticleChildren", &Wheels::wheelParticleChildren);
}

void Wheels::SetupWheelCollider(float mass, float spring, float damper) {
    // Looks the collider up itself, so that it does not depend on Start having run.
    if (!wheelCollider) wheelCollider = GetComponent<WheelCollider>();
    if (!wheelCollider) return;
    wheelCollider->suspensionSpring.spring = spring;
    wheelCollider->suspensionSpring.damper = damper;
    wheelCollider->mass = mass;
    wheelCollider->wheelDampingRate = 1;
}

void Wheels::Start() {
    surfaceManager = FindObjectOfType<SurfaceManager>();
    if (!surfaceManager) return;

    if (!wheelCollider) wheelCollider = GetComponent<WheelCollider>();
    skidmarks = FindObjectOfType<Skidmark>();
    // A source on the wheel's own object takes precedence over the one assigned through the field
    // table.
    if (auto* own = GetComponent<AudioSource>()) skidAudioSource = own;
    if (skidAudioSource) {
        skidAudioSource->spatialBlend = 1;
        skidAudioSource->loop = true;
    }

    // Both tables may name the same template; CreateParticleChild skips a name it has already
    // copied.
    for (const auto& surface : surfaceManager->terrainSurfaceTypes) CreateParticleChild(surface.skidParticle);
    for (const auto& surface : surfaceManager->physicMaterialSurface) CreateParticleChild(surface.skidParticle);

    if (Terrain* active = Terrain::activeTerrain()) {
        terrain = active;
        splatPrototypes = active->terrainLayers;
    }
}

// One silent copy of each surface's particle template under this wheel, emitting only on demand.
void Wheels::CreateParticleChild(const Ref<GameObject>& particleTemplate) {
    if (!particleTemplate) return;
    // ApplySurface later finds the copy by this same name, so the two spellings must stay in step.
    const std::string childName = particleTemplate->name + "(Clone)";
    for (const auto& existing : wheelParticleChildren)
        if (existing == childName) return;
    GameObject* copy = Instantiate(particleTemplate.get(), transform()->position(), Quaternion::identity, transform());
    // The true takes in inactive children as well. With emission off, particles come from the
    // explicit Emit(1) calls.
    for (ParticleSystem* particles : copy->GetComponentsInChildren<ParticleSystem>(true))
        particles->emission.enabled = false;
    wheelParticleChildren.push_back(copy->name);
}

void Wheels::Update() {
    if (!surfaceManager || !wheelCollider) return;

    // The looping source is kept running and is silenced through its volume, so a skid needs no
    // start of its own.
    if (skidAudioSource && !skidAudioSource->isPlaying()) skidAudioSource->Play();

    wheelCollider->GetGroundHit(wheelHit);

    if (wheelHit.collider) {
        if (const PhysicMaterial* material = wheelHit.collider->effectiveMaterial()) {
            currentPhysicMaterial = material;
            const std::string_view name = WithoutInstanceSuffix(material->name);
            for (const auto& surface : surfaceManager->physicMaterialSurface)
                if (surface.physicMaterial && surface.physicMaterial->name == name) ApplySurface(surface);
        }
    }

    // After the materials, so that a terrain layer wins.
    if (terrain) {
        if (wheelHit.collider) {
            currentTexture.clear();
            // The component lookup is repeated only when the collider changes, not on each frame
            // spent on the same ground.
            if (lastGround_.get() != wheelHit.collider) {
                lastGround_ = wheelHit.collider;
                lastGroundIsTerrain_ = wheelHit.collider->GetComponent<Terrain>() != nullptr;
            }
            if (lastGroundIsTerrain_) {
                const int layer = GetTerrainTexture(transform()->position());
                // The layer index comes from the terrain active now, the list from the one active
                // in Start, so the index is checked against the list.
                if (layer >= 0 && layer < static_cast<int>(splatPrototypes.size()))
                    currentTexture = splatPrototypes[static_cast<size_t>(layer)].texture;
            }
        }
        if (!currentTexture.empty())
            for (const auto& surface : surfaceManager->terrainSurfaceTypes)
                if (surface.texture == currentTexture) ApplySurface(surface);
    }

    // Last, because it uses the particles and the skidmark switch that the matches above have just
    // set.
    Emit();
}

// A template because the terrain and material rows are separate types with the same member names.
// It can run more than once per frame, and the later match overwrites the earlier one.
template <class Surface>
void Wheels::ApplySurface(const Surface& surface) {
    if (skidAudioSource && surface.skidSound && skidAudioSource->clip != surface.skidSound)
        skidAudioSource->clip = surface.skidSound;

    // Cleared first, so a surface without a particle template does not go on throwing the previous
    // one's.
    particleToEmit = nullptr;
    if (const GameObject* particles = surface.skidParticle.get()) {
        // The same surface frame after frame: keep the copy found under this wheel while it lasts.
        if (particles != lastParticleTemplate_.get() || !lastParticles_) {
            lastParticleTemplate_ = particles;
            lastParticles_ = nullptr;
            if (Transform* child = transform()->Find(particles->name + "(Clone)"))
                lastParticles_ = child->GetComponent<ParticleSystem>();
        }
        particleToEmit = lastParticles_;
    }

    // Rough ground throws dirt at speed whether or not the tyre slips.
    if (surface.surfaceType == SurfaceManager::SurfaceType::OffRoad && skidAudioSource) {
        // On the ground Emit replaces this volume in the same frame with 0.5 plus the slip; in the
        // air it fades from here.
        Rigidbody* body = wheelCollider->attachedRigidbody();
        if (body && body->velocity().magnitude() > 5) {
            shouldEmit = true;
            skidAudioSource->volume = 0.5f;
        }
    }

    useSkidmarks = surface.allowSkidmark;
    wheelOnPenaltySurface = surface.isPenaltySurface;
}

void Wheels::Emit() {
    if (shouldEmit && wheelCollider->isGrounded()) {
        if (particleToEmit) particleToEmit->Emit(1);
        Vector3 velocity;
        if (Rigidbody* body = wheelCollider->attachedRigidbody()) velocity = body->velocity();
        // The mark is laid one physics step ahead of the contact: at 20 m/s and a step of 0.02 s,
        // 0.4 m further on.
        const Vector3 point = wheelHit.point + velocity * Time::fixedDeltaTime;
        if (skidmarks) lastSkid = useSkidmarks ? skidmarks->AddSkidMark(point, wheelHit.normal, 0.5f, lastSkid) : -1;
        if (skidAudioSource)
            skidAudioSource->volume = Mathf::Abs(wheelHit.sidewaysSlip) + Mathf::Abs(wheelHit.forwardSlip) + 0.5f;
    } else {
        // Forgetting the last mark keeps the next skid from being joined to this one. The volume
        // falls by 1 per second, so 0.8 takes 0.8 s to fade out.
        lastSkid = -1;
        if (skidAudioSource) skidAudioSource->volume = Mathf::Max(0.0f, skidAudioSource->volume - Time::deltaTime);
    }
}

namespace {
struct AlphamapCell {
    int x, z;
};

// The terrain's paint cell under a world position (off the map when the position is).
AlphamapCell CellUnder(const Terrain& terrain, const Vector3& worldPos) {
    // Scales the offset from the terrain's corner to cells: 25 m into a 100 m terrain painted with
    // 512 cells gives cell 128.
    const Vector3 origin = terrain.GetPosition();
    return {static_cast<int>((worldPos.x - origin.x) / terrain.size.x * terrain.alphamapWidth),
            static_cast<int>((worldPos.z - origin.z) / terrain.size.z * terrain.alphamapHeight)};
}
}  // namespace

// Also refreshes the terrain field, as GetTerrainTexture does, so calling it changes state.
std::vector<float> Wheels::GetTextureMix(Vector3 worldPos) {
    Terrain* active = Terrain::activeTerrain();
    terrain = active;
    if (!active || active->alphamapLayers() == 0) return {};
    const AlphamapCell cell = CellUnder(*active, worldPos);
    return active->GetAlphamaps(cell.x, cell.z, 1, 1);
}

int Wheels::GetTerrainTexture(Vector3 worldPos) {
    // Read weight by weight: every wheel on a terrain asks every step, and the mix would be a new vector.
    Terrain* active = Terrain::activeTerrain();
    terrain = active;
    if (!active) return 0;
    const AlphamapCell cell = CellUnder(*active, worldPos);
    int best = 0;
    float bestWeight = 0;
    for (int i = 0; i < active->alphamapLayers(); ++i) {
        const float weight = active->GetAlphamap(cell.x, cell.z, i);
        // The strict comparison keeps the earlier layer on equal weights: 0.2, 0.4, 0.4 gives
        // layer 1.
        if (weight > bestWeight) {
            bestWeight = weight;
            best = i;
        }
    }
    return best;
}
