#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/reflect/TypeInfo.h"
#include "platform/scene/ObjectHandle.h"

struct Vector3;
struct Quaternion;
class Transform;
class GameObject;

// Base of everything that lives in a scene and can be referred to, found,
// copied and destroyed.
class Object {
public:
    using Super = void;
    static constexpr const char* TypeName = "Object";

    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    virtual const TypeInfo& GetType() const = 0;

    uint64_t GetInstanceID() const { return id_; }
    const std::shared_ptr<ObjectHandle>& handle() const { return handle_; }
    // True once Destroy was asked for, even before the end of the frame.
    bool isDestroying() const { return destroying_; }

    // Takes effect at the end of the frame (after `delay` seconds of game time when given).
    static void Destroy(Object* object, float delay = 0);
    static void DestroyImmediate(Object* object);
    static void DontDestroyOnLoad(Object* object);

    static void Reflect(TypeBuilder<Object>&) {}

    // A deep copy of an object and its children (of a component: of its game
    // object, returning the copy's component). The copy is named
    // "<name>(Clone)", goes into the active scene and wakes up at once.
    template <class T>
    static T* Instantiate(const T* original);
    // Under `parent`, keeping the original's local values (or its world
    // values with instantiateInWorldSpace).
    template <class T>
    static T* Instantiate(const T* original, Transform* parent, bool instantiateInWorldSpace = false);
    template <class T>
    static T* Instantiate(const T* original, const Vector3& position, const Quaternion& rotation,
                          Transform* parent = nullptr);

    // Components of active objects, objects in creation order.
    template <class T>
    static T* FindObjectOfType(bool includeInactive = false);
    template <class T>
    static std::vector<T*> FindObjectsOfType(bool includeInactive = false);
    // The same list without a copy, for callers asking every step. It is only good until the world
    // next changes (an object made, destroyed, switched on or off): read it, do not keep it.
    template <class T>
    static const std::vector<T*>& ObjectsOfType(bool includeInactive = false);

    struct Placement {
        Transform* parent = nullptr;
        bool worldSpace = false;
        const Vector3* position = nullptr;
        const Quaternion* rotation = nullptr;
    };
    // The untyped copy behind Instantiate; `original` is any object of the
    // hierarchy's root object or one of its components.
    static Object* InstantiateObject(const Object* original, const Placement& placement);

protected:
    friend class World;
    bool destroying_ = false;

private:
    uint64_t id_;
    std::shared_ptr<ObjectHandle> handle_;
};
