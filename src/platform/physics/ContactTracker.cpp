/*
 * Turns the contacts of one physics step into trigger and collision events, then calls the
 * behaviours that listen for them. Collect compares the step's pairs with the sorted lists kept
 * from earlier steps, queues events for the differences and leaves updated lists for the next
 * step. DeliverEvents drains that queue separately, so callbacks run after the manifolds have been
 * read. Forget must hear of a collider before it goes, because noted touches hold raw pointers and
 * an open trigger still owes its exit.
 */
#include "platform/physics/ContactTracker.h"

#include <algorithm>

#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"

namespace {

// Points closer than this count as touching when a contact begins.
constexpr float kTouchDistance = 0.01f;
// A contact lost for fewer steps than this (a resting body's contact
// flickering, a scrape's tiny hop) is the same contact, not a new one.
constexpr uint64_t kContactGraceSteps = 5;

Vector3 PointVelocity(const PhysicsObject& object, const Vector3& point) {
    // Anything but a body counts as still. For a body the spin adds its cross product with the arm
    // from the centre: a spin of (0, 2, 0) and an arm of (3, 0, 0) add (0, 0, -6).
    if (object.kind != PhysicsObject::Kind::Body) return Vector3::zero;
    return object.preLinear + Vector3::Cross(object.preAngular, point - object.preCenter);
}

}  // namespace

ContactTracker::PairKey ContactTracker::KeyOf(const Collider* a, const Collider* b) {
    // Either argument order gives the same key, so 12 and 7 become {7, 12} whichever body Bullet
    // lists first.
    return a->sequence() < b->sequence() ? PairKey{a->sequence(), b->sequence()}
                                         : PairKey{b->sequence(), a->sequence()};
}

bool ContactTracker::InTriggers(const PairKey& key) const {
    // Needs triggers_ sorted by key. Until the swap in Collect it holds the previous step's pairs,
    // which tells a stay from an enter.
    auto it = std::lower_bound(triggers_.begin(), triggers_.end(), key,
                               [](const TriggerEntry& entry, const PairKey& k) { return entry.first < k; });
    return it != triggers_.end() && it->first == key;
}

void ContactTracker::NoteTrigger(Collider* trigger, Collider* other, bool overlapping) {
    // Held as raw pointers until the next Collect; Forget removes those of a collider that leaves
    // in between.
    triggerTouches_.push_back(TriggerTouch{trigger, other, overlapping});
}

void ContactTracker::Collect(btCollisionDispatcher& dispatcher, uint64_t step) {
    overlapping_.clear();
    began_.clear();
    contacts_.clear();
    auto byKey = [](const auto& entry, const PairKey& key) { return entry.first < key; };
    // Real overlap to enter; the margin the touch was noted within to stay.
    auto overlap = [&](Collider* a, Collider* b, bool overlapping) {
        PairKey key = KeyOf(a, b);
        // A gap of 0.005 does not enter a trigger, yet keeps a pair that was inside last step, so
        // a body hovering at the edge does not enter and leave over and over.
        if (overlapping || InTriggers(key)) {
            bool aFirst = a->sequence() < b->sequence();
            overlapping_.emplace_back(key, TriggerPair{aFirst ? a : b, aFirst ? b : a});
        }
    };
    for (const TriggerTouch& touch : triggerTouches_) overlap(touch.trigger, touch.other, touch.overlapping);
    triggerTouches_.clear();

    int manifolds = dispatcher.getNumManifolds();
    for (int m = 0; m < manifolds; ++m) {
        const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
        const PhysicsObject* objectA = ObjectOf(manifold->getBody0());
        const PhysicsObject* objectB = ObjectOf(manifold->getBody1());
        if (!objectA || !objectB) continue;
        bool trigger = objectA->kind == PhysicsObject::Kind::Trigger || objectB->kind == PhysicsObject::Kind::Trigger;
        for (int p = 0; p < manifold->getNumContacts(); ++p) {
            const btManifoldPoint& point = manifold->getContactPoint(p);
            Collider* a = PhysicsWorld::ColliderAt(*objectA, point.m_index0);
            Collider* b = PhysicsWorld::ColliderAt(*objectB, point.m_index1);
            if (!a || !b || a == b) continue;
            float distance = point.getDistance();
            if (trigger) {
                overlap(a, b, distance < 0);  // the manifold's own margin to stay
                continue;
            }
            PairKey key = KeyOf(a, b);
            // A pair already touching before this step only has its step renewed; the first points of
            // a new touch make its collision.
            auto touched = std::lower_bound(touching_.begin(), touching_.end(), key, byKey);
            // Renewal takes a point at whatever distance, so a gap of 0.015 keeps a touch alive
            // but could not begin one. New pairs wait in began_ meanwhile: put into touching_
            // here, they would make the second point of a new contact look like an old touch.
            if (touched != touching_.end() && touched->first == key) {
                touched->second = step;
                continue;
            }
            if (distance > kTouchDistance) continue;
            auto found = std::find_if(contacts_.begin(), contacts_.end(),
                                      [&](const NewContact& contact) { return contact.key == key; });
            if (found == contacts_.end()) {
                began_.emplace_back(key, step);
                contacts_.push_back(NewContact{key, a, b, objectA, objectB, {}, {}});
                found = contacts_.end() - 1;
            }
            NewContact& contact = *found;
            // Another manifold can hold the same pair the other way round; flipping the normal
            // keeps it pointing at contact.a.
            bool swapped = contact.a != a;
            // Bullet's normal points from body 1 to body 0.
            Vector3 towardsA = FromBt(point.m_normalWorldOnB) * (swapped ? -1.0f : 1.0f);
            Vector3 where = FromBt((point.getPositionWorldOnA() + point.getPositionWorldOnB()) * 0.5f);
            float impulse = point.getAppliedImpulse();
            contact.forA.contacts.push_back(ContactPoint{where, towardsA, distance, contact.a, contact.b});
            contact.forB.contacts.push_back(ContactPoint{where, -towardsA, distance, contact.b, contact.a});
            contact.forA.impulse += towardsA * impulse;
            contact.forB.impulse -= towardsA * impulse;
            // The first accepted point sets the velocity for the whole collision; later ones add
            // contacts and impulse. Each side gets the other's motion minus its own: with b still
            // and a moving at (10, 0, 0), forA gets (-10, 0, 0).
            if (!contact.velocitySet) {
                contact.velocitySet = true;
                Vector3 relative = PointVelocity(*contact.objectB, where) - PointVelocity(*contact.objectA, where);
                contact.forA.relativeVelocity = relative;
                contact.forB.relativeVelocity = -relative;
            }
        }
    }
    // With a last touch at step 100 the pair survives step 104 and is dropped at 105, unless a
    // point at 105 has just renewed it in the loop above.
    std::erase_if(touching_, [&](const TouchEntry& entry) { return step - entry.second >= kContactGraceSteps; });
    if (!began_.empty()) {
        const size_t old = touching_.size();
        // The old part is still sorted, so sorting the new tail and merging restores the order the
        // binary searches need. No key comes twice, since began_ takes a pair once and just when
        // touching_ lacks it.
        touching_.insert(touching_.end(), began_.begin(), began_.end());
        std::sort(touching_.begin() + static_cast<std::ptrdiff_t>(old), touching_.end());
        std::inplace_merge(touching_.begin(), touching_.begin() + static_cast<std::ptrdiff_t>(old), touching_.end());
    }

    // Each pair once, with the colliders of its first point.
    std::stable_sort(overlapping_.begin(), overlapping_.end(),
                     [](const TriggerEntry& x, const TriggerEntry& y) { return x.first < y.first; });
    overlapping_.erase(std::unique(overlapping_.begin(), overlapping_.end(),
                                   [](const TriggerEntry& x, const TriggerEntry& y) { return x.first == y.first; }),
                       overlapping_.end());
    auto overlaps = [&](const PairKey& key) {
        auto it = std::lower_bound(overlapping_.begin(), overlapping_.end(), key, byKey);
        return it != overlapping_.end() && it->first == key;
    };
    // Exits are queued ahead of enters and stays. Both loops need last step's triggers_, so the
    // swap comes after them.
    for (const auto& [key, pair] : triggers_)
        if (!overlaps(key)) QueueTrigger(EventKind::TriggerExit, pair.a, pair.b);
    for (const auto& [key, pair] : overlapping_)
        QueueTrigger(InTriggers(key) ? EventKind::TriggerStay : EventKind::TriggerEnter, pair.a, pair.b);
    triggers_.swap(overlapping_);

    for (NewContact& contact : contacts_) {
        auto fill = [](Collision& collision, Collider* other, const PhysicsObject& otherObject) {
            collision.collider = other;
            collision.gameObject = other->gameObject();
            collision.transform = other->transform();
            collision.rigidbody = otherObject.kind == PhysicsObject::Kind::Body ? otherObject.body : nullptr;
        };
        fill(contact.forA, contact.b, *contact.objectB);
        fill(contact.forB, contact.a, *contact.objectA);
        events_.push_back(Event{EventKind::Collision, contact.a, contact.b, std::move(contact.forA)});
        events_.push_back(Event{EventKind::Collision, contact.b, contact.a, std::move(contact.forB)});
    }
}

void ContactTracker::QueueTrigger(EventKind kind, Collider* a, Collider* b) {
    if (!a || !b) return;
    events_.push_back(Event{kind, a, b, {}});
    events_.push_back(Event{kind, b, a, {}});
}

void ContactTracker::DeliverEvents() {
    // A call from inside a callback returns at once; the running loop reads the size anew each
    // round and reaches whatever was queued. This also keeps listeners_ from being refilled while
    // Deliver walks it.
    if (delivering_) return;
    delivering_ = true;
    // Callbacks may switch colliders off, which queues more events; they run in this same pass.
    for (size_t i = 0; i < events_.size(); ++i) {
        // Out of the list first: a callback that queues more events may move the list.
        Event event = std::move(events_[i]);
        Deliver(event);
    }
    events_.clear();
    delivering_ = false;
}

void ContactTracker::Deliver(const Event& event) {
    Collider* self = event.self.get();
    Collider* other = event.other.get();
    if (!self || !other) return;
    std::vector<Ref<Behaviour>>& listeners = listeners_;
    listeners.clear();
    // The list is complete before the first callback, which may add or remove components. An
    // inactive object contributes no listeners, so it misses exits too.
    auto listen = [&](const GameObject* object) {
        if (!object || !object->activeInHierarchy()) return;
        for (const auto& component : object->components())
            if (component->isBehaviour() && !component->isDestroying())
                listeners.emplace_back(static_cast<Behaviour*>(component.get()));
    };
    GameObject* own = self->gameObject();
    listen(own);
    Rigidbody* body = self->attachedRigidbody();
    // A collider on a child object reports to its body's object as well; the comparison stops a
    // shared object from hearing twice.
    if (body && body->gameObject() != own) listen(body->gameObject());
    for (const Ref<Behaviour>& listener : listeners) {
        Behaviour* behaviour = listener.get();
        // Checked before each call, because an earlier listener may have destroyed this one or the
        // other collider.
        if (!behaviour || !event.other.get()) continue;
        switch (event.kind) {
            case EventKind::TriggerEnter:
                behaviour->OnTriggerEnter(other);
                break;
            case EventKind::TriggerStay:
                behaviour->OnTriggerStay(other);
                break;
            case EventKind::TriggerExit:
                behaviour->OnTriggerExit(other);
                break;
            case EventKind::Collision:
                behaviour->OnCollisionEnter(event.collision);
                break;
        }
    }
    listeners.clear();
}

void ContactTracker::Forget(const Collider* collider) {
    uint64_t sequence = collider->sequence();
    std::erase_if(triggerTouches_,
                  [&](const TriggerTouch& touch) { return touch.trigger == collider || touch.other == collider; });
    // Without its entry here, a collider that returns starts a fresh collision, whatever the grace
    // steps.
    std::erase_if(touching_,
                  [&](const auto& entry) { return entry.first.first == sequence || entry.first.second == sequence; });
    for (auto it = triggers_.begin(); it != triggers_.end();) {
        if (it->first.first == sequence || it->first.second == sequence) {
            // Queued while the entry still holds both references; the erase then keeps the next
            // Collect from sending a second exit.
            QueueTrigger(EventKind::TriggerExit, it->second.a, it->second.b);
            it = triggers_.erase(it);
        } else {
            ++it;
        }
    }
}
