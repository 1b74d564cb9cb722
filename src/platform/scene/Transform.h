#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/Matrix4x4.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Vector3.h"
#include "platform/scene/Component.h"

enum class Space { World, Self };

// Position, rotation and scale of an object, relative to its parent, and
// the ordered list of its children.
class Transform final : public Component {
    PITLANE_OBJECT(Transform, Component)
public:
    Vector3 localPosition() const { return localPosition_; }
    Quaternion localRotation() const { return localRotation_; }
    Vector3 localScale() const { return localScale_; }
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void SetLocalPosition(const Vector3& position);
    void SetLocalRotation(const Quaternion& rotation);
    void SetLocalScale(const Vector3& scale);
    void SetLocalEulerAngles(const Vector3& euler) { SetLocalRotation(Quaternion::Euler(euler)); }

    Vector3 position() const { return (known_ & kWorldPosition) ? worldPosition_ : WorkOutPosition(); }
    Quaternion rotation() const { return (known_ & kWorldRotation) ? worldRotation_ : WorkOutRotation(); }
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    Vector3 lossyScale() const;
    void SetPosition(const Vector3& position);
    void SetRotation(const Quaternion& rotation);
    void SetEulerAngles(const Vector3& euler) { SetRotation(Quaternion::Euler(euler)); }
    void SetPositionAndRotation(const Vector3& position, const Quaternion& rotation);

    Vector3 forward() const { return rotation() * Vector3::forward; }
    Vector3 right() const { return rotation() * Vector3::right; }
    Vector3 up() const { return rotation() * Vector3::up; }
    void SetForward(const Vector3& forward) { SetRotation(Quaternion::LookRotation(forward)); }

    Matrix4x4 localToWorldMatrix() const;
    Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }

    Vector3 TransformPoint(const Vector3& point) const;
    Vector3 TransformDirection(const Vector3& direction) const { return rotation() * direction; }
    Vector3 TransformVector(const Vector3& vector) const;
    Vector3 InverseTransformPoint(const Vector3& point) const;
    Vector3 InverseTransformDirection(const Vector3& direction) const;
    Vector3 InverseTransformVector(const Vector3& vector) const;

    void Translate(const Vector3& translation, Space relativeTo = Space::Self);
    void Rotate(const Vector3& eulers, Space relativeTo = Space::Self);
    void Rotate(const Vector3& axis, float angle, Space relativeTo = Space::Self);
    void RotateAround(const Vector3& point, const Vector3& axis, float angle);
    void LookAt(const Vector3& worldPosition, const Vector3& worldUp = Vector3::up);
    void LookAt(const Transform* target, const Vector3& worldUp = Vector3::up);

    Transform* parent() const { return parent_; }
    // With worldPositionStays the object keeps its place in the world;
    // without, its local values are kept under the new parent.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    Transform* root() const;
    size_t childCount() const { return children_.size(); }
    Transform* GetChild(size_t index) const { return children_[index]; }
    // A direct child by name, or a path of names ("Body/Wheel").
    Transform* Find(std::string_view path) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling() { SetSiblingIndex(static_cast<int>(1u << 30)); }
    bool IsChildOf(const Transform* ancestor) const;
    void DetachChildren();

    // Set when this transform or an ancestor moves; whoever mirrors it (the
    // physics) clears it.
    bool hasChanged() const { return hasChanged_; }
    void ClearChanged();
    // A watched transform reports to the watcher each time hasChanged goes up, so the physics hears
    // of the few static colliders that move instead of looking at every one each step.
    using ChangeWatcher = void (*)(Transform*);
    static void SetChangeWatcher(ChangeWatcher watcher) { changeWatcher_ = watcher; }
    void Watch(bool watch) { watchers_ += watch ? 1 : -1; }

private:
    friend class World;
    static inline ChangeWatcher changeWatcher_ = nullptr;
    int watchers_ = 0;
    void MarkChanged();
    // Clears belowMarked_ on the parents that count this transform as marked.
    void UnmarkAbove() const;
    // Forgets the remembered poses of this transform and its descendants.
    void ForgetWorldPose();

    Vector3 localPosition_ = Vector3::zero;
    Quaternion localRotation_ = Quaternion::identity;
    Vector3 localScale_ = Vector3::one;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;

    // The world position and rotation, worked out on first use after a change of this transform or an
    // ancestor, by the same steps that would work them out afresh; and the inverse of the local
    // rotation, which only a new local rotation changes.
    enum : uint8_t { kWorldPosition = 1, kWorldRotation = 2, kInverseLocalRotation = 4 };
    const Quaternion& inverseLocalRotation() const;
    Vector3 WorkOutPosition() const;
    Quaternion WorkOutRotation() const;
    mutable uint8_t known_ = 0;
    bool hasChanged_ = true;
    // Every transform below this one has hasChanged set and no remembered world pose, so marking this
    // one again need not walk them: a car's meshes, which nothing reads while the car moves, are
    // walked once instead of every step. Whatever undoes that below clears it here and further up.
    mutable bool belowMarked_ = false;
    mutable Vector3 worldPosition_;
    mutable Quaternion worldRotation_;
    mutable Quaternion inverseLocalRotation_;
};
