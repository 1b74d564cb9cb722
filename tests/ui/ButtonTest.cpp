/*
 * Drives a button through simulated pointers and checks when it clicks, what a click calls and how
 * it is tinted. The fixture puts one button on a canvas and a CallProbe on a separate object.
 * Calls set up as scene data reach the probe by method name, while runtime listeners count clicks
 * in local variables. The pointer tests then vary what lies over the button, where the release
 * happens and how many pointers are down.
 */
#include <gtest/gtest.h>

#include "CallProbe.h"
#include "UITest.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"

namespace {

class ButtonTest : public UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        canvas = MakeCanvas();
        probe = GameObject::Create("RaceUI")->AddComponent<CallProbe>();
        // The button covers x from 100 to 300 and y from 100 to 180. The fixed pointer positions
        // in the tests, such as (150, 140), depend on this.
        button = MakeButton("Restart", canvas, {100, 100}, {200, 80});
    }
    // Builds a call the way scene data stores it: a target object plus a "Type.Method" name, where
    // the type part says which component on that object is meant.
    PersistentCall CallTo(const std::string& method, MethodArg arg = {}) {
        PersistentCall call;
        call.target = probe->gameObject();
        call.method = method;
        call.arg = std::move(arg);
        return call;
    }

    GameObject* canvas = nullptr;
    CallProbe* probe = nullptr;
    Button* button = nullptr;
};

TEST_F(ButtonTest, AClickCallsTheNamedMethodsOnTheTargetInOrder) {
    // Ratio takes a float but is given the whole number 2, so the argument is converted on the
    // way. std::to_string prints six decimals, hence "2.000000".
    button->onClick.calls = {CallTo("CallProbe.Hit"), CallTo("CallProbe.Count", 3), CallTo("CallProbe.Ratio", 2),
                             CallTo("CallProbe.Flag", true), CallTo("CallProbe.Say", std::string("go"))};
    Click(button->gameObject());
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"Hit", "Count 3", "Ratio 2.000000", "Flag true", "Say go"}));
}

// The routine runs up to its first wait inside the click itself, so "Later begins" is there before
// any frame has passed. The rest needs the steps.
TEST_F(ButtonTest, ARoutineMethodIsStartedOnTheTarget) {
    button->onClick.calls = {CallTo("CallProbe.Later")};
    Click(button->gameObject());
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"Later begins"}));
    Step(2);
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"Later begins", "Later ends"}));
}

TEST_F(ButtonTest, GameObjectSetActiveSwitchesTheTargetObject) {
    GameObject* panel = GameObject::Create("PausePanel");
    PersistentCall hide;
    // The target is the object itself here, and the method belongs to GameObject and not to one of
    // its components.
    hide.target = panel;
    hide.method = "GameObject.SetActive";
    hide.arg = false;
    button->onClick.calls = {hide};
    Click(button->gameObject());
    EXPECT_FALSE(panel->activeSelf());
}

TEST_F(ButtonTest, RuntimeListenersRunAfterTheSceneCallsAndCanBeRemoved) {
    std::vector<std::string> order;
    button->onClick.calls = {CallTo("CallProbe.Hit")};
    // The listener writes down how many calls the probe already holds. "first 1" therefore proves
    // that the scene's call ran before it.
    int first = button->onClick.AddListener([&] { order.push_back("first " + std::to_string(probe->calls.size())); });
    button->onClick.AddListener([&] { order.push_back("second"); });
    Click(button->gameObject());
    EXPECT_EQ(order, (std::vector<std::string>{"first 1", "second"}));

    // The second click adds one entry, from the remaining listener, which makes three in all. The
    // third click adds none, yet the probe has by then been hit three times.
    button->onClick.RemoveListener(first);
    Click(button->gameObject());
    EXPECT_EQ(order.back(), "second");
    EXPECT_EQ(order.size(), 3u);

    button->onClick.RemoveAllListeners();
    Click(button->gameObject());
    EXPECT_EQ(order.size(), 3u);
    EXPECT_EQ(probe->calls.size(), 3u) << "the scene's calls stay";
}

// Each row blocks the button in one way and must undo it fully, since the next row starts from the
// same button. Click tries the pointer route and Press the direct one, and both must stay silent
// while blocked. The click after unblocking shows that the silence came from the blocker and not
// from a missed position.
TEST_F(ButtonTest, NothingHappensWhenTheButtonCannotBeUsed) {
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    struct Blocker {
        const char* name;
        std::function<void(Button*)> block, unblock;
    };
    std::vector<Blocker> blockers = {
        {"not interactable", [](Button* b) { b->interactable = false; }, [](Button* b) { b->interactable = true; }},
        {"component disabled", [](Button* b) { b->SetEnabled(false); }, [](Button* b) { b->SetEnabled(true); }},
        {"object inactive", [](Button* b) { b->gameObject()->SetActive(false); },
         [](Button* b) { b->gameObject()->SetActive(true); }},
        {"group not interactable", [this](Button*) { canvas->AddComponent<CanvasGroup>()->interactable = false; },
         [this](Button*) { Object::DestroyImmediate(canvas->GetComponent<CanvasGroup>()); }},
    };
    for (const Blocker& blocker : blockers) {
        blocker.block(button);
        Click(button->gameObject());
        button->Press();
        EXPECT_EQ(clicks, 0) << blocker.name;
        blocker.unblock(button);
        Click(button->gameObject());
        EXPECT_EQ(clicks, 1) << blocker.name;
        // Reset so that each row counts from zero.
        clicks = 0;
    }
}

// The second argument says whether the pointer is down, so true at a new position is a drag and
// false is the release. What counts is where the press began and where it ends, not the path
// between.
TEST_F(ButtonTest, AReleaseAwayFromTheButtonIsNoClick) {
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    events().Pointer({150, 140}, true);
    events().Pointer({600, 600}, true);
    events().Pointer({600, 600}, false);
    EXPECT_EQ(clicks, 0);

    // Sliding off and back on before letting go still clicks.
    events().Pointer({150, 140}, true);
    events().Pointer({900, 900}, true);
    events().Pointer({160, 150}, true);
    events().Pointer({160, 150}, false);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, TheTopmostRaycastTargetTakesThePointer) {
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    // Made after the button on the same canvas, so it lies on top, and its 400 by 400 area covers
    // the button completely.
    Image* cover = MakeImage("Cover", canvas, {0, 0}, {400, 400});
    cover->color = Color::clear;  // invisible, but it still catches pointers
    Click(button->gameObject());
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(events().Raycast(CenterOf(button->gameObject())), cover->gameObject());

    cover->raycastTarget = false;
    Click(button->gameObject());
    EXPECT_EQ(clicks, 1);

    // Turning raycastTarget back on makes the cover catch pointers again, so the next click gets
    // through only because of the group's blocksRaycasts setting.
    cover->raycastTarget = true;
    cover->gameObject()->AddComponent<CanvasGroup>()->blocksRaycasts = false;
    Click(button->gameObject());
    EXPECT_EQ(clicks, 2);
    // RaycastAll lists only the button, so the cover is left out of the hits altogether and not
    // merely ranked lower.
    EXPECT_EQ(events().RaycastAll(CenterOf(button->gameObject())), (std::vector<GameObject*>{button->gameObject()}));
}

TEST_F(ButtonTest, AButtonOnAHigherCanvasWinsOverOneDrawnBefore) {
    // The popup's button has the same rectangle as the first one, so only the canvas order of 10
    // decides which of them gets the click.
    GameObject* popup = MakeCanvas("Popup", 10);
    Button* ok = MakeButton("Ok", popup, {100, 100}, {200, 80});
    int under = 0, over = 0;
    button->onClick.AddListener([&] { ++under; });
    ok->onClick.AddListener([&] { ++over; });
    Click({150, 130});
    EXPECT_EQ(over, 1);
    EXPECT_EQ(under, 0);
}

TEST_F(ButtonTest, AClickOnALabelReachesTheButtonBelowIt) {
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    // The icon spans 110 to 150 on both axes, so (130, 130) hits it first. It has no click handler
    // of its own, and the click passes up to its parent, the button.
    MakeImage("Icon", button->gameObject(), {10, 10}, {40, 40});
    Click({130, 130});
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, TheTintFollowsHoverPressAndDisabledWithAFade) {
    Image* image = button->GetComponent<Image>();
    button->colors.fadeDuration = 0.1f;
    // A reference, so the comparisons follow the button's live colours.
    const ColorBlock& colors = button->colors;
    EXPECT_EQ(image->tint(), colors.normalColor);

    events().Pointer({150, 140}, false);
    EXPECT_EQ(button->state(), Selectable::State::Highlighted);
    EXPECT_EQ(image->tint(), colors.normalColor) << "the fade has only begun";
    // Three steps land inside the 0.1 s fade, where the tint matches neither end. Four more, seven
    // in all, complete it.
    Step(3);
    EXPECT_NE(image->tint(), colors.normalColor);
    EXPECT_NE(image->tint(), colors.highlightedColor);
    Step(4);
    EXPECT_EQ(image->tint(), colors.highlightedColor);

    events().Pointer({150, 140}, true);
    EXPECT_EQ(button->state(), Selectable::State::Pressed);
    Step(7);
    EXPECT_EQ(image->tint(), colors.pressedColor);
    // The tint is multiplied into the image's own colour when drawn and leaves that colour
    // unchanged.
    Color drawn = Frame()[0].items[0].quad.color;
    EXPECT_EQ(drawn, image->color * colors.pressedColor);

    // The pointer still lies over the button after the release, so Disabled has to win over the
    // hover.
    events().Pointer({150, 140}, false);
    button->interactable = false;
    Step(8);
    EXPECT_EQ(button->state(), Selectable::State::Disabled);
    EXPECT_EQ(image->tint(), colors.disabledColor);
}

TEST_F(ButtonTest, ATouchClicksAndStopsHoveringWhenTheFingerLifts) {
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    // The last argument is the pointer's id. The release makes the click, and EndPointer then
    // removes the pointer, because a lifted finger no longer hovers anywhere.
    events().Pointer({150, 140}, true, 3);
    EXPECT_TRUE(button->isPointerInside());
    events().Pointer({150, 140}, false, 3);
    events().EndPointer(3);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(button->isPointerInside());
    EXPECT_FALSE(events().IsPointerOverGameObject(3));
}

// Both buttons are held under different pointer ids, and releasing one must neither release nor
// click the other.
TEST_F(ButtonTest, TwoFingersPressTwoButtonsAtOnce) {
    Button* other = MakeButton("Brake", canvas, {600, 100}, {200, 80});
    int a = 0, b = 0;
    button->onClick.AddListener([&] { ++a; });
    other->onClick.AddListener([&] { ++b; });
    events().Pointer({150, 140}, true, 0);
    events().Pointer({650, 140}, true, 1);
    EXPECT_TRUE(button->isPointerDown());
    EXPECT_TRUE(other->isPointerDown());
    events().Pointer({150, 140}, false, 0);
    EXPECT_TRUE(other->isPointerDown()) << "each finger is its own pointer";
    events().Pointer({650, 140}, false, 1);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
}

TEST_F(ButtonTest, ACallWhoseTargetIsGoneIsLoggedAndSkipped) {
    button->onClick.calls = {CallTo("CallProbe.Hit")};
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    // Destroyed at once, so the target is already gone when the click comes.
    Object::DestroyImmediate(probe->gameObject());
    Click(button->gameObject());
    EXPECT_EQ(clicks, 1) << "the other listeners still run";
    EXPECT_TRUE(log.Contains(LogLevel::Error, "has no target"));
}

}  // namespace
