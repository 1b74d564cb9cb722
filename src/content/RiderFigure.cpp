/*
 * Builds a jointed figure of a driver or rider out of primitive meshes and hides it when it is far
 * from the camera. Awake creates the bones from the hips outwards, hangs parts on them through
 * Builder, makes two hidden reference hands for the IKRacer and finally rebinds the Animator. Each
 * drawn part is also noted in parts_, the list LateUpdate walks to switch the renderers on and
 * off. With rendering disabled both methods leave at once, so no bones exist either.
 */
#include "content/RiderFigure.h"

#include <map>
#include <string>
#include <tuple>

#include "platform/animation/Animator.h"
#include "platform/animation/HumanBodyBones.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "presentation/effects/IKRacer.h"

PITLANE_DEFINE_TYPE(RiderFigure)

void RiderFigure::Reflect(TypeBuilder<RiderFigure>& type) {
    type.DrawingOnly(Behaviour::kLateUpdate);
    type.Field("suitColor", &RiderFigure::suitColor)
        .Field("helmetColor", &RiderFigure::helmetColor)
        .Field("rider", &RiderFigure::rider)
        .Field("drawDistance", &RiderFigure::drawDistance);
}

namespace {

using B = HumanBodyBones;

// One material per look for all figures, so the same parts of every driver on screen draw together.
std::shared_ptr<Material> Paint(const char* name, Color colour, float gloss) {
    // Weak pointers let a material go with its last user; a later request then finds the entry
    // expired and makes a new one.
    static std::map<std::tuple<std::string, float, float, float>, std::weak_ptr<Material>> shared;
    // The gloss is not part of the key: the first caller's value stays for a given name and
    // colour, so each name should go with one gloss.
    auto key = std::make_tuple(std::string(name), colour.r, colour.g, colour.b);
    if (auto found = shared[key].lock()) return found;
    auto material = std::make_shared<Material>("Standard");
    material->name = name;
    material->color = colour;
    material->SetFloat("_Glossiness", gloss);
    shared[key] = material;
    return material;
}

// Holds the materials and the list that new renderers are added to; a null list leaves them
// unrecorded. Awake fills it by position, so the order of the members matters.
struct Builder {
    std::vector<Ref<Renderer>>* parts;
    std::shared_ptr<Material> suit, helmet, visor, glove, boot;

    // Sets the position locally, after parenting, so the offset is measured in the parent's axes
    // and follows any rotation given to the parent.
    Transform* Bone(Transform* parent, const std::string& name, const Vector3& offset) {
        GameObject* bone = GameObject::Create(name);
        bone->transform()->SetParent(parent, false);
        bone->transform()->SetLocalPosition(offset);
        return bone->transform();
    }
    // A body part hung on `bone`, posed in the bone's own axes. The parts are a hand's breadth across: the
    // low-poly primitives look the same at that size and cost a software renderer half the vertices.
    void Part(Transform* bone, const char* mesh, const Vector3& at, const Quaternion& turn, const Vector3& size,
              const std::shared_ptr<Material>& material) {
        GameObject* part = GameObject::Create(std::string(bone->gameObject()->name) + " Part");
        part->transform()->SetParent(bone, false);
        part->transform()->SetLocalPosition(at);
        part->transform()->SetLocalRotation(turn);
        part->transform()->SetLocalScale(size);
        part->AddComponent<MeshFilter>()->mesh = Mesh::Primitive(mesh);
        auto* renderer = part->AddComponent<MeshRenderer>();
        renderer->SetSharedMaterial(material);
        renderer->shadowCastingMode = ShadowCastingMode::Off;
        if (parts) parts->push_back(renderer);
    }
    // A limb segment from the bone to the next joint at `toNext`.
    void Limb(Transform* bone, const Vector3& toNext, float thickness, const std::shared_ptr<Material>& material) {
        // The cylinder sits halfway to the next joint with its y axis turned along the segment.
        // Its y scale is half the length plus 0.3 of the thickness: a forearm 0.263 long and 0.085
        // thick gets 0.1315 + 0.0255 = 0.157.
        Part(bone, "LowCylinder", toNext * 0.5f, Quaternion::FromToRotation(Vector3::up, toNext),
             Vector3(thickness, toNext.magnitude() * 0.5f + thickness * 0.3f, thickness), material);
    }
    // A gloved hand with its fingers as one curled bone, in the hand's axes: forward along the forearm.
    void Hand(Transform* hand, float curl) {
        Part(hand, "Cube", Vector3(0, 0, 0.04f), Quaternion::identity, Vector3(0.07f, 0.035f, 0.09f), glove);
        Transform* fingers = Bone(hand, "Fingers", Vector3(0, 0, 0.085f));
        fingers->SetLocalRotation(Quaternion::Euler(curl, 0, 0));
        Part(fingers, "Cube", Vector3(0, 0, 0.035f), Quaternion::identity, Vector3(0.07f, 0.03f, 0.07f), glove);
    }
};

}  // namespace

void RiderFigure::Awake() {
    // A simulated race draws nothing; a rig under every racer would only make each of its moves dearer.
    if (!RenderSystem::enabled) return;
    Builder b{&parts_,
              Paint("Rider Suit", suitColor, 0.2f),
              Paint("Rider Helmet", helmetColor, 0.8f),
              Paint("Rider Visor", Color(0.05f, 0.06f, 0.08f), 0.9f),
              Paint("Rider Glove", Color(0.08f, 0.08f, 0.08f), 0.1f),
              Paint("Rider Boot", Color(0.1f, 0.1f, 0.1f), 0.2f)};
    Transform* root = transform();

    // Seated: thighs forward, shins down; a rider leans forward over the tank with the knees tucked back.
    const float lean = rider ? 35.0f : 8.0f;
    Transform* hips = b.Bone(root, HumanBoneName(B::Hips), Vector3::zero);
    Transform* spine = b.Bone(hips, HumanBoneName(B::Spine), Vector3(0, 0.1f, 0));
    spine->SetLocalRotation(Quaternion::Euler(lean, 0, 0));
    Transform* chest = b.Bone(spine, HumanBoneName(B::Chest), Vector3(0, 0.2f, 0));
    Transform* neck = b.Bone(chest, HumanBoneName(B::Neck), Vector3(0, 0.22f, 0));
    // Takes back the spine's lean, so the head stays level: 35 degrees forward and 35 back for a
    // rider, 8 and 8 for a driver.
    neck->SetLocalRotation(Quaternion::Euler(-lean, 0, 0));
    Transform* head = b.Bone(neck, HumanBoneName(B::Head), Vector3(0, 0.1f, 0));

    b.Part(hips, "Cube", Vector3(0, 0.02f, 0), Quaternion::identity, Vector3(0.32f, 0.16f, 0.24f), b.suit);
    b.Part(spine, "Cube", Vector3(0, 0.1f, 0), Quaternion::identity, Vector3(0.34f, 0.24f, 0.22f), b.suit);
    b.Part(chest, "Cube", Vector3(0, 0.1f, 0), Quaternion::identity, Vector3(0.42f, 0.22f, 0.24f), b.suit);
    b.Part(neck, "LowCylinder", Vector3(0, 0.04f, 0), Quaternion::identity, Vector3(0.1f, 0.05f, 0.1f), b.suit);
    b.Part(head, "LowSphere", Vector3(0, 0.06f, 0), Quaternion::identity, Vector3(0.27f, 0.28f, 0.3f), b.helmet);
    b.Part(head, "Cube", Vector3(0, 0.07f, 0.12f), Quaternion::identity, Vector3(0.2f, 0.08f, 0.08f), b.visor);

    // Each pass builds one arm and one leg. The side is -1 for left and 1 for right and mirrors
    // the sideways offsets, so the left shoulder sits at x -0.2 and the right at 0.2.
    for (int side : {-1, 1}) {
        bool left = side < 0;
        // Each of these vectors serves twice, as the offset of the next bone and as the line its
        // limb is drawn along, so the joint and the drawn end move together.
        Vector3 toElbow(0.04f * side, -0.18f, 0.2f), toWrist(0, 0.04f, 0.26f);
        Transform* upperArm =
            b.Bone(chest, HumanBoneName(left ? B::LeftUpperArm : B::RightUpperArm), Vector3(0.2f * side, 0.17f, 0));
        Transform* lowerArm = b.Bone(upperArm, HumanBoneName(left ? B::LeftLowerArm : B::RightLowerArm), toElbow);
        Transform* hand = b.Bone(lowerArm, HumanBoneName(left ? B::LeftHand : B::RightHand), toWrist);
        b.Limb(upperArm, toElbow, 0.1f, b.suit);
        b.Limb(lowerArm, toWrist, 0.085f, b.suit);
        b.Hand(hand, 10);

        // The legs hang on the hips, not on the leaning spine, so lean does not move them. The
        // ankle falls 0.16 behind the knee for a rider and 0.1 ahead of it for a driver.
        Vector3 toKnee = rider ? Vector3(0.05f * side, 0.02f, 0.4f) : Vector3(0.02f * side, 0.06f, 0.42f);
        Vector3 toAnkle = rider ? Vector3(0, -0.38f, -0.16f) : Vector3(0, -0.38f, 0.1f);
        Transform* upperLeg =
            b.Bone(hips, HumanBoneName(left ? B::LeftUpperLeg : B::RightUpperLeg), Vector3(0.1f * side, -0.02f, 0.02f));
        Transform* lowerLeg = b.Bone(upperLeg, HumanBoneName(left ? B::LeftLowerLeg : B::RightLowerLeg), toKnee);
        // The leg bones are made for a driver too, so both kinds of figure have the same set of
        // bones.
        Transform* foot = b.Bone(lowerLeg, HumanBoneName(left ? B::LeftFoot : B::RightFoot), toAnkle);
        // A car's body hides its driver's legs: only a rider's are drawn.
        if (rider) {
            b.Limb(upperLeg, toKnee, 0.13f, b.suit);
            b.Limb(lowerLeg, toAnkle, 0.1f, b.suit);
            b.Part(foot, "Cube", Vector3(0, -0.03f, 0.06f), Quaternion::identity, Vector3(0.09f, 0.08f, 0.22f), b.boot);
        }
    }

    // The reference hands, curled round a grip; never drawn, only copied from.
    Builder reference{nullptr, b.suit, b.helmet, b.visor, b.glove, b.boot};
    // May be null; the reference hands are then still made but not handed to anyone.
    IKRacer* ik = GetComponent<IKRacer>();
    for (const char* name : {"LeftHandRef", "RightHandRef"}) {
        GameObject* holder = GameObject::Create(name);
        holder->transform()->SetParent(root, false);
        reference.Hand(holder->transform(), 75);
        holder->SetActive(false);
        if (ik) (name[0] == 'L' ? ik->leftHandRef : ik->rightHandRef) = holder->transform();
    }
    // Comes last, when every bone is in place for the animator to bind to.
    if (auto* animator = GetComponent<Animator>()) animator->Rebind();
}

void RiderFigure::LateUpdate() {
    if (!RenderSystem::enabled) return;
    Camera* eye = Camera::main();
    // Comparing squared lengths spares a square root. Without a main camera the figure counts as
    // near and is drawn.
    bool draw =
        !eye || (eye->transform()->position() - transform()->position()).sqrMagnitude() < drawDistance * drawDistance;
    // The renderers are touched only when the answer changes, not on every frame.
    if (draw == drawn_) return;
    drawn_ = draw;
    for (const Ref<Renderer>& part : parts_)
        if (part) part->SetEnabled(draw);
}
