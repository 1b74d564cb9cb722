#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/scene/Object.h"

class GameObject;
class Transform;

// Something attached to a game object. The engine calls Awake once when the
// object first becomes active, OnEnable/OnDisable as it goes on and off,
// and OnDestroy before it is freed.
class Component : public Object {
    PITLANE_OBJECT(Component, Object)
public:
    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;
    const std::string& tag() const;
    bool CompareTag(std::string_view tag) const;

    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // Whether the component's own switch is on; only behaviours have one.
    virtual bool enabledSelf() const { return true; }

    // Whether this is a Behaviour, known since it was attached: cheaper than a cast on hot paths.
    bool isBehaviour() const { return isBehaviour_; }

    // Order of creation, the tie-breaker of every per-frame walk.
    uint64_t sequence() const { return sequence_; }

    // This component as a T (its own type, a base or another interface it has), or nullptr:
    // dynamic_cast's answer. Lookups by type run every frame over every component of an object, so
    // the answer is kept per pair of types and the C++ type tree is walked once per pair.
    template <class T>
    T* As();
    template <class T>
    const T* As() const {
        return const_cast<Component*>(this)->As<T>();
    }

private:
    template <class T>
    [[gnu::noinline]] T* AsFirstTime();

    friend class GameObject;
    friend class World;
    GameObject* gameObject_ = nullptr;
    uint64_t sequence_ = 0;
    // Small number of the dynamic C++ type, given when attached; 0 before.
    uint32_t typeIndex_ = 0;
    bool awoken_ = false;
    bool enabledCalled_ = false;  // between OnEnable and OnDisable
    bool isBehaviour_ = false;
};

namespace component_detail {

enum : uint8_t { kUnknown = 0, kIs = 1, kIsNot = 2 };
// Per asked-for type T: whether components of each type index are a T.
template <class T>
inline std::vector<uint8_t> castMemo;

}  // namespace component_detail

// The memo's answer inline (every GetComponent walks an object's components through here); the first
// ask for a pair of types, which needs the dynamic_cast, out of line.
template <class T>
inline T* Component::As() {
    using namespace component_detail;
    const std::vector<uint8_t>& memo = castMemo<T>;
    if (typeIndex_ != 0 && typeIndex_ < memo.size()) {
        const uint8_t known = memo[typeIndex_];
        if (known == kIsNot) return nullptr;
        if (known == kIs) {
            // Single inheritance from Component: the static cast lands where dynamic_cast would.
            if constexpr (requires { static_cast<T*>(std::declval<Component*>()); })
                return static_cast<T*>(this);
            else
                return dynamic_cast<T*>(this);
        }
    }
    return AsFirstTime<T>();
}

template <class T>
T* Component::AsFirstTime() {
    using namespace component_detail;
    std::vector<uint8_t>& memo = castMemo<T>;
    T* typed = dynamic_cast<T*>(this);
    if (typeIndex_ != 0) {
        if (memo.size() <= typeIndex_) memo.resize(typeIndex_ + 1, kUnknown);
        memo[typeIndex_] = typed ? kIs : kIsNot;
    }
    return typed;
}

// Component templates need GameObject; every user of a component gets both.
#include "platform/scene/GameObject.h"
