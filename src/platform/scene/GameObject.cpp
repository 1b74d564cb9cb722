/*
 * Creates, links and looks up game objects. Creation, activation and attaching components go
 * through World, while parent and child queries go through the object's Transform. The searches by
 * name and tag walk World's objects and accept those that are active in the hierarchy and in a
 * live scene.
 */
#include "platform/scene/GameObject.h"

#include "platform/core/Log.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/Scene.h"
#include "platform/scene/World.h"

PITLANE_DEFINE_TYPE(GameObject)
void GameObject::Reflect(TypeBuilder<GameObject>&) {}

GameObject* GameObject::Create(std::string name) {
    return World::Get().CreateObject(std::move(name), World::Get().activeScene());
}

void GameObject::SetActive(bool active) { World::Get().SetActive(this, active); }

Scene GameObject::scene() const { return Scene(scene_); }

GameObject* GameObject::parentObject() const {
    // A root has no parent transform, so it gives nullptr.
    Transform* parent = transform_->parent();
    return parent ? parent->gameObject() : nullptr;
}

size_t GameObject::childObjectCount() const { return transform_->childCount(); }

GameObject* GameObject::childObject(size_t index) const { return transform_->GetChild(index)->gameObject(); }

Component* GameObject::AddComponent(std::unique_ptr<Component> component) {
    return World::Get().Attach(this, std::move(component));
}

Component* GameObject::AddComponent(const TypeInfo& type) {
    if (!type.create) {
        Log::Error("AddComponent: " + type.name + " cannot be created");
        return nullptr;
    }
    return AddComponent(type.create());
}

GameObject* GameObject::Find(std::string_view name) {
    size_t slash = name.find('/');
    // Without a slash, substr takes the whole name; "Canvas/Panel/Lap" gives "Canvas" here and
    // leaves "Panel/Lap" for the child lookup.
    std::string_view first = name.substr(0, slash);
    GameObject* found = nullptr;
    World::Get().ForEachObject([&](GameObject& object) {
        // The walk goes on after a hit, so testing `found` first keeps the first match.
        if (found || !object.activeInHierarchy_ || !World::IsLiveScene(object.scene_)) return;
        if (object.name != first) return;
        // A path names a root first, then children below it.
        if (slash == std::string_view::npos) {
            found = &object;
        } else if (!object.transform_->parent()) {
            // If the rest of the path leads to no active child, `found` stays null and a later
            // root of the same name gets its turn.
            Transform* child = object.transform_->Find(name.substr(slash + 1));
            if (child && child->gameObject()->activeInHierarchy_) found = child->gameObject();
        }
    });
    return found;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> found;
    World::Get().ForEachObject([&](GameObject& object) {
        if (object.activeInHierarchy_ && World::IsLiveScene(object.scene_) && object.tag == tag)
            found.push_back(&object);
    });
    return found;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
    std::vector<GameObject*> found = FindGameObjectsWithTag(tag);
    return found.empty() ? nullptr : found.front();
}

// Needs a component already attached to a game object; CompareTag also answers before that, with
// false.
const std::string& Component::tag() const { return gameObject_->tag; }

bool Component::CompareTag(std::string_view tag) const { return gameObject_ && gameObject_->tag == tag; }
