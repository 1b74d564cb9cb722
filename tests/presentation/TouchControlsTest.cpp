/*
 * Checks that the on-screen controls appear when a finger touches the screen and give way again
 * when a key is pressed. A scripted touch and key press are played through the input system, and
 * the test looks at the panel between the two and after both. Visibility, tap blocking and the
 * player's input type have to change together.
 */
#include <gtest/gtest.h>

#include "HudFixture.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/input/InputScript.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/CanvasGroup.h"
#include "presentation/hud/TouchControls.h"
#include "vehicles/PlayerControl.h"

namespace {

TEST_F(HudTest, OnScreenControlsHideOnTheDesktopAndDriveTheCarOnceShown) {
    GameObject* player = GameObject::Create("Car");
    player->tag = "Player";
    auto* control = player->AddComponent<PlayerControl>();
    control->inputType = InputTypes::Desktop;
    GameObject* panel = GameObject::Create("MobileControls");
    auto* group = panel->AddComponent<CanvasGroup>();
    auto* touch = panel->AddComponent<TouchControls>();
    touch->group = group;
    Step(1);
    // The hidden start holds only where no touch screen is reported, so the test stops here on a
    // device that has one.
    ASSERT_FALSE(Input::touchSupported());
    EXPECT_FALSE(touch->shown);
    EXPECT_EQ(group->alpha, 0);
    EXPECT_FALSE(group->blocksRaycasts) << "hidden controls take no taps";
    EXPECT_EQ(control->inputType, InputTypes::Desktop);

    // A finger arrives, then the player goes back to the keyboard.
    const float now = Time::time;
    // Event times are absolute, so they are offset from the current clock: touch at +0.1 s,
    // release at +0.2 s, key at +0.5 s.
    std::string error;
    auto script = InputScript::Parse("{\"events\": [{\"t\": " + std::to_string(now + 0.1f) +
                                         ", \"touch\": {\"id\": 0, \"x\": 100, \"y\": 100, \"phase\": \"began\"}},"
                                         " {\"t\": " +
                                         std::to_string(now + 0.2f) +
                                         ", \"touch\": {\"id\": 0, \"x\": 100, \"y\": 100, \"phase\": \"ended\"}},"
                                         " {\"t\": " +
                                         std::to_string(now + 0.5f) + ", \"key\": \"UpArrow\", \"down\": true}]}",
                                     "touch.json", error);
    ASSERT_TRUE(script) << error;
    Input::PlayScript(*script);
    // Stops at +0.3 s, after the release and before the key, which shows that the controls stay up
    // once the finger has gone.
    RunSeconds(0.3f);
    EXPECT_TRUE(touch->shown);
    EXPECT_EQ(group->alpha, 1);
    EXPECT_TRUE(group->blocksRaycasts);
    EXPECT_EQ(control->inputType, InputTypes::Mobile) << "the on-screen buttons drive the car";
    // Now at +0.7 s, past the key press at +0.5 s.
    RunSeconds(0.4f);
    EXPECT_FALSE(touch->shown);
    EXPECT_EQ(control->inputType, InputTypes::Desktop);
}

}  // namespace
