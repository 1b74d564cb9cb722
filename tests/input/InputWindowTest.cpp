#include "platform/input/Input.h"
#include "platform/input/InputSimulator.h"
#include "platform/system/Window.h"
#include "support/EngineTest.h"

namespace {

// With a window up, the window's event loop owns SDL's queue and hands
// every event to the input system; nothing may be lost or read twice.
class InputWindowTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Window::Options options;
        options.hidden = true;
        options.videoDriver = "offscreen";
        if (!Window::Open(options)) GTEST_SKIP() << "no offscreen SDL window on this machine";
    }
    void TearDown() override {
        Window::Close();
        EngineTest::TearDown();
    }
};

TEST_F(InputWindowTest, EventsArriveThroughTheWindowsListener) {
    ASSERT_TRUE(InputSimulator::Key(KeyCode::Space, true));
    InputSimulator::Finger(3, {50, 60}, TouchPhase::Began);
    Step(1);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
    EXPECT_TRUE(Input::GetButtonDown("Jump"));
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    Step(1);
    EXPECT_TRUE(Input::GetKey(KeyCode::Space));
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Space)) << "each event is read once";

    InputSimulator::Key(KeyCode::Space, false);
    Step(1);
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Space));
}

}  // namespace
