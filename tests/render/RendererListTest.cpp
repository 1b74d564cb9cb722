/*
 * Compares the renderer list the engine keeps up to date with one gathered afresh by searching all
 * objects. Each case switches, destroys or creates renderers, and the two vectors must then match
 * in content and order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"
#include "support/EngineTest.h"

namespace {

// The renderers the frame draws from: every enabled renderer on an active object, in the order they were
// made. Renderers come and go all race long (brake lights, nitro flames), in any order.
class RendererListTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        for (const char* name : {"a", "b", "c", "d", "e"}) {
            GameObject* object = GameObject::Create(name);
            renderers.push_back(object->AddComponent<MeshRenderer>());
        }
    }

    // What looking at every renderer gives.
    static std::vector<Renderer*> Plain() {
        std::vector<Renderer*> found;
        // The search result's order is kept, so it also sets the order expected of
        // Renderer::all().
        for (Renderer* renderer : Object::FindObjectsOfType<Renderer>())
            if (renderer->enabled()) found.push_back(renderer);
        return found;
    }

public:
    // Public because the case lambdas reach it through a RendererListTest&, which the class made
    // by TEST_F may not do with a protected member.
    std::vector<MeshRenderer*> renderers;
};

TEST_F(RendererListTest, TheListIsEveryShownRendererInTheOrderTheyWereMade) {
    struct Case {
        std::string name;
        std::function<void(RendererListTest&)> change;
    };
    const std::vector<Case> cases = {
        {"the first switched off", [](auto& f) { f.renderers[0]->SetEnabled(false); }},
        {"the last switched off", [](auto& f) { f.renderers[4]->SetEnabled(false); }},
        {"one switched off and on",
         [](auto& f) {
             f.renderers[2]->SetEnabled(false);
             f.renderers[2]->SetEnabled(true);
         }},
        {"switched on twice",
         [](auto& f) {
             f.renderers[1]->SetEnabled(false);
             f.renderers[1]->SetEnabled(true);
             f.renderers[1]->SetEnabled(true);
         }},
        {"back in reverse order",
         [](auto& f) {
             for (MeshRenderer* r : f.renderers) r->SetEnabled(false);
             // Switching on from e back to a would leave a list that merely appends as e, d, c, b,
             // a; the expected order is still a to e.
             for (auto it = f.renderers.rbegin(); it != f.renderers.rend(); ++it) (*it)->SetEnabled(true);
         }},
        {"an object switched off and on",
         [](auto& f) {
             f.renderers[3]->gameObject()->SetActive(false);
             f.renderers[1]->gameObject()->SetActive(false);
             // Object b stays inactive, so the list should end as a, c, d, e.
             f.renderers[3]->gameObject()->SetActive(true);
         }},
        {"a switched-off one destroyed",
         [](auto& f) {
             f.renderers[2]->SetEnabled(false);
             Object::DestroyImmediate(f.renderers[2]->gameObject());
         }},
        {"a shown one destroyed, a new one made",
         [](auto& f) {
             Object::DestroyImmediate(f.renderers[0]->gameObject());
             GameObject::Create("f")->AddComponent<MeshRenderer>();
             // With f made last, e must return to its place before f and not to the end: b, c, d,
             // e, f.
             f.renderers[4]->SetEnabled(false);
             f.renderers[4]->SetEnabled(true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The test framework has already run SetUp for the first case and will run TearDown after
        // the last; only the cases between need a fresh engine.
        if (&c != &cases.front()) {
            TearDown();
            // SetUp appends, so without this the indices would still pick pointers from the engine
            // just torn down.
            renderers.clear();
            SetUp();
        }
        // Checks the starting list too, so a mismatch afterwards can be put down to the change.
        ASSERT_EQ(Renderer::all(), Plain());
        c.change(*this);
        EXPECT_EQ(Renderer::all(), Plain());
    }
}

}  // namespace
