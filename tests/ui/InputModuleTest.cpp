/*
 * Feeds simulated mouse, finger and key events in at the device end and checks what the buttons
 * and a drop-down make of them. An event takes effect when a frame runs, so each simulated input
 * is followed by Step before anything is checked. SetUp stacks three buttons whose names are
 * recorded in clicked, in the order the clicks arrive.
 */
#include <gtest/gtest.h>

#include "UITest.h"
#include "platform/input/Input.h"
#include "platform/input/InputSimulator.h"
#include "platform/input/SdlInput.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"

namespace {

// The devices as SDL delivers them, reaching the UI through the input module.
class InputModuleTest : public UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        ASSERT_TRUE(SdlInput::started());
        Input::mouseActsAsTouch = true;
        canvas = MakeCanvas();
        for (const char* name : {"Top", "Middle", "Bottom"}) {
            // The count of buttons so far sets the row: y is 500, 350, then 200. Each is 300 x 100
            // from x 100, so (250, 550) is the centre of Top and (250, 400) that of Middle.
            Button* button =
                MakeButton(name, canvas, {100, 500 - 150.0f * static_cast<float>(buttons.size())}, {300, 100});
            button->onClick.AddListener([this, name] { clicked.push_back(name); });
            buttons.push_back(button);
        }
        Step(1);
    }
    void TearDown() override {
        // The flag is static and outlives the test, so it is put back for whichever test comes
        // next.
        Input::mouseActsAsTouch = true;
        UITest::TearDown();
    }
    std::string Selected() {
        GameObject* selected = events().currentSelectedGameObject();
        return selected ? selected->name : "(none)";
    }
    void Tap(KeyCode key) {
        // Press and release get a frame each, so both are seen, and the key is up again long
        // before a held key would repeat.
        InputSimulator::Key(key, true);
        Step(1);
        InputSimulator::Key(key, false);
        Step(1);
    }

    GameObject* canvas = nullptr;
    std::vector<Button*> buttons;
    std::vector<std::string> clicked;
};

TEST_F(InputModuleTest, AMouseClickClicksOnceThoughTheButtonAlsoShowsAsATouch) {
    InputSimulator::MouseMove({250, 550}, {0, 0});
    Step(1);
    EXPECT_TRUE(buttons[0]->isPointerInside());
    InputSimulator::MouseButton(0, true, {250, 550});
    Step(1);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_TRUE(buttons[0]->isPointerDown());
    InputSimulator::MouseButton(0, false, {250, 550});
    // The second frame gives a duplicate click, from the touch that mirrors the mouse, time to
    // show up.
    Step(2);
    EXPECT_EQ(clicked, (std::vector<std::string>{"Top"}));

    InputSimulator::MouseMove({900, 900}, {650, 350});
    Step(1);
    EXPECT_FALSE(buttons[0]->isPointerInside());
}

TEST_F(InputModuleTest, AFingerTapsAButton) {
    InputSimulator::Finger(4, {250, 400}, TouchPhase::Began);
    Step(1);
    EXPECT_TRUE(buttons[1]->isPointerDown());
    // The finger lifts slightly off its starting point but still inside Middle, and that must
    // count as a tap.
    InputSimulator::Finger(4, {252, 401}, TouchPhase::Ended);
    Step(2);
    EXPECT_EQ(clicked, (std::vector<std::string>{"Middle"}));
    EXPECT_FALSE(buttons[1]->isPointerInside()) << "a lifted finger hovers nothing";
}

TEST_F(InputModuleTest, ArrowsSelectAndRepeatWhileHeldAndEnterSubmits) {
    InputSimulator::Key(KeyCode::DownArrow, true);
    Step(1);
    EXPECT_EQ(Selected(), "Top");
    // At 60 frames a second the key has been down for 28 frames, too short to repeat. Frame 34 is
    // about 0.57 seconds, past the first repeat, and frame 40 about 0.67, past the second.
    Step(27);  // 0.45 s held
    EXPECT_EQ(Selected(), "Top");
    Step(6);  // past half a second: the first repeat
    EXPECT_EQ(Selected(), "Middle");
    Step(6);  // a tenth of a second later, the next
    EXPECT_EQ(Selected(), "Bottom");
    InputSimulator::Key(KeyCode::DownArrow, false);
    Step(1);

    Tap(KeyCode::UpArrow);
    EXPECT_EQ(Selected(), "Middle");
    Tap(KeyCode::Return);
    EXPECT_EQ(clicked, (std::vector<std::string>{"Middle"}));
}

TEST_F(InputModuleTest, EscapeCancelsAnOpenDropdown) {
    GameObject* object = MakeRect("Difficulty", canvas, {1200, 400}, {300, 60}, {0, 0}, {0, 0}, {0, 0});
    object->AddComponent<Image>();
    auto* dropdown = object->AddComponent<Dropdown>();
    dropdown->AddOptions({"Easy", "Meduim", "Hard"});
    dropdown->Select();
    Tap(KeyCode::Return);
    ASSERT_TRUE(dropdown->IsExpanded());
    // Moves to the second item, so Escape has to drop that choice: the value stays 0 and the
    // selection returns to the drop-down.
    Tap(KeyCode::DownArrow);
    Tap(KeyCode::Escape);
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_EQ(dropdown->value(), 0);
    EXPECT_EQ(Selected(), "Difficulty");
}

}  // namespace
