#pragma once

// Which colliders touch and overlap from one step to the next, and the trigger and collision callbacks
// that follow from it. Only the physics sources include this header (it pulls in Bullet).

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/physics/Collision.h"
#include "platform/scene/Ref.h"

class Behaviour;
class Collider;
struct PhysicsObject;

class ContactTracker {
public:
    // A pair of colliders, by their creation numbers, the lower first.
    using PairKey = std::pair<uint64_t, uint64_t>;
    static PairKey KeyOf(const Collider* a, const Collider* b);

    // Reads the manifolds after step number `step`: new contacts become collision events, and triggers
    // entered, still overlapped or left become trigger events.
    void Collect(btCollisionDispatcher& dispatcher, uint64_t step);
    // A trigger and a collider found this step overlapping or within a contact's reach of each other,
    // without a manifold; the next Collect counts it like a manifold's point.
    void NoteTrigger(Collider* trigger, Collider* other, bool overlapping);
    // A collider leaving the world: its contacts are forgotten and its triggers left (the exits are queued).
    void Forget(const Collider* collider);
    // Calls the listeners of every queued event, including those queued by the callbacks themselves.
    void DeliverEvents();

private:
    struct TriggerPair {
        Ref<Collider> a, b;
    };
    enum class EventKind { TriggerEnter, TriggerStay, TriggerExit, Collision };
    struct Event {
        EventKind kind;
        Ref<Collider> self, other;
        Collision collision;  // Collision events: what `self` hears
    };
    struct NewContact {
        PairKey key;
        Collider* a;
        Collider* b;
        const PhysicsObject* objectA;
        const PhysicsObject* objectB;
        Collision forA, forB;
        bool velocitySet = false;
    };
    using TriggerEntry = std::pair<PairKey, TriggerPair>;
    using TouchEntry = std::pair<PairKey, uint64_t>;  // pair -> the last step it touched
    void QueueTrigger(EventKind kind, Collider* a, Collider* b);
    void Deliver(const Event& event);
    bool InTriggers(const PairKey& key) const;

    // Sorted by pair, as few pairs touch at once that a sorted array beats a tree made anew each step;
    // events still go out in pair order.
    std::vector<TriggerEntry> triggers_;
    std::vector<TouchEntry> touching_;
    // One step's scratch, kept to reuse its memory.
    std::vector<TriggerEntry> overlapping_;
    std::vector<TouchEntry> began_;
    struct TriggerTouch {
        Collider* trigger;
        Collider* other;
        bool overlapping;
    };
    std::vector<TriggerTouch> triggerTouches_;  // noted during the step, read by Collect
    std::vector<NewContact> contacts_;
    std::vector<Event> events_;
    std::vector<Ref<Behaviour>> listeners_;  // Deliver's
    bool delivering_ = false;
};
