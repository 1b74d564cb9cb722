#include "content/VehicleBody.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "platform/physics/WheelCollider.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/render/Camera.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

PITLANE_DEFINE_TYPE(VehicleBody)

void VehicleBody::Reflect(TypeBuilder<VehicleBody>& type) {
    type.DrawingOnly(Behaviour::kLateUpdate);
    type.Field("style", &VehicleBody::style)
        .Field("shell", &VehicleBody::shell)
        .Field("cabin", &VehicleBody::cabin)
        .Field("noseDrop", &VehicleBody::noseDrop)
        .Field("tailDrop", &VehicleBody::tailDrop)
        .Field("detailDistance", &VehicleBody::detailDistance)
        .Field("lodDistance", &VehicleBody::lodDistance);
}

namespace {

// One cross-section of a loft at a station along z.
struct Section {
    float bottom, top;          // y
    float bottomHalf, topHalf;  // half-widths at the bottom and the top
};

constexpr int kStations = 16;
constexpr int kAround = 16;
// The coarse stand-in: half the points round each section and every other station.
constexpr int kCoarseAround = 8;

float Smooth(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// A superellipse round the section: exponent 2 is an ellipse, larger is squarer.
std::vector<float> UniformStations() {
    std::vector<float> stations;
    for (int s = 0; s < kStations; ++s) stations.push_back(-0.5f + static_cast<float>(s) / (kStations - 1));
    return stations;
}

// Every other station, the two ends kept.
std::vector<float> Thinned(const std::vector<float>& stations) {
    std::vector<float> kept;
    for (size_t s = 0; s < stations.size(); s += 2) kept.push_back(stations[s]);
    if (stations.size() > 1 && kept.back() != stations.back()) kept.push_back(stations.back());
    return kept;
}

std::shared_ptr<Mesh> Loft(const std::string& name, const std::function<Section(float)>& at, float squareness,
                           bool coarse, const std::vector<float>& allStations = UniformStations()) {
    const std::vector<float> stations = coarse ? Thinned(allStations) : allStations;
    const int around = coarse ? kCoarseAround : kAround;
    const int count = static_cast<int>(stations.size());
    auto mesh = std::make_shared<Mesh>(name);
    std::vector<Vector3> vertices;
    std::vector<int> triangles;
    for (int s = 0; s < count; ++s) {
        float z = stations[static_cast<size_t>(s)];
        Section section = at(z);
        float middle = (section.bottom + section.top) * 0.5f, half = (section.top - section.bottom) * 0.5f;
        for (int k = 0; k < around; ++k) {
            float angle = 2 * 3.14159265f * static_cast<float>(k) / around;
            float c = std::cos(angle), sn = std::sin(angle);
            float x = std::copysign(std::pow(std::fabs(c), 2 / squareness), c);
            float y = std::copysign(std::pow(std::fabs(sn), 2 / squareness), sn);
            float width = section.bottomHalf + (section.topHalf - section.bottomHalf) * (y * 0.5f + 0.5f);
            vertices.push_back({x * width, middle + y * half, z});
        }
    }
    for (int s = 0; s + 1 < count; ++s)
        for (int k = 0; k < around; ++k) {
            int a = s * around + k, b = s * around + (k + 1) % around;
            int c = a + around, d = b + around;
            triangles.insert(triangles.end(), {a, b, c, b, d, c});
        }
    // The two ends, closed with a fan round their centres.
    for (int end : {0, count - 1}) {
        Section section = at(end == 0 ? -0.5f : 0.5f);
        int centre = static_cast<int>(vertices.size());
        vertices.push_back({0, (section.bottom + section.top) * 0.5f, end == 0 ? -0.5f : 0.5f});
        for (int k = 0; k < around; ++k) {
            int a = end * around + k, b = end * around + (k + 1) % around;
            if (end == 0)
                triangles.insert(triangles.end(), {centre, b, a});
            else
                triangles.insert(triangles.end(), {centre, a, b});
        }
    }
    mesh->SetVertices(std::move(vertices));
    mesh->SetTriangles(std::move(triangles), 0);
    mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    return mesh;
}

constexpr float kArchClearance = 1.15f;  // the arch's radius over the tyre's
constexpr int kLipSegments = 12;

// Where the lower edge stands at z: over an arch, a half-ellipse clear of the tyre.
float ArchBottom(float z, float bottom, float top, const std::vector<WheelArch>& arches) {
    for (const WheelArch& arch : arches) {
        float t = (z - arch.z) / (arch.radiusZ * kArchClearance);
        if (std::fabs(t) >= 1) continue;
        float lift = arch.y + arch.radiusY * kArchClearance * std::sqrt(1 - t * t);
        // The body stays a panel's thickness deep over the wheel.
        bottom = std::max(bottom, std::min(lift, top - 0.3f));
    }
    return bottom;
}

// The flared lips round the arches on both flanks, added to the shell's own mesh (one draw for the lot).
// Each is a curved band, its own vertices for each face so both faces are lit from their side.
void AddArchLips(Mesh& mesh, const std::vector<WheelArch>& arches) {
    std::vector<Vector3> vertices = mesh.vertices;
    std::vector<int> triangles = mesh.triangles();
    for (const WheelArch& arch : arches)
        for (float side : {-1.0f, 1.0f})
            for (int face = 0; face < 2; ++face) {
                const int first = static_cast<int>(vertices.size());
                for (int k = 0; k <= kLipSegments; ++k) {
                    float angle = 3.14159265f * static_cast<float>(k) / kLipSegments;
                    float c = std::cos(angle), sn = std::sin(angle);
                    // Inner edge against the flank, outer edge a little out and over the tyre's shoulder.
                    float inner = kArchClearance + 0.12f, outer = kArchClearance + 0.02f;
                    // Kept in the box, where a wheel sits low in it.
                    for (auto [x, r] : {std::pair{side * 0.47f, inner}, std::pair{side * 0.5f, outer}})
                        vertices.push_back({x, std::clamp(arch.y + sn * arch.radiusY * r, -0.5f, 0.5f),
                                            std::clamp(arch.z + c * arch.radiusZ * r, -0.5f, 0.5f)});
                }
                for (int k = 0; k < kLipSegments; ++k) {
                    int a = first + 2 * k, b = a + 1, c = a + 2, d = a + 3;
                    bool flip = (face == 1) != (side > 0);
                    if (flip)
                        triangles.insert(triangles.end(), {a, c, b, b, c, d});
                    else
                        triangles.insert(triangles.end(), {a, b, c, b, d, c});
                }
            }
    mesh.SetVertices(std::move(vertices));
    mesh.SetTriangles(std::move(triangles), 0);
    mesh.RecalculateNormals();
    mesh.RecalculateBounds();
}

// Uniform stations plus close ones across each arch, so the curve over the wheel is round.
std::vector<float> StationsFor(const std::vector<WheelArch>& arches) {
    std::vector<float> stations = UniformStations();
    for (const WheelArch& arch : arches)
        for (int k = 0; k <= 8; ++k) {
            float z = arch.z + arch.radiusZ * kArchClearance * (-1 + 0.25f * static_cast<float>(k));
            if (z > -0.5f && z < 0.5f) stations.push_back(z);
        }
    std::sort(stations.begin(), stations.end());
    stations.erase(
        std::unique(stations.begin(), stations.end(), [](float a, float b) { return std::fabs(a - b) < 1e-3f; }),
        stations.end());
    return stations;
}

}  // namespace

std::shared_ptr<Mesh> VehicleBody::ShellMesh(BodyStyle style, float noseDrop, float tailDrop,
                                             const std::vector<WheelArch>& arches, bool coarse) {
    if (style == BodyStyle::Motorbike) {
        // A tank that swells toward the rider's knees and tapers to the steering head.
        return Loft(
            "Bike Tank",
            [=](float z) {
                float front = Smooth((z - 0.1f) / 0.4f), rear = Smooth((-z - 0.3f) / 0.2f);
                float top = 0.5f - noseDrop * front - tailDrop * rear;
                return Section{-0.5f, top, 0.42f - 0.12f * front, 0.5f - 0.2f * front - 0.15f * rear};
            },
            2.6f, coarse);
    }
    auto mesh = ShellLoft(style, noseDrop, tailDrop, arches, coarse);
    // The lips are a few pixels across where the coarse shell stands in, and cast no shadow of their own.
    if (!arches.empty() && !coarse) AddArchLips(*mesh, arches);
    return mesh;
}

std::shared_ptr<Mesh> VehicleBody::ShellLoft(BodyStyle style, float noseDrop, float tailDrop,
                                             const std::vector<WheelArch>& arches, bool coarse) {
    float squareness = style == BodyStyle::Truck ? 7.0f : style == BodyStyle::SportsCar ? 3.2f : 4.0f;
    float bonnet = style == BodyStyle::Truck ? 0.12f : 0.32f;  // share of the length the nose slope takes
    return Loft(
        "Body Shell",
        [=](float z) {
            float front = Smooth((z - (0.5f - bonnet)) / bonnet);  // 0 behind the bonnet's slope, 1 at the nose
            float rear = Smooth((-z - 0.38f) / 0.12f);
            float top = 0.5f - noseDrop * front - tailDrop * rear;
            float bottom = -0.5f + 0.12f * std::max(front, rear) * std::max(front, rear);
            float pinch = 1 - 0.1f * std::max(front * front, rear);
            return Section{ArchBottom(z, bottom, top, arches), top, 0.5f * pinch, 0.47f * pinch};
        },
        squareness, coarse, StationsFor(arches));
}

std::shared_ptr<Mesh> VehicleBody::CabinMesh(BodyStyle style, bool coarse) {
    if (style == BodyStyle::Motorbike) {
        // The fairing: tall behind the screen, narrowing and dropping to a nose.
        return Loft(
            "Bike Fairing",
            [](float z) {
                float nose = Smooth((z + 0.3f) / 0.8f);
                return Section{-0.5f + 0.25f * nose, 0.5f - 0.55f * nose, 0.5f - 0.3f * nose, 0.38f - 0.3f * nose};
            },
            2.4f, coarse);
    }
    float rake = style == BodyStyle::SportsCar ? 0.45f : style == BodyStyle::Truck ? 0.12f : 0.3f;
    return Loft(
        "Body Cabin",
        [=](float z) {
            // The windscreen and the rear window lean in: the roof is shorter than the cabin's foot.
            float front = Smooth((z - (0.5f - rake)) / rake);
            float rear = Smooth((-z - (0.5f - rake * 0.7f)) / (rake * 0.7f));
            float top = 0.5f - 0.9f * std::max(front, rear);
            return Section{-0.5f, std::max(top, -0.45f), 0.5f, 0.4f};
        },
        style == BodyStyle::Truck ? 6.0f : 3.5f, coarse);
}

std::vector<WheelArch> VehicleBody::ArchesFor(const Transform& shell, const GameObject& car) {
    std::vector<WheelArch> arches;
    const Vector3 scale = shell.lossyScale();
    if (scale.y <= 0 || scale.z <= 0) return arches;
    for (const WheelCollider* wheel : car.GetComponentsInChildren<WheelCollider>(true)) {
        const Vector3 centre = shell.InverseTransformPoint(wheel->transform()->position());
        WheelArch arch{centre.z, centre.y, wheel->radius / scale.z, wheel->radius / scale.y};
        // Left and right wheels of an axle share one arch across the body.
        bool known = std::any_of(arches.begin(), arches.end(),
                                 [&](const WheelArch& other) { return std::fabs(other.z - arch.z) < 1e-3f; });
        if (!known) arches.push_back(arch);
    }
    return arches;
}

void VehicleBody::Awake() {
    bool bike = style == BodyStyle::Motorbike;
    if (!shell)
        if (Transform* part = transform()->Find(bike ? "Chassis/Tank" : "Body/Shell"))
            shell = part->gameObject()->GetComponent<MeshFilter>();
    if (!cabin)
        if (Transform* part = transform()->Find(bike ? "Chassis/Fairing" : "Body/Cabin"))
            cabin = part->gameObject()->GetComponent<MeshFilter>();
    const std::vector<WheelArch> arches =
        bike || !shell ? std::vector<WheelArch>{} : ArchesFor(*shell->transform(), *gameObject());
    shellMesh_ = ShellMesh(style, noseDrop, tailDrop, arches);
    cabinMesh_ = CabinMesh(style);
    if (shell) shell->mesh = shellMesh_;
    if (cabin) cabin->mesh = cabinMesh_;
    // A simulated race draws nothing.
    if (!RenderSystem::enabled) return;
    coarseShell_ = ShellMesh(style, noseDrop, tailDrop, arches, true);
    coarseCabin_ = CabinMesh(style, true);
    AddShadowStandIn(shell.get(), coarseShell_);
    AddShadowStandIn(cabin.get(), coarseCabin_);
}

// The shadow map needs only the outline: the part's detailed mesh casts none, and a child in the same place
// with the coarse mesh casts it instead.
void VehicleBody::AddShadowStandIn(MeshFilter* part, const std::shared_ptr<Mesh>& coarse) {
    if (!part) return;
    auto* look = part->GetComponent<MeshRenderer>();
    if (!look || look->shadowCastingMode == ShadowCastingMode::Off ||
        look->shadowCastingMode == ShadowCastingMode::ShadowsOnly)
        return;
    GameObject* standIn = GameObject::Create(part->gameObject()->name + " Shadow");
    standIn->layer = part->gameObject()->layer;
    standIn->transform()->SetParent(part->transform(), false);
    standIn->AddComponent<MeshFilter>()->mesh = coarse;
    auto* caster = standIn->AddComponent<MeshRenderer>();
    caster->sharedMaterials = look->sharedMaterials;
    caster->shadowCastingMode = ShadowCastingMode::ShadowsOnly;
    look->shadowCastingMode = ShadowCastingMode::Off;
}

void VehicleBody::LateUpdate() {
    if (!RenderSystem::enabled) return;
    Camera* eye = Camera::main();
    float distance = eye ? (eye->transform()->position() - transform()->position()).sqrMagnitude() : 0;
    Look look = distance < detailDistance * detailDistance ? Look::Detailed
                : distance < lodDistance * lodDistance     ? Look::Coarse
                                                           : Look::Box;
    if (look == look_) return;
    look_ = look;
    std::shared_ptr<Mesh> box = Mesh::Primitive("Cube");
    if (shell) shell->mesh = look == Look::Detailed ? shellMesh_ : look == Look::Coarse ? coarseShell_ : box;
    if (cabin) cabin->mesh = look == Look::Detailed ? cabinMesh_ : look == Look::Coarse ? coarseCabin_ : box;
}
