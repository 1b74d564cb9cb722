/*
 * Gives each object an id and a shared handle, and routes destruction, scene moves and copying
 * through World. The handle can outlive its object: the destructor clears the alive flag, which
 * tells the remaining holders that the object is gone. Copying clones a whole game object, places
 * the clone and then returns the counterpart of whatever was passed in, be it the game object or a
 * component.
 */
#include "platform/scene/Object.h"

#include <atomic>

#include "platform/core/Log.h"
#include "platform/reflect/CloneContext.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"

namespace {
// Atomic, so objects constructed on different threads still get different ids.
std::atomic<uint64_t> nextInstanceId{1};
}

Object::Object() : id_(nextInstanceId++), handle_(std::make_shared<ObjectHandle>()) {}

Object::~Object() { handle_->alive = false; }

void Object::Destroy(Object* object, float delay) { World::Get().Destroy(object, delay); }

void Object::DestroyImmediate(Object* object) { World::Get().DestroyImmediate(object); }

void Object::DontDestroyOnLoad(Object* object) {
    GameObject* gameObject = dynamic_cast<GameObject*>(object);
    if (!gameObject) {
        if (auto* component = dynamic_cast<Component*>(object)) gameObject = component->gameObject();
    }
    if (!gameObject) return;
    if (!World::IsLiveScene(gameObject->sceneHandle())) {
        Log::Warning("DontDestroyOnLoad: '" + gameObject->name + "' is not in a scene");
        return;
    }
    // The root of the tree is handed over, not the object itself, so a child is not split from its
    // parents.
    World::Get().MoveToScene(gameObject->transform()->root()->gameObject(), World::kDontDestroyOnLoad);
}

Object* Object::InstantiateObject(const Object* original, const Placement& placement) {
    if (!original || !original->handle()->alive) {
        Log::Error("Instantiate: the object to copy is null or destroyed");
        return nullptr;
    }
    const GameObject* source = dynamic_cast<const GameObject*>(original);
    if (!source) {
        if (auto* component = dynamic_cast<const Component*>(original)) source = component->gameObject();
    }
    if (!source) return nullptr;

    // Filled while cloning with what was copied to what; the Remap at the end depends on it.
    CloneContext mapping;
    GameObject* copy = World::Get().CloneHierarchy(*source, &mapping);
    copy->name += "(Clone)";
    // The copy is placed while still in limbo, so its Awake sees where it is.
    Transform* transform = copy->transform();
    if (placement.position) transform->SetPosition(*placement.position);
    if (placement.rotation) transform->SetRotation(*placement.rotation);
    if (placement.parent) {
        bool placed = placement.position || placement.rotation;
        if (!placed && placement.worldSpace) {
            transform->SetPosition(source->transform()->position());
            transform->SetRotation(source->transform()->rotation());
        }
        // True makes SetParent keep the world values set above; false keeps the local values
        // copied from the original.
        transform->SetParent(placement.parent, placed || placement.worldSpace);
    } else {
        World::Get().MoveToScene(copy, World::Get().activeScene());
    }
    return mapping.Remap(const_cast<Object*>(original));
}
