#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"

class Transform;

// A node of a scene: a name, a tag, a layer, an on/off switch, a transform
// and the components it owns.
class GameObject final : public Object {
    PITLANE_OBJECT(GameObject, Object)
public:
    std::string name;
    std::string tag = "Untagged";
    int layer = 0;

    // A new object at the origin of the active scene.
    static GameObject* Create(std::string name = "New Game Object");

    Transform* transform() const { return transform_; }
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);
    bool CompareTag(std::string_view otherTag) const { return tag == otherTag; }
    Scene scene() const;

    template <class T>
    T* AddComponent() {
        static_assert(std::is_base_of_v<Component, T>);
        return static_cast<T*>(AddComponent(std::make_unique<T>()));
    }
    // By type table, as scene files name them; nullptr for abstract types.
    Component* AddComponent(const TypeInfo& type);

    template <class T>
    T* GetComponent() const {
        for (const auto& component : components_)
            if (!component->isDestroying())
                if (T* found = component->template As<T>()) return found;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> found;
        for (const auto& component : components_)
            if (!component->isDestroying())
                if (T* typed = component->template As<T>()) found.push_back(typed);
        return found;
    }
    // Depth-first in child order, this object first.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        T* result = nullptr;
        VisitHierarchy(includeInactive, [&](const GameObject& object) {
            result = object.GetComponent<T>();
            return result == nullptr;
        });
        return result;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> found;
        VisitHierarchy(includeInactive, [&](const GameObject& object) {
            for (T* component : object.GetComponents<T>()) found.push_back(component);
            return true;
        });
        return found;
    }
    // This object first, then up through its parents; active objects only.
    template <class T>
    T* GetComponentInParent() const {
        for (const GameObject* object = this; object; object = object->parentObject())
            if (object->activeInHierarchy() || object == this)
                if (T* found = object->GetComponent<T>()) return found;
        return nullptr;
    }

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // The first active object of that name; "Canvas/Panel/Lap" walks down by names.
    static GameObject* Find(std::string_view name);
    // The first active object with the tag, in creation order.
    static GameObject* FindWithTag(std::string_view tag);
    static GameObject* FindGameObjectWithTag(std::string_view tag) { return FindWithTag(tag); }
    static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

    // Walks this object and its descendants depth-first while `visit` returns true.
    template <class Visit>
    void VisitHierarchy(bool includeInactive, Visit&& visit) const {
        VisitImpl(includeInactive, visit);
    }

    int sceneHandle() const { return scene_; }
    GameObject* parentObject() const;
    size_t childObjectCount() const;
    GameObject* childObject(size_t index) const;

private:
    friend class World;
    friend class Transform;
    Component* AddComponent(std::unique_ptr<Component> component);

    template <class Visit>
    bool VisitImpl(bool includeInactive, Visit& visit) const;

    std::vector<std::unique_ptr<Component>> components_;
    Transform* transform_ = nullptr;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    int scene_ = 0;
    uint64_t sequence_ = 0;
};

#include "platform/scene/Transform.h"
#include "platform/scene/World.h"

template <class Visit>
bool GameObject::VisitImpl(bool includeInactive, Visit& visit) const {
    if (!includeInactive && !activeInHierarchy_) return true;
    if (!visit(*this)) return false;
    for (size_t i = 0; i < childObjectCount(); ++i)
        if (!childObject(i)->VisitImpl(includeInactive, visit)) return false;
    return true;
}

// Asked for everywhere, every frame: inline.
inline Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }

template <class T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}
template <class T>
std::vector<T*> Component::GetComponents() const {
    return gameObject_->GetComponents<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
    return gameObject_->GetComponentsInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
    return gameObject_->GetComponentInParent<T>();
}

template <class T>
T* Object::Instantiate(const T* original) {
    return static_cast<T*>(InstantiateObject(original, {}));
}
template <class T>
T* Object::Instantiate(const T* original, Transform* parent, bool instantiateInWorldSpace) {
    return static_cast<T*>(InstantiateObject(original, {parent, instantiateInWorldSpace, nullptr, nullptr}));
}
template <class T>
T* Object::Instantiate(const T* original, const Vector3& position, const Quaternion& rotation, Transform* parent) {
    return static_cast<T*>(InstantiateObject(original, {parent, true, &position, &rotation}));
}

template <class T>
void World::CollectComponents(std::vector<T*>& found) const {
    std::vector<Component*> matching;
    for (const std::vector<Component*>& sameType : componentsByType_) {
        // Whether a component is a T depends on its C++ type alone: one answer for the whole list.
        if (sameType.empty() || !sameType.front()->template As<T>()) continue;
        for (Component* component : sameType)
            if (!component->isDestroying() && IsLiveScene(component->gameObject_->scene_))
                matching.push_back(component);
    }
    std::sort(matching.begin(), matching.end(), [](const Component* a, const Component* b) {
        const uint64_t objectA = a->gameObject_->sequence_, objectB = b->gameObject_->sequence_;
        return objectA != objectB ? objectA < objectB : a->sequence() < b->sequence();
    });
    found.clear();
    for (Component* component : matching) found.push_back(component->template As<T>());
}

template <class T>
T* Object::FindObjectOfType(bool includeInactive) {
    std::vector<T*> all = FindObjectsOfType<T>(includeInactive);
    return all.empty() ? nullptr : all.front();
}

template <class T>
std::vector<T*> Object::FindObjectsOfType(bool includeInactive) {
    return ObjectsOfType<T>(includeInactive);
}

template <class T>
const std::vector<T*>& Object::ObjectsOfType(bool includeInactive) {
    // Racers, controllers and the HUD ask every frame. What exists only changes when the world's
    // membership does; which of it is active changes more often (brake lights flick all race long),
    // and is filtered from the short list of candidates.
    struct Cache {
        uint64_t membership = 0;
        uint64_t version = 0;
        std::vector<T*> candidates;  // in live scenes, active or not
        std::vector<T*> found;
    };
    static Cache caches[2];
    Cache& cache = caches[includeInactive ? 1 : 0];
    const World& world = World::Get();
    if (cache.version == world.structureVersion()) return cache.found;
    if (cache.membership != world.membershipVersion()) {
        if constexpr (std::is_same_v<T, GameObject>) {
            cache.candidates.clear();
            world.ForEachObject([&](GameObject& object) {
                if (World::IsLiveScene(object.sceneHandle())) cache.candidates.push_back(&object);
            });
        } else {
            world.CollectComponents(cache.candidates);
        }
        cache.membership = world.membershipVersion();
    }
    cache.found.clear();
    for (T* candidate : cache.candidates) {
        if constexpr (std::is_same_v<T, GameObject>) {
            if (includeInactive || candidate->activeInHierarchy()) cache.found.push_back(candidate);
        } else {
            if (includeInactive || candidate->gameObject()->activeInHierarchy()) cache.found.push_back(candidate);
        }
    }
    cache.version = world.structureVersion();
    return cache.found;
}
