#pragma once

#include <string>
#include <string_view>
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

private:
    friend class GameObject;
    friend class World;
    GameObject* gameObject_ = nullptr;
    uint64_t sequence_ = 0;
    bool awoken_ = false;
    bool enabledCalled_ = false;  // between OnEnable and OnDisable
    bool isBehaviour_ = false;
};

// Component templates need GameObject; every user of a component gets both.
#include "platform/scene/GameObject.h"
