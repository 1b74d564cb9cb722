/*
 * Checks a pedal button whose value climbs towards 1 while held and sinks back to 0 once released.
 * Pressing only flips the held flag; the value moves when frames are stepped, so the tests
 * alternate presses with frame counts. Most call the pointer handlers directly, while the last
 * sends simulated touches through a canvas to show that the whole input path reaches the button.
 */
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/input/InputSimulator.h"
#include "platform/input/SdlInput.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/PointerEventData.h"
#include "platform/ui/RectTransform.h"
#include "support/EngineTest.h"
#include "vehicles/UIButton.h"

namespace {

class UIButtonTest : public EngineTest {
protected:
    // The time scale is static and outlives the test, so a paused test would otherwise freeze the
    // ones after it. This runs even when an assertion has failed.
    void TearDown() override {
        Time::timeScale = 1;
        EngineTest::TearDown();
    }
    UIButton* MakeButton() {
        button = GameObject::Create("Pedal")->AddComponent<UIButton>();
        return button;
    }
    // Needs button to be set, and runs no frame itself, so the value is unchanged until the next
    // Step.
    void Press(bool down) {
        PointerEventData event;
        event.pointerId = 0;
        if (down)
            button->OnPointerDown(event);
        else
            button->OnPointerUp(event);
    }
    UIButton* button = nullptr;
};

TEST_F(UIButtonTest, HoldingRampsUpAndLettingGoRampsDown) {
    MakeButton();
    struct Case {
        bool held;
        int frames;  // at 60 per second
        float value;
    };
    // The cases build on each other, each starting from the value the last one left. Ten released
    // frames are 1/6 s, which at 1.5 per second takes 0.25 off the full 1.
    const Case cases[] = {
        {true, 20, 0.5f},                                    // 1.5 per second
        {true, 20, 1},                                       // full after 2/3 s
        {true, 30, 1},                                       // and no further
        {false, 10, 0.75f},                                  // back down as slowly
        {true, 10, 1},      {false, 40, 0}, {false, 30, 0},  // and no lower
    };
    for (const Case& c : cases) {
        Press(c.held);
        EXPECT_EQ(button->buttonPressed, c.held);
        Step(c.frames);
        EXPECT_NEAR(button->inputValue, c.value, 1e-4f) << (c.held ? "held " : "released ") << c.frames;
    }
}

TEST_F(UIButtonTest, SensitivitySetsTheRampSpeed) {
    MakeButton()->inputSensitivity = 3;
    Press(true);
    // Ten frames at 3 per second give 10 / 60 * 3 = 0.5, half the frames the default speed needs.
    Step(10);
    EXPECT_NEAR(button->inputValue, 0.5f, 1e-4f);
}

TEST_F(UIButtonTest, AShortTapMovesTheValueByAtMostOneFrame) {
    MakeButton();
    Press(true);
    // Down and up both land between two frames, so no frame sees the button held.
    Press(false);
    Step(1);
    EXPECT_EQ(button->inputValue, 0) << "let go before the frame";
    Press(true);
    Step(1);
    Press(false);
    EXPECT_NEAR(button->inputValue, 1.5f / 60, 1e-5f);
    Step(1);
    EXPECT_NEAR(button->inputValue, 0, 1e-6f);
}

TEST_F(UIButtonTest, APausedRaceFreezesTheValue) {
    MakeButton();
    Press(true);
    Step(20);
    // Frames still run at scale 0 but add no scaled time, so the value holds at 0.5 both while
    // pressed and after release.
    Time::timeScale = 0;
    Step(30);
    EXPECT_NEAR(button->inputValue, 0.5f, 1e-4f);
    Press(false);
    Step(30);
    EXPECT_NEAR(button->inputValue, 0.5f, 1e-4f);
}

TEST_F(UIButtonTest, AFingerOnTheScreenHoldsIt) {
    ASSERT_TRUE(SdlInput::started());
    Canvas::SetScreenSize({1920, 1080});
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
    GameObject* pedal = GameObject::Create("Accelerate");
    pedal->transform()->SetParent(canvas->transform(), false);
    auto* rect = pedal->AddComponent<RectTransform>();
    // With anchors and pivot at the corner, the pedal covers x 1600 to 1800 and y 100 to 300, and
    // the touch at 1700, 200 hits its middle.
    rect->anchorMin = rect->anchorMax = rect->pivot = Vector2(0, 0);
    rect->anchoredPosition = Vector2(1600, 100);
    rect->sizeDelta = Vector2(200, 200);
    pedal->AddComponent<Image>();
    button = pedal->AddComponent<UIButton>();
    Step(1);

    InputSimulator::Finger(1, {1700, 200}, TouchPhase::Began);
    Step(21);
    EXPECT_TRUE(button->buttonPressed);
    // Twenty held frames give 0.5 and twenty-one give 0.525; the tolerance accepts either, so it
    // doesn't matter whether the touch counts in its first frame.
    EXPECT_NEAR(button->inputValue, 0.5f, 0.03f);
    InputSimulator::Finger(1, {1700, 200}, TouchPhase::Ended);
    Step(2);
    EXPECT_FALSE(button->buttonPressed);
    EXPECT_LT(button->inputValue, 0.5f);

    InputSimulator::Finger(2, {100, 100}, TouchPhase::Began);  // beside it
    Step(5);
    EXPECT_FALSE(button->buttonPressed);
    // Lifts the finger so that no simulated touch is left down when the test ends.
    InputSimulator::Finger(2, {100, 100}, TouchPhase::Ended);
}

}  // namespace
