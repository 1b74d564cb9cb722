#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <vector>

#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "support/EngineTest.h"
#include "support/TestBehaviours.h"

namespace {

// A second, non-component base: the cast to it moves the pointer off the component.
struct Tagged {
    virtual ~Tagged() = default;
    int mark = 7;
};

// Without a type table of its own: it reads as a Recorder to the engine and as itself to C++.
struct TaggedRecorder : Recorder, Tagged {};
struct PlainRecorder : Recorder {};

class ComponentLookupTest : public EngineTest {};

// Lookups by type remember per pair of types whether one is the other; every order of asking must
// still give dynamic_cast's answer, the first time and every time after.
TEST_F(ComponentLookupTest, EveryLookupGivesTheCastsAnswerWhateverWasAskedBefore) {
    GameObject* plain = GameObject::Create("plain");
    GameObject* tagged = GameObject::Create("tagged");
    GameObject* linked = GameObject::Create("linked");
    PlainRecorder* plainRecorder = plain->AddComponent<PlainRecorder>();
    TaggedRecorder* taggedRecorder = tagged->AddComponent<TaggedRecorder>();
    Linker* linker = linked->AddComponent<Linker>();

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Derived types are found through their bases.
        EXPECT_EQ(plain->GetComponent<Recorder>(), plainRecorder);
        EXPECT_EQ(tagged->GetComponent<Recorder>(), taggedRecorder);
        EXPECT_EQ(linked->GetComponent<Behaviour>(), linker);
        EXPECT_EQ(tagged->GetComponent<Component>(), tagged->transform()) << "the transform comes first";
        // Exact types, and their absence elsewhere.
        EXPECT_EQ(plain->GetComponent<PlainRecorder>(), plainRecorder);
        EXPECT_EQ(tagged->GetComponent<PlainRecorder>(), nullptr);
        EXPECT_EQ(linked->GetComponent<Recorder>(), nullptr);
        EXPECT_EQ(plain->GetComponent<TaggedRecorder>(), nullptr);
        // The other base: the same adjusted pointer dynamic_cast gives.
        Tagged* asTagged = tagged->GetComponent<Tagged>();
        ASSERT_NE(asTagged, nullptr);
        EXPECT_EQ(asTagged, dynamic_cast<Tagged*>(static_cast<Component*>(taggedRecorder)));
        EXPECT_EQ(asTagged->mark, 7);
        EXPECT_EQ(plain->GetComponent<Tagged>(), nullptr);
        EXPECT_EQ(tagged->GetComponent<Transform>(), tagged->transform());
        EXPECT_EQ(static_cast<const Component*>(linker)->As<Recorder>(), nullptr);
    }
}

TEST_F(ComponentLookupTest, AddedAndDestroyedComponentsComeAndGoFromLookups) {
    GameObject* object = GameObject::Create("o");
    EXPECT_EQ(object->GetComponent<Recorder>(), nullptr);
    Recorder* first = object->AddComponent<Recorder>();
    first->label = "first";
    EXPECT_EQ(object->GetComponent<Recorder>(), first);

    Recorder* second = object->AddComponent<PlainRecorder>();
    second->label = "second";
    EXPECT_EQ(object->GetComponent<Recorder>(), first);
    EXPECT_EQ(object->GetComponent<PlainRecorder>(), second);
    EXPECT_EQ(object->GetComponents<Recorder>(), (std::vector<Recorder*>{first, second}));

    // Destroy takes effect at the end of the frame.
    Object::Destroy(first);
    EXPECT_EQ(object->GetComponent<Recorder>(), first);
    Step(1);
    EXPECT_EQ(object->GetComponent<Recorder>(), second);
    EXPECT_EQ(object->GetComponents<Recorder>(), (std::vector<Recorder*>{second}));

    Object::DestroyImmediate(second);
    EXPECT_EQ(object->GetComponent<Recorder>(), nullptr);
    EXPECT_EQ(object->GetComponent<PlainRecorder>(), nullptr);
    EXPECT_TRUE(object->GetComponents<Recorder>().empty());

    Recorder* third = object->AddComponent<Recorder>();
    EXPECT_EQ(object->GetComponent<Recorder>(), third);
    EXPECT_EQ(object->GetComponent<PlainRecorder>(), nullptr);
}

TEST_F(ComponentLookupTest, SearchesOfTheWholeWorldFindDerivedTypes) {
    PlainRecorder* plain = GameObject::Create("plain")->AddComponent<PlainRecorder>();
    TaggedRecorder* tagged = GameObject::Create("tagged")->AddComponent<TaggedRecorder>();
    GameObject::Create("linked")->AddComponent<Linker>();
    EXPECT_EQ(Object::FindObjectsOfType<Recorder>(), (std::vector<Recorder*>{plain, tagged}));
    EXPECT_EQ(Object::FindObjectsOfType<TaggedRecorder>(), (std::vector<TaggedRecorder*>{tagged}));
    Object::Destroy(plain);
    Step(1);
    EXPECT_EQ(Object::FindObjectsOfType<Recorder>(), (std::vector<Recorder*>{tagged}));
}

// A search of the world meets components as a walk of every object would: objects in creation order and
// each object's components in its own order, whatever their types. A copy comes after everything made
// before it.
TEST_F(ComponentLookupTest, SearchesOfTheWholeWorldKeepTheWalkOrderAcrossTypes) {
    GameObject* first = GameObject::Create("first");
    GameObject* second = GameObject::Create("second");
    TaggedRecorder* firstTagged = first->AddComponent<TaggedRecorder>();
    PlainRecorder* secondPlain = second->AddComponent<PlainRecorder>();
    Recorder* secondOwn = second->AddComponent<Recorder>();
    PlainRecorder* firstLate = first->AddComponent<PlainRecorder>();  // after the second object's
    TaggedRecorder* secondTagged = second->AddComponent<TaggedRecorder>();
    EXPECT_EQ(Object::FindObjectsOfType<Recorder>(),
              (std::vector<Recorder*>{firstTagged, firstLate, secondPlain, secondOwn, secondTagged}));
    EXPECT_EQ(Object::FindObjectsOfType<PlainRecorder>(), (std::vector<PlainRecorder*>{firstLate, secondPlain}));
    EXPECT_EQ(Object::FindObjectsOfType<TaggedRecorder>(), (std::vector<TaggedRecorder*>{firstTagged, secondTagged}));

    GameObject* copy = Object::Instantiate(first);
    const std::vector<Recorder*> withCopy = Object::FindObjectsOfType<Recorder>();
    ASSERT_EQ(withCopy.size(), 7u);
    EXPECT_EQ(withCopy[5], copy->GetComponents<Recorder>()[0]);
    EXPECT_EQ(withCopy[6], copy->GetComponents<Recorder>()[1]);

    Object::DestroyImmediate(secondOwn);
    Object::DestroyImmediate(first);
    EXPECT_EQ(Object::FindObjectsOfType<Recorder>(),
              (std::vector<Recorder*>{secondPlain, secondTagged, withCopy[5], withCopy[6]}));
}

// The uncopied list is the search's own answer after every kind of change, and the inactive-included one
// keeps objects switched off.
TEST_F(ComponentLookupTest, TheUncopiedListMatchesTheSearchAfterEveryChange) {
    GameObject* first = GameObject::Create("first");
    GameObject* second = GameObject::Create("second");
    first->AddComponent<PlainRecorder>();
    Recorder* own = second->AddComponent<Recorder>();
    const std::function<void()> changes[] = {
        [] {},
        [&] { GameObject::Create("third")->AddComponent<TaggedRecorder>(); },
        [&] { first->SetActive(false); },
        [&] { second->AddComponent<PlainRecorder>(); },
        [&] { first->SetActive(true); },
        [&] { Object::DestroyImmediate(own); },
        [&] { Object::Instantiate(second); },
        [&] { Object::DestroyImmediate(first); },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        changes[i]();
        for (bool inactive : {false, true}) {
            const std::vector<Recorder*> copied = Object::FindObjectsOfType<Recorder>(inactive);
            EXPECT_EQ(Object::ObjectsOfType<Recorder>(inactive), copied) << "change " << i << ", " << inactive;
            std::vector<Recorder*> walked;
            World::Get().ForEachObject([&](GameObject& object) {
                if (!inactive && !object.activeInHierarchy()) return;
                for (Recorder* r : object.GetComponents<Recorder>()) walked.push_back(r);
            });
            EXPECT_EQ(copied, walked) << "change " << i << ", " << inactive;
        }
    }
}

}  // namespace
