/*
 * Keeps the game objects and their components, and drives their life from creation through the
 * frame callbacks to destruction. Objects live in objects_ and own their components; Attach also
 * enters each component in a list by type, and each behaviour in sorted lists that the frame walks
 * read. Activity is worked out down the hierarchy first, and only then do callbacks run, so that
 * they see settled flags. Destruction has two stages: callbacks and unlisting happen at once,
 * while the memory waits in deadObjects_ and deadComponents_ until FlushDestroyed or Clear.
 * Routines and invokes belong to a behaviour and end when it is unregistered.
 */
#include "platform/scene/World.h"

#include <algorithm>
#include <typeindex>
#include <unordered_map>

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/reflect/CloneContext.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/GameObject.h"

namespace {

// Numbers the C++ types of attached components from 1, for the per-type answers of Component::As.
uint32_t ComponentTypeIndex(const std::type_info& type) {
    static std::unordered_map<std::type_index, uint32_t> indices;
    // A type seen before keeps its number, as try_emplace then inserts nothing. The first type
    // gets 0 + 1 = 1, the next 2, so slot 0 of componentsByType_ stays empty.
    auto [it, added] = indices.try_emplace(type, static_cast<uint32_t>(indices.size() + 1));
    return it->second;
}

}  // namespace

World& World::Get() {
    static World world;
    return world;
}

bool World::IsAlive(const GameObject& object) { return object.handle()->alive; }

void World::Clear() {
    StructureChanged();
    clearing_ = true;
    // Only roots are destroyed here, as a root takes its descendants with it. Destroying empties
    // slots without erasing them, and an emptied slot is skipped by the null test.
    for (auto& object : objects_)
        if (object && IsAlive(*object) && !object->transform()->parent()) DestroyNow(object.get());
    clearing_ = false;
    objects_.clear();
    componentsByType_.clear();
    behaviours_.clear();
    for (auto& list : callbackLists_) list.clear();
    behavioursDirty_ = false;
    drawing_ = true;
    startsPending_ = false;
    // Ended routines have a null handle; any that still hold one own a suspended coroutine frame,
    // which must be destroyed before the entry is dropped.
    for (RunningRoutine& routine : routines_)
        if (routine.handle) routine.handle.destroy();
    routines_.clear();
    invokes_.clear();
    pendingDestroy_.clear();
    deadComponents_.clear();
    deadObjects_.clear();
    activeScene_ = kFirstScene;
    nextScene_ = kFirstScene + 1;
}

GameObject* World::CreateObject(std::string name, int scene) {
    StructureChanged();
    auto object = std::make_unique<GameObject>();
    GameObject* raw = object.get();
    raw->name = std::move(name);
    raw->scene_ = scene;
    // Objects and components draw from the same counter: an object numbered 7 has a Transform
    // numbered 8. The numbers give creation order across both kinds.
    raw->sequence_ = nextSequence_++;
    // Must be set before the Transform is attached, because Attach decides from this flag whether
    // to run Awake and OnEnable straight away.
    raw->activeInHierarchy_ = IsLiveScene(scene);
    objects_.push_back(std::move(object));
    raw->transform_ = static_cast<Transform*>(Attach(raw, std::make_unique<Transform>()));
    return raw;
}

Component* World::Attach(GameObject* object, std::unique_ptr<Component> component) {
    StructureChanged();
    Component* raw = component.get();
    // The owner, sequence and type number are filled in before any callback or sorted insert
    // below, since those read them.
    raw->gameObject_ = object;
    raw->sequence_ = nextSequence_++;
    raw->typeIndex_ = ComponentTypeIndex(typeid(*raw));
    if (componentsByType_.size() <= raw->typeIndex_) componentsByType_.resize(raw->typeIndex_ + 1);
    componentsByType_[raw->typeIndex_].push_back(raw);
    object->components_.push_back(std::move(component));
    if (auto* behaviour = dynamic_cast<Behaviour*>(raw)) {
        raw->isBehaviour_ = true;
        behaviour->frameCallbacks_ = FrameCallbacksOf(*behaviour);
        // Slots of behaviours destroyed at once are null until compacted; the ordered insert reads every slot.
        CompactBehaviours();
        // Lower execution order comes first, and the sequence number breaks ties. With orders and
        // sequences (0, 5) and (0, 9) listed, a new (-10, 12) goes to the front and a new (0, 12)
        // to the end.
        auto before = [](const Behaviour* a, const Behaviour* b) {
            int orderA = a->GetType().executionOrder, orderB = b->GetType().executionOrder;
            return orderA != orderB ? orderA < orderB : a->sequence() < b->sequence();
        };
        auto insert = [&](std::vector<Behaviour*>& list) {
            list.insert(std::upper_bound(list.begin(), list.end(), behaviour, before), behaviour);
        };
        insert(behaviours_);
        // Bit k of frameCallbacks_ stands for callbackLists_[k]: a mask of 5 has bits 0 and 2 set
        // and enters lists 0 and 2.
        for (size_t k = 0; k < callbackLists_.size(); ++k)
            if (behaviour->frameCallbacks_ & (1u << k)) insert(callbackLists_[k]);
        startsPending_ = true;
    }
    if (object->activeInHierarchy_) {
        Awaken(raw);
        // Awake may have switched the object off, disabled or destroyed the component, or already
        // brought on OnEnable through OnEnabledChanged, so every condition is read again after it.
        if (object->activeInHierarchy_ && raw->enabledSelf() && !raw->enabledCalled_ && !raw->isDestroying()) {
            // The flag goes up before the callback, so a change of state made inside OnEnable
            // cannot call it a second time. The other places that call OnEnable and OnDisable keep
            // the same order.
            raw->enabledCalled_ = true;
            NoteEnabled(raw);
            raw->OnEnable();
        }
    }
    return raw;
}

unsigned World::FrameCallbacksOf(const Behaviour& behaviour) const {
    // A type without a table of its own may override anything its table's type does not.
    const TypeInfo& type = behaviour.GetType();
    // The second test catches a class that inherits GetType from its base: its real C++ type
    // differs from the one the table describes, so it is listed for every callback, whether
    // drawing is on or not.
    if (!type.cppType || typeid(behaviour) != *type.cppType) return Behaviour::kAllCallbacks;
    return drawing_ ? type.frameCallbacks : type.frameCallbacks & ~type.drawingOnlyCallbacks;
}

void World::SetDrawing(bool drawing) {
    if (drawing == drawing_) return;
    drawing_ = drawing;
    // The loop below dereferences every entry of behaviours_, so null slots have to go first. As
    // that list is already sorted, appending in its order leaves the rebuilt callback lists sorted
    // too.
    CompactBehaviours();
    for (auto& list : callbackLists_) list.clear();
    for (Behaviour* behaviour : behaviours_) {
        behaviour->frameCallbacks_ = FrameCallbacksOf(*behaviour);
        for (size_t k = 0; k < callbackLists_.size(); ++k)
            if (behaviour->frameCallbacks_ & (1u << k)) callbackLists_[k].push_back(behaviour);
    }
}

void World::NoteEnabled(Component* component) {
    // Raising the flag makes the next frame walk cover all behaviours instead of one callback's
    // list, so that Start also reaches a behaviour with no body for that callback.
    if (component->isBehaviour_ && !static_cast<Behaviour*>(component)->started_) startsPending_ = true;
}

void World::Awaken(Component* component) {
    // Awake runs at most once per component, and not after destruction has begun. The flag is set
    // first, so reaching this again from inside Awake does nothing.
    if (component->awoken_ || component->isDestroying()) return;
    component->awoken_ = true;
    component->Awake();
}

// --- activity -----------------------------------------------------------------

void World::CollectActivity(GameObject* object, bool parentActive, std::vector<GameObject*>& on,
                            std::vector<GameObject*>& off) {
    // Flags are updated for the whole subtree before any callback runs, and only objects whose
    // state really changed are listed, parents before children. If a parent goes on, a child with
    // activeSelf_ false stays off and enters neither list.
    bool active = object->activeSelf_ && parentActive;
    if (active != object->activeInHierarchy_) {
        object->activeInHierarchy_ = active;
        (active ? on : off).push_back(object);
    }
    for (size_t i = 0; i < object->transform_->childCount(); ++i)
        CollectActivity(object->transform_->GetChild(i)->gameObject(), active, on, off);
}

void World::RefreshActive(GameObject* object) {
    GameObject* parent = object->parentObject();
    // A root has no parent to follow, so the scene it is in decides: in a scene that is not live
    // it stays inactive whatever its activeSelf_ says.
    bool parentActive = parent ? parent->activeInHierarchy_ : IsLiveScene(object->scene_);
    std::vector<GameObject*> on, off;
    CollectActivity(object, parentActive, on, off);
    // Brake lights and nitro flames flick on and off all race long; only a
    // real change of activity changes what a search finds.
    if (!on.empty() || !off.empty()) ++structureVersion_;
    RunDeactivation(off);
    RunActivation(on);
}

void World::RunActivation(const std::vector<GameObject*>& objects) {
    // Awake and OnEnable run component by component, in execution order,
    // and within one order in creation order.
    std::vector<Component*> components;
    for (GameObject* object : objects)
        for (const auto& component : object->components_) components.push_back(component.get());
    // The sort must be stable to keep the gathered order within one execution order. Orders 0,
    // -10, 0 run as the second component, then the first, then the third.
    std::stable_sort(components.begin(), components.end(), [](const Component* a, const Component* b) {
        return a->GetType().executionOrder < b->GetType().executionOrder;
    });
    // The handles are taken before any callback runs. They can be asked whether a component is
    // alive without touching the component itself, which is why that test comes first in the loop.
    std::vector<std::shared_ptr<ObjectHandle>> alive;
    for (Component* component : components) alive.push_back(component->handle());
    for (size_t i = 0; i < components.size(); ++i) {
        Component* component = components[i];
        // An earlier callback may have switched things off or destroyed them.
        if (!alive[i]->alive || component->isDestroying() || !component->gameObject_->activeInHierarchy_) continue;
        Awaken(component);
        if (component->gameObject_->activeInHierarchy_ && component->enabledSelf() && !component->enabledCalled_) {
            component->enabledCalled_ = true;
            NoteEnabled(component);
            component->OnEnable();
        }
    }
}

void World::RunDeactivation(const std::vector<GameObject*>& objects) {
    for (GameObject* object : objects) {
        // The pointers are copied because OnDisable may attach or destroy components, which
        // changes components_ during the walk.
        std::vector<Component*> components;
        for (const auto& component : object->components_) components.push_back(component.get());
        for (Component* component : components) {
            // A component that is being destroyed and has had its OnDisable is finished with; one
            // whose OnDisable is still due goes on to receive it.
            if (component->isDestroying() && !component->enabledCalled_) continue;
            // Routines stop when the object goes inactive, even for a behaviour that was disabled
            // already. Disabling only the behaviour goes through OnEnabledChanged, which leaves
            // its routines running.
            if (auto* behaviour = dynamic_cast<Behaviour*>(component)) StopRoutinesOf(behaviour);
            if (component->enabledCalled_) {
                component->enabledCalled_ = false;
                component->OnDisable();
            }
        }
    }
}

void World::SetActive(GameObject* object, bool active) {
    if (object->activeSelf_ == active) return;
    // This is only the object's own wish. Under an inactive parent it is stored, but nothing
    // changes in the hierarchy and no callback runs until the parent goes on.
    object->activeSelf_ = active;
    RefreshActive(object);
}

void World::OnParentChanged(GameObject* object) {
    StructureChanged();
    if (GameObject* parent = object->parentObject()) {
        // A subtree takes on the scene of its new parent. An object that becomes a root has no
        // parent to ask and keeps the scene it had.
        if (object->scene_ != parent->scene_) {
            std::vector<GameObject*> tree;
            object->VisitHierarchy(true, [&](const GameObject& node) {
                tree.push_back(const_cast<GameObject*>(&node));
                return true;
            });
            for (GameObject* node : tree) node->scene_ = parent->scene_;
        }
    }
    RefreshActive(object);
}

void World::OnEnabledChanged(Behaviour* behaviour) {
    GameObject* object = behaviour->gameObject();
    // On an inactive object only the enabled flag matters for now; RunActivation reads it when the
    // object goes on.
    if (!object || !object->activeInHierarchy_ || behaviour->isDestroying()) return;
    // enabledCalled_ records that OnEnable has run without its OnDisable, so the two strictly
    // alternate, and setting enabled_ to the value it had calls nothing.
    if (behaviour->enabled_ && !behaviour->enabledCalled_) {
        Awaken(behaviour);
        behaviour->enabledCalled_ = true;
        NoteEnabled(behaviour);
        behaviour->OnEnable();
    } else if (!behaviour->enabled_ && behaviour->enabledCalled_) {
        behaviour->enabledCalled_ = false;
        behaviour->OnDisable();
    }
}

void World::MoveToScene(GameObject* root, int scene) {
    StructureChanged();
    // The object must be a root before its scene changes, or RefreshActive would take its activity
    // from the old parent instead of the new scene. Passing true keeps its place in the world.
    if (root->transform_->parent()) root->transform_->SetParent(nullptr, true);
    root->VisitHierarchy(true, [&](const GameObject& node) {
        const_cast<GameObject&>(node).scene_ = scene;
        return true;
    });
    RefreshActive(root);
}

void World::PlaceInScene(const std::vector<GameObject*>& roots, int scene) {
    StructureChanged();
    std::vector<GameObject*> on, off;
    for (GameObject* root : roots) {
        root->VisitHierarchy(true, [&](const GameObject& node) {
            const_cast<GameObject&>(node).scene_ = scene;
            return true;
        });
        // Changes from all the roots are gathered before any callback, so RunActivation sorts
        // across them: a component of order -10 under the second root wakes before one of order 0
        // under the first. The given objects must have no parent, as activity is taken from the
        // scene alone.
        CollectActivity(root, IsLiveScene(scene), on, off);
    }
    RunDeactivation(off);
    RunActivation(on);
}

int World::RootIndex(const GameObject* object) const {
    // Counts the living roots of the same scene in the order of objects_. A child, or an object
    // already dead, is not met by the count and gives -1.
    int index = 0;
    for (const auto& other : objects_) {
        if (!other || !IsAlive(*other) || other->scene_ != object->scene_ || other->transform_->parent()) continue;
        if (other.get() == object) return index;
        ++index;
    }
    return -1;
}

std::vector<GameObject*> World::Roots(int scene) const {
    std::vector<GameObject*> roots;
    ForEachObject([&](GameObject& object) {
        if (object.scene_ == scene && !object.transform_->parent()) roots.push_back(&object);
    });
    return roots;
}

std::vector<GameObject*> World::ObjectsInScene(int scene) const {
    std::vector<GameObject*> found;
    ForEachObject([&](GameObject& object) {
        if (object.scene_ == scene) found.push_back(&object);
    });
    return found;
}

// --- destruction ----------------------------------------------------------------

void World::Destroy(Object* object, float delay) {
    if (!object || object->isDestroying()) return;
    // A negative delay counts as 0. At time 10 a delay of 2.5 falls due at 12.5. Two requests
    // before the flush make two entries; the handle kept in each lets the later one be dropped
    // once the object has gone.
    pendingDestroy_.push_back({object, object->handle(), static_cast<double>(Time::time) + std::max(0.0f, delay)});
}

void World::DestroyImmediate(Object* object) {
    if (object && !object->isDestroying()) DestroyNow(object);
}

void World::DestroyNow(Object* object) {
    if (auto* gameObject = dynamic_cast<GameObject*>(object)) {
        DestroyObjectTree(gameObject);
    } else if (auto* component = dynamic_cast<Component*>(object)) {
        if (dynamic_cast<Transform*>(component)) {
            Log::Error("a Transform cannot be destroyed; destroy its game object instead");
            return;
        }
        DestroyComponent(component);
    }
}

void World::DestroyObjectTree(GameObject* root) {
    StructureChanged();
    std::vector<GameObject*> tree;
    root->VisitHierarchy(true, [&](const GameObject& node) {
        tree.push_back(const_cast<GameObject*>(&node));
        return true;
    });
    // The whole tree is marked before any callback, so a Destroy or DestroyImmediate of one of its
    // members from OnDisable or OnDestroy is ignored rather than run twice.
    for (GameObject* node : tree) node->destroying_ = true;
    // Everything goes off first, then hears of its end.
    std::vector<GameObject*> active;
    for (GameObject* node : tree)
        if (node->activeInHierarchy_) {
            node->activeInHierarchy_ = false;
            active.push_back(node);
        }
    RunDeactivation(active);
    for (GameObject* node : tree)
        for (const auto& component : node->components_) {
            component->destroying_ = true;
            // OnDestroy is the counterpart of Awake: a component on an object that was never
            // active has not been awoken and hears nothing.
            if (component->awoken_) component->OnDestroy();
        }
    // Only the root is unlinked from outside. Links inside the tree stay as they are, since all of
    // it goes together. The remembered world pose depended on the parent and must be forgotten
    // once that link is cut.
    if (Transform* parent = root->transform_->parent()) std::erase(parent->children_, root->transform_);
    root->transform_->parent_ = nullptr;
    root->transform_->ForgetWorldPose();
    for (GameObject* node : tree) {
        for (const auto& component : node->components_) Unregister(component.get());
        node->handle()->alive = false;
        // Trees go in the order they were made when the world is cleared: look on from where the last
        // one was found, then from the start.
        auto owns = [&](const auto& owned) { return owned.get() == node; };
        // If the last object was found in slot 7 and the next one is in slot 8, the search starts
        // at 7 and ends at once. The min is needed because objects_ may have shrunk since then.
        const auto from = objects_.begin() + static_cast<long>(std::min(lastDestroyedAt_, objects_.size()));
        auto it = std::find_if(from, objects_.end(), owns);
        if (it == objects_.end()) it = std::find_if(objects_.begin(), from, owns);
        if (it != objects_.end() && it->get() == node) {
            lastDestroyedAt_ = static_cast<size_t>(it - objects_.begin());
            // Moving the pointer out leaves a null slot instead of closing the gap, so the
            // positions of other objects hold until FlushDestroyed removes the empty slots.
            deadObjects_.push_back(std::move(*it));
        }
    }
    StructureChanged();  // searches made from OnDestroy saw a half-torn tree
}

void World::DestroyComponent(Component* component) {
    StructureChanged();
    component->destroying_ = true;
    // OnDisable comes before OnDestroy, and only if an OnEnable is still unanswered. destroying_
    // is already set by then, so neither callback can start the destruction again through Destroy.
    if (component->enabledCalled_) {
        component->enabledCalled_ = false;
        component->OnDisable();
    }
    if (component->awoken_) component->OnDestroy();
    Unregister(component);
    auto& owned = component->gameObject_->components_;
    auto it = std::find_if(owned.begin(), owned.end(), [&](const auto& c) { return c.get() == component; });
    if (it != owned.end()) {
        // The component leaves its object now but its memory lasts until the next flush, so a
        // method of its own that asked for this can still return, and pointers in a running walk
        // can still be tested.
        deadComponents_.push_back(std::move(*it));
        owned.erase(it);
    }
    StructureChanged();
}

void World::Unregister(Component* component) {
    component->handle()->alive = false;
    // Everything goes when the world is cleared, and the lists with it: taking each component out of
    // them one by one would cost a search of every list per component. Searches made meanwhile skip
    // what is being destroyed, and its memory lasts until the lists are gone.
    if (clearing_) {
        if (auto* behaviour = dynamic_cast<Behaviour*>(component)) {
            StopRoutinesOf(behaviour);
            std::erase_if(invokes_, [&](const PendingInvoke& invoke) { return invoke.owner == behaviour; });
        }
        return;
    }
    if (component->typeIndex_ < componentsByType_.size()) {
        // Most that go were made not long ago (one-shot sounds, effects): look from the back.
        std::vector<Component*>& sameType = componentsByType_[component->typeIndex_];
        auto it = std::find(sameType.rbegin(), sameType.rend(), component);
        // A reverse iterator's base() lies one element further on, hence the step. In {A, B, C}
        // with the iterator at B, base() is C, while next(it).base() is B, the element to erase.
        if (it != sameType.rend()) sameType.erase(std::next(it).base());
    }
    auto* behaviour = dynamic_cast<Behaviour*>(component);
    if (!behaviour) return;
    StopRoutinesOf(behaviour);
    std::erase_if(invokes_, [&](const PendingInvoke& invoke) { return invoke.owner == behaviour; });
    // Slots are set to null and not erased, so many destructions share one clean-up in
    // CompactBehaviours and the order of the rest is untouched. Code that reads these lists must
    // compact first or test for null.
    std::replace(behaviours_.begin(), behaviours_.end(), behaviour, static_cast<Behaviour*>(nullptr));
    for (auto& list : callbackLists_)
        std::replace(list.begin(), list.end(), behaviour, static_cast<Behaviour*>(nullptr));
    behavioursDirty_ = true;
}

void World::CompactBehaviours() {
    if (!behavioursDirty_) return;
    std::erase(behaviours_, nullptr);
    for (auto& list : callbackLists_) std::erase(list, nullptr);
    behavioursDirty_ = false;
}

void World::DestroyScene(int scene) {
    // Roots returns a list of its own, so the loop does not depend on objects_, whose slots are
    // emptied as the trees go. The memory stays until the next flush.
    for (GameObject* root : Roots(scene)) DestroyNow(root);
}

void World::FlushDestroyed() {
    // Destroying may queue more destruction (OnDestroy of one object
    // destroying another); those run in this same flush.
    for (size_t i = 0; i < pendingDestroy_.size();) {
        // A copy is taken because the entry is erased below, and callbacks may append to
        // pendingDestroy_ and move its storage.
        PendingDestroy pending = pendingDestroy_[i];
        if (pending.due > Time::time + 1e-6) {
            ++i;
            continue;
        }
        // After an erase the next entry slides into slot i, so i must not advance. With entries
        // due at 5, 9 and 5 at time 5, the first goes, the second is stepped over at slot 0, and
        // the third goes from slot 1.
        pendingDestroy_.erase(pendingDestroy_.begin() + static_cast<long>(i));
        // The handle is tested first, as the object may already have been freed and must not be
        // touched before that is known.
        if (pending.alive->alive && !pending.object->isDestroying()) DestroyNow(pending.object);
    }
    // A destroyed object leaves its slot empty as it moves to deadObjects_.
    if (!deadObjects_.empty()) std::erase(objects_, nullptr);
    CompactBehaviours();
    // EndRoutine leaves entries with a null handle behind, because its callers are walking
    // routines_ at the time; they are removed here and at the end of AdvanceRoutines.
    std::erase_if(routines_, [](const RunningRoutine& routine) { return !routine.handle; });
    deadComponents_.clear();
    deadObjects_.clear();
}

// --- copies -----------------------------------------------------------------------

GameObject* World::CloneNode(const GameObject& original, Transform* parent, CloneContext& context,
                             std::vector<std::pair<const Component*, Component*>>& pairs) {
    GameObject* copy = CreateObject(original.name, kLimbo);
    copy->tag = original.tag;
    copy->layer = original.layer;
    copy->activeSelf_ = original.activeSelf_;
    Transform* from = original.transform_;
    Transform* to = copy->transform_;
    to->localPosition_ = from->localPosition_;
    to->localRotation_ = from->localRotation_;
    to->localScale_ = from->localScale_;
    if (parent) {
        // The link is made directly on both sides, so its upkeep is done here too. belowMarked_
        // makes a claim about every transform below, and has to be cleared above when a new one
        // joins.
        to->parent_ = parent;
        parent->children_.push_back(to);
        to->UnmarkAbove();
    }
    to->ForgetWorldPose();
    context.Map(&original, copy);
    context.Map(from, to);
    for (const auto& component : original.components_) {
        // CreateObject has already given the copy its Transform, so the original's is mapped above
        // and not created again.
        if (component.get() == from || component->isDestroying()) continue;
        const TypeInfo& type = component->GetType();
        if (!type.create) {
            Log::Error("cannot copy a " + type.name + " of '" + original.name + "': the type cannot be created");
            continue;
        }
        Component* made = Attach(copy, type.create());
        // At this point the new component still lacks the original's field values. The pair is
        // noted for CloneHierarchy, which copies them after the whole tree has been mapped.
        context.Map(component.get(), made);
        pairs.emplace_back(component.get(), made);
    }
    for (Transform* child : from->children_)
        if (!child->isDestroying()) CloneNode(*child->gameObject(), to, context, pairs);
    return copy;
}

GameObject* World::CloneHierarchy(const GameObject& original, CloneContext* mapping) {
    // A caller that passes its own context gets the map from originals to copies back. If a
    // component on the root refers to one on a child, that child's copy is already mapped when the
    // field is copied.
    CloneContext local;
    CloneContext& context = mapping ? *mapping : local;
    std::vector<std::pair<const Component*, Component*>> pairs;
    GameObject* copy = CloneNode(original, nullptr, context, pairs);
    // Fields are copied once every copy exists, so references can be remapped.
    for (auto& [from, to] : pairs)
        for (const FieldInfo* field : from->GetType().AllFields()) field->copy(from, to, context);
    return copy;
}

// --- the frame ----------------------------------------------------------------------

template <class Call>
void World::ForEachActiveBehaviour(unsigned callback, Call&& call) {
    CompactBehaviours();
    // While some behaviour may still wait for its Start, walk them all so that each starts in its
    // place; otherwise only those with a body for this callback (which start in place all the same).
    const bool starting = startsPending_;
    // Lowered before the walk, not after: a behaviour attached or enabled by a callback raises it
    // again, and as the snapshot may lack that behaviour, the next walk has to look for it.
    startsPending_ = false;
    // The walk goes over a copy, as callbacks may add and destroy behaviours; the copies' storage is
    // kept from frame to frame, one per level of walks inside walks.
    if (walkDepth_ == walkCopies_.size()) walkCopies_.push_back(std::make_unique<std::vector<Behaviour*>>());
    // An outer walk uses copy 0 and a walk begun inside one of its callbacks uses copy 1. The
    // vectors sit behind unique_ptr, so this reference holds even when a nested walk makes
    // walkCopies_ grow.
    std::vector<Behaviour*>& snapshot = *walkCopies_[walkDepth_];
    snapshot = starting ? behaviours_ : callbackLists_[CallbackSlot(callback)];
    ++walkDepth_;
    struct Leave {
        size_t& depth;
        ~Leave() { --depth; }
    } leave{walkDepth_};
    for (Behaviour* behaviour : snapshot) {
        // State is read at the moment of each turn, because earlier callbacks may have changed it.
        // A behaviour passed over before its Start raises startsPending_ again when it is next
        // enabled.
        if (!behaviour || behaviour->isDestroying() || !behaviour->enabled_ ||
            !behaviour->gameObject_->activeInHierarchy_)
            continue;
        if (!behaviour->started_) {
            behaviour->started_ = true;
            behaviour->Start();
            // Start may disable, switch off or destroy its own behaviour, which then gets no
            // callback in this walk.
            if (behaviour->isDestroying() || !behaviour->isActiveAndEnabled()) continue;
        }
        // A walk over all behaviours also meets those without this callback, so the bit is tested
        // here.
        if (behaviour->frameCallbacks_ & callback) call(behaviour);
    }
}

void World::RunStarts() {
    // Callback 0 matches no bit, so the walk runs the outstanding Starts and nothing else.
    if (startsPending_) ForEachActiveBehaviour(0, [](Behaviour*) {});
}

void World::RunFixedUpdates() {
    ForEachActiveBehaviour(Behaviour::kFixedUpdate, [](Behaviour* b) { b->FixedUpdate(); });
}

void World::RunUpdates() {
    ForEachActiveBehaviour(Behaviour::kUpdate, [](Behaviour* b) { b->Update(); });
}

void World::RunLateUpdates() {
    ForEachActiveBehaviour(Behaviour::kLateUpdate, [](Behaviour* b) { b->LateUpdate(); });
}

void World::RunApplicationQuit() {
    CompactBehaviours();
    // Unlike the frame walks this also reaches disabled and inactive behaviours, as long as their
    // scene is live. The copy allows callbacks to attach or destroy others meanwhile.
    std::vector<Behaviour*> snapshot = behaviours_;
    for (Behaviour* behaviour : snapshot)
        if (behaviour && !behaviour->isDestroying() && IsLiveScene(behaviour->gameObject_->scene_))
            behaviour->OnApplicationQuit();
}

// --- routines --------------------------------------------------------------------------

RoutineId World::StartRoutine(Behaviour* owner, Routine routine) {
    if (!routine.valid()) return 0;
    if (!owner->gameObject() || !owner->gameObject()->activeInHierarchy() || owner->isDestroying()) {
        Log::Warning("routine not started: '" + owner->gameObject()->name + "' is inactive");
        return 0;
    }
    // The coroutine frame now belongs to the World, and EndRoutine or Clear must destroy it. The
    // entry is listed before the routine first runs, so the routine can already be stopped from
    // inside.
    Routine::Handle handle = routine.Release();
    RoutineId id = nextRoutine_++;
    routines_.push_back({id, owner, handle});
    // One routine may start another, so the outer handle is put back afterwards; without that,
    // EndRoutine would no longer see that the outer one is on the stack.
    Routine::Handle outer = runningRoutine_;
    runningRoutine_ = handle;
    bool done = Routine::Begin(handle);
    runningRoutine_ = outer;
    // The vector may have grown while the routine ran.
    for (RunningRoutine& entry : routines_)
        if (entry.id == id && (done || entry.stopRequested)) EndRoutine(entry);
    return id;
}

void World::EndRoutine(RunningRoutine& routine) {
    if (!routine.handle) return;
    if (routine.handle == runningRoutine_) {
        // It is on the stack right now: end it when it next suspends.
        routine.stopRequested = true;
        return;
    }
    routine.handle.destroy();
    routine.handle = {};
}

void World::StopRoutine(Behaviour* owner, RoutineId id) {
    for (RunningRoutine& routine : routines_)
        if (routine.owner == owner && routine.id == id) EndRoutine(routine);
}

void World::StopRoutinesOf(Behaviour* owner) {
    for (RunningRoutine& routine : routines_)
        if (routine.owner == owner) EndRoutine(routine);
}

size_t World::RoutineCount(const Behaviour* owner) const {
    return std::count_if(routines_.begin(), routines_.end(), [&](const RunningRoutine& routine) {
        return routine.owner == owner && routine.handle && !routine.stopRequested;
    });
}

void World::AdvanceRoutines(bool fixedPhase) {
    size_t count = routines_.size();  // routines started during this pass wait for the next
    for (size_t i = 0; i < count && i < routines_.size(); ++i) {
        if (!routines_[i].handle || routines_[i].stopRequested) continue;
        // Handle and id are copied because the routine may start others, which can move the
        // storage of routines_; the entry is fetched again by index afterwards.
        Routine::Handle handle = routines_[i].handle;
        RoutineId id = routines_[i].id;
        runningRoutine_ = handle;
        bool done = Routine::Advance(handle, fixedPhase);
        runningRoutine_ = {};
        // Index i still names this routine: entries are only appended here.
        RunningRoutine& entry = routines_[i];
        if (entry.id == id && (done || entry.stopRequested)) {
            entry.stopRequested = false;
            EndRoutine(entry);
        }
    }
    std::erase_if(routines_, [](const RunningRoutine& routine) { return !routine.handle; });
}

void World::RunRoutines() { AdvanceRoutines(false); }
void World::RunFixedStepRoutines() { AdvanceRoutines(true); }

// --- invokes -----------------------------------------------------------------------------

void World::Invoke(Behaviour* owner, std::string_view method, float delay, float repeatRate) {
    const MethodInfo* info = owner->GetType().FindMethod(method);
    // The name is checked now, so a mistake is reported where the call is made; RunInvokes looks
    // it up again when the time comes.
    if (!info || !info->call || info->arg != ArgKind::None) {
        Log::Error("Invoke: " + owner->GetType().name + " has no method '" + std::string(method) +
                   "' without arguments");
        return;
    }
    // A negative rate means a single call and is stored as -1; a rate of 0 is refused. At time 10,
    // a delay of 2 and a rate of 0.5 give calls due at 12, 12.5, 13 and so on.
    bool repeating = repeatRate >= 0;
    if (repeating && repeatRate <= 0) {
        Log::Error("InvokeRepeating: the repeat rate of '" + std::string(method) + "' must be above 0");
        return;
    }
    invokes_.push_back({nextInvoke_++, owner, owner->handle(), std::string(method),
                        static_cast<double>(Time::time) + std::max(0.0f, delay), repeating ? repeatRate : -1});
}

void World::CancelInvoke(Behaviour* owner, std::string_view method) {
    std::erase_if(invokes_, [&](const PendingInvoke& invoke) {
        // An empty name matches all the owner's invokes; IsInvoking follows the same rule.
        return invoke.owner == owner && (method.empty() || invoke.method == method);
    });
}

bool World::IsInvoking(const Behaviour* owner, std::string_view method) const {
    return std::any_of(invokes_.begin(), invokes_.end(), [&](const PendingInvoke& invoke) {
        return invoke.owner == owner && (method.empty() || invoke.method == method);
    });
}

void World::RunInvokes() {
    // Due entries are copied out because the methods called may add or cancel invokes. Entries
    // added meanwhile wait for the next pass, and equal due times run in the order they were
    // queued.
    std::vector<PendingInvoke> due;
    for (const PendingInvoke& invoke : invokes_)
        if (invoke.due <= Time::time + 1e-6) due.push_back(invoke);
    std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a.due < b.due; });
    for (const PendingInvoke& invoke : due) {
        auto it = std::find_if(invokes_.begin(), invokes_.end(), [&](const auto& i) { return i.id == invoke.id; });
        if (it == invokes_.end()) continue;  // cancelled by an earlier call this frame
        // The entry is settled before the call, so a method may invoke itself anew or cancel its
        // own repetition. Due at 1.0 with rate 0.5 and a frame at 2.1, it fires once and is due at
        // 1.5, still past, so the next frame fires it again.
        if (it->rate < 0)
            invokes_.erase(it);
        else
            it->due += it->rate;  // a late frame fires once and catches up on the next
        if (!invoke.alive->alive || invoke.owner->isDestroying()) continue;
        const MethodInfo* info = invoke.owner->GetType().FindMethod(invoke.method);
        if (info && info->call) info->call(invoke.owner, {});
    }
}
