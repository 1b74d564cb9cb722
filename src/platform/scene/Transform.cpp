/*
 * Keeps each object's local pose and works out its world pose from the chain of parents. World
 * position and rotation are cached, with known_ telling which cached values hold. Every setter
 * ends in MarkChanged, which drops those caches down the tree and raises the changed flags.
 * belowMarked_ spares repeated walks: it promises that everything below is already marked, so
 * whatever caches a pose or clears a flag must withdraw that promise from its ancestors through
 * UnmarkAbove.
 */
#include "platform/scene/Transform.h"

#include <algorithm>

#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"

// A transform's values are written by the scene loader from the object's
// "transform" member, not through the field table.
PITLANE_DEFINE_TYPE(Transform)
void Transform::Reflect(TypeBuilder<Transform>&) {}

void Transform::MarkChanged() {
    // The watcher hears only the first change after ClearChanged, not each later one.
    if (!hasChanged_ && watchers_ > 0 && changeWatcher_) changeWatcher_(this);
    hasChanged_ = true;
    // The inverse of the local rotation does not depend on the parents, so it survives;
    // SetLocalRotation drops it itself.
    known_ &= kInverseLocalRotation;
    if (belowMarked_) return;
    for (Transform* child : children_) child->MarkChanged();
    belowMarked_ = true;
}

// Can stop at the first unmarked ancestor: a node is marked only after all its descendants are, so
// nothing above an unmarked node is marked either.
void Transform::UnmarkAbove() const {
    for (const Transform* node = parent_; node && node->belowMarked_; node = node->parent_) node->belowMarked_ = false;
}

void Transform::ClearChanged() {
    hasChanged_ = false;
    UnmarkAbove();
}

// Drops every cached value in the whole subtree, without looking at belowMarked_ and without
// raising changed flags or calling watchers.
void Transform::ForgetWorldPose() {
    known_ = 0;
    for (Transform* child : children_) child->ForgetWorldPose();
}

const Quaternion& Transform::inverseLocalRotation() const {
    if (!(known_ & kInverseLocalRotation)) {
        inverseLocalRotation_ = Quaternion::Inverse(localRotation_);
        known_ |= kInverseLocalRotation;
    }
    return inverseLocalRotation_;
}

void Transform::SetLocalPosition(const Vector3& position) {
    localPosition_ = position;
    MarkChanged();
}

void Transform::SetLocalRotation(const Quaternion& rotation) {
    localRotation_ = rotation.normalized();
    known_ &= ~kInverseLocalRotation;
    MarkChanged();
}

void Transform::SetLocalScale(const Vector3& scale) {
    localScale_ = scale;
    MarkChanged();
}

Vector3 Transform::WorkOutPosition() const {
    worldPosition_ = parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
    known_ |= kWorldPosition;
    // This node now holds a cached pose, so the next change of an ancestor has to walk down to it
    // again. Without this, moving a parent, reading the child and moving the parent again would
    // leave the child's old position in use.
    UnmarkAbove();
    return worldPosition_;
}

Quaternion Transform::WorkOutRotation() const {
    worldRotation_ = parent_ ? parent_->rotation() * localRotation_ : localRotation_;
    known_ |= kWorldRotation;
    UnmarkAbove();
    return worldRotation_;
}

// Multiplies the scales axis by axis and ignores rotations: 2 on the parent's x and 3 on the
// child's give 6, even if the child is turned.
Vector3 Transform::lossyScale() const {
    if (!parent_) return localScale_;
    return Vector3::Scale(parent_->lossyScale(), localScale_);
}

void Transform::SetPosition(const Vector3& position) {
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(position) : position);
}

// World rotation is parent times local, so the parent's inverse goes on the left to get the local
// one.
void Transform::SetRotation(const Quaternion& rotation) {
    SetLocalRotation(parent_ ? Quaternion::Inverse(parent_->rotation()) * rotation : rotation);
}

void Transform::SetPositionAndRotation(const Vector3& position, const Quaternion& rotation) {
    // As SetPosition then SetRotation, with one walk over the children instead of two: the parent's
    // pose, which both read, does not depend on this transform.
    localPosition_ = parent_ ? parent_->InverseTransformPoint(position) : position;
    localRotation_ = (parent_ ? Quaternion::Inverse(parent_->rotation()) * rotation : rotation).normalized();
    known_ &= ~kInverseLocalRotation;
    MarkChanged();
}

Matrix4x4 Transform::localToWorldMatrix() const {
    Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
    return parent_ ? parent_->localToWorldMatrix() * local : local;
}

// Scales, rotates and then moves at each level, from this node up to the root. With scale 2,
// position x = 1 and no rotation or parent, x = 3 becomes 3 * 2 + 1 = 7.
Vector3 Transform::TransformPoint(const Vector3& point) const {
    Vector3 p = point;
    for (const Transform* node = this; node; node = node->parent_)
        p = node->localRotation_ * Vector3::Scale(node->localScale_, p) + node->localPosition_;
    return p;
}

Vector3 Transform::TransformVector(const Vector3& vector) const {
    Vector3 v = vector;
    for (const Transform* node = this; node; node = node->parent_)
        v = node->localRotation_ * Vector3::Scale(node->localScale_, v);
    return v;
}

namespace {

Vector3 InverseScale(const Vector3& v, const Vector3& scale) {
    // Most transforms are not scaled, and a division by one gives back what it was given.
    if (scale.x == 1 && scale.y == 1 && scale.z == 1) return v;
    // A zero scale cannot be undone; that axis gives 0 instead of an infinity or NaN that would
    // spread through later poses.
    auto safe = [](float value, float by) { return by == 0 ? 0.0f : value / by; };
    return {safe(v.x, scale.x), safe(v.y, scale.y), safe(v.z, scale.z)};
}

}  // namespace

// Undoes TransformPoint from the root down, with the steps reversed at each level: 7 becomes 7 - 1
// = 6, then 6 / 2 = 3.
Vector3 Transform::InverseTransformPoint(const Vector3& point) const {
    Vector3 inParent = parent_ ? parent_->InverseTransformPoint(point) : point;
    return InverseScale(inverseLocalRotation() * (inParent - localPosition_), localScale_);
}

// Uses rotation only, so scale does not change the direction's length.
Vector3 Transform::InverseTransformDirection(const Vector3& direction) const {
    return Quaternion::Inverse(rotation()) * direction;
}

Vector3 Transform::InverseTransformVector(const Vector3& vector) const {
    Vector3 inParent = parent_ ? parent_->InverseTransformVector(vector) : vector;
    return InverseScale(inverseLocalRotation() * inParent, localScale_);
}

void Transform::Translate(const Vector3& translation, Space relativeTo) {
    SetPosition(position() + (relativeTo == Space::Self ? TransformDirection(translation) : translation));
}

void Transform::Rotate(const Vector3& eulers, Space relativeTo) {
    Quaternion delta = Quaternion::Euler(eulers);
    // Multiplying on the right turns about the transform's own axes, on the left about the
    // world's.
    if (relativeTo == Space::Self)
        SetLocalRotation(localRotation_ * delta);
    else
        SetRotation(delta * rotation());
}

void Transform::Rotate(const Vector3& axis, float angle, Space relativeTo) {
    if (relativeTo == Space::Self)
        SetLocalRotation(localRotation_ * Quaternion::AngleAxis(angle, axis));
    else
        SetRotation(Quaternion::AngleAxis(angle, axis) * rotation());
}

void Transform::RotateAround(const Vector3& point, const Vector3& axis, float angle) {
    Quaternion delta = Quaternion::AngleAxis(angle, axis);
    // Turns the offset from the point. Half a turn about y around x = 1 takes x = 3 to 1 - 2 = -1.
    SetPosition(point + delta * (position() - point));
    SetRotation(delta * rotation());
}

void Transform::LookAt(const Vector3& worldPosition, const Vector3& worldUp) {
    Vector3 forward = worldPosition - position();
    // Closer than about a millionth of a unit there is no usable direction, so the rotation stays
    // as it is.
    if (forward.sqrMagnitude() < 1e-12f) return;
    SetRotation(Quaternion::LookRotation(forward, worldUp));
}

void Transform::LookAt(const Transform* target, const Vector3& worldUp) {
    if (target) LookAt(target->position(), worldUp);
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_ || parent == this) return;
    if (parent && parent->IsChildOf(this)) return;  // would make a loop
    // The world pose is read before the links change, since afterwards it would be worked out
    // through the new parent.
    Vector3 worldPosition = position();
    Quaternion worldRotation = rotation();
    Vector3 worldScale = lossyScale();
    if (parent_) std::erase(parent_->children_, this);
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    if (worldPositionStays) {
        SetPosition(worldPosition);
        SetRotation(worldRotation);
        // Divides axis by axis: world scale 6 under a parent of 2 becomes local 3.
        SetLocalScale(parent_ ? InverseScale(worldScale, parent_->lossyScale()) : worldScale);
    }
    // Needed even when the local values stay the same, because a new parent changes the world
    // pose.
    MarkChanged();
    World::Get().OnParentChanged(gameObject());
}

Transform* Transform::root() const {
    const Transform* node = this;
    while (node->parent_) node = node->parent_;
    return const_cast<Transform*>(node);
}

// Follows one name per level and returns this transform for an empty path. Only the first living
// child of a name is followed: if it lacks the rest of the path, a sibling of the same name is not
// tried.
Transform* Transform::Find(std::string_view path) const {
    const Transform* node = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view name = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* child : node->children_)
            if (child->gameObject()->name == name && !child->isDestroying()) {
                next = child;
                break;
            }
        if (!next) return nullptr;
        node = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(node);
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return World::Get().RootIndex(gameObject());
    auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
    return static_cast<int>(it - parent_->children_.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& siblings = parent_->children_;
    std::erase(siblings, this);
    // Clamped after the removal, so the size is the last slot: among 3 siblings, index 9 becomes
    // 2.
    index = std::clamp(index, 0, static_cast<int>(siblings.size()));
    siblings.insert(siblings.begin() + index, this);
}

// A transform counts as a child of itself. SetParent relies on this walk to refuse a parent from
// its own subtree.
bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* node = this; node; node = node->parent_)
        if (node == ancestor) return true;
    return false;
}

// Each SetParent call takes the child out of children_, which is what ends the loop. World poses
// are kept.
void Transform::DetachChildren() {
    while (!children_.empty()) children_.back()->SetParent(nullptr, true);
}
