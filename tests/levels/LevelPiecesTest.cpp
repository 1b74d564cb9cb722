/*
 * Checks small scene behaviours one at a time: a display turned by dragging, a garage that shows
 * one car, and triggers meant for the player. Each test builds an ordinary level, adds the piece
 * to an object of its own, and drives it by stepping frames or by calling its event methods
 * directly. The results are read from object flags, the angle, the sound source and the captured
 * log.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "levels/CarActive.h"
#include "levels/LevelFixture.h"
#include "levels/PlayerPassSound.h"
#include "levels/changeFocus.h"
#include "levels/rotate.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Mathf.h"
#include "platform/ui/PointerEventData.h"
#include "platform/ui/TouchField.h"

namespace {

class LevelPiecesTest : public LevelFixture {};

TEST_F(LevelPiecesTest, RotateTurnsTheDisplayOneDegreePerTenPixelsOfDrag) {
    Build({});
    GameObject* display = GameObject::Create("Display");
    auto* turn = display->AddComponent<rotate>();
    auto* field = GameObject::Create("TouchField")->AddComponent<TouchField>();
    turn->TouchField = field;
    Step(5);
    EXPECT_FLOAT_EQ(turn->CameraAngleY, 0) << "no drag, no turn";

    PointerEventData press;
    press.pointerId = 0;
    field->OnPointerDown(press);
    // 100 frames of 10 pixels make 1000 pixels, which at a tenth of a degree per pixel is 100
    // degrees. The step after each drag lets a frame use its delta before the next one comes.
    for (int frame = 0; frame < 100; ++frame) {
        PointerEventData drag;
        drag.pointerId = 0;
        drag.delta = {10, 0};
        field->OnDrag(drag);
        Step();
    }
    EXPECT_NEAR(turn->CameraAngleY, 100, 1e-3) << "it keeps growing past a full turn's worth of degrees";
    Step();
    EXPECT_NEAR(display->transform()->eulerAngles().y, Mathf::Repeat(100, 360), 1e-2)
        << "the angle reaches the object one frame later";
    field->OnPointerUp(press);
    Step(3);
    EXPECT_NEAR(turn->CameraAngleY, 100, 1e-3);
}

TEST_F(LevelPiecesTest, CarActiveShowsTheSelectedGarageCar) {
    // Index 5 lies beyond the three cars, so none is shown and a warning is logged.
    struct Case {
        int selected;
        std::vector<bool> shown;
    } cases[] = {{1, {false, true, false}}, {0, {true, false, false}}, {5, {false, false, false}}};
    for (const Case& c : cases) {
        SCOPED_TRACE("car " + std::to_string(c.selected));
        World::Get().Clear();
        Build({});
        profile->CharacterSelected = c.selected;
        std::vector<GameObject*> cars;
        GameObject* object = GameObject::Create("CarActive");
        // Filled while switched off, so that code run when the object is switched on finds the
        // full car list and the profile.
        object->SetActive(false);
        auto* active = object->AddComponent<CarActive>();
        for (int k = 0; k < 3; ++k) {
            cars.push_back(GameObject::Create("Garage" + std::to_string(k)));
            cars.back()->SetActive(false);
            active->Cars.push_back(cars.back());
        }
        active->Gdata = profile;
        object->SetActive(true);
        Step();
        std::vector<bool> shown;
        for (GameObject* car : cars) shown.push_back(car->activeSelf());
        EXPECT_EQ(shown, c.shown);
    }
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no car 5"));
}

TEST_F(LevelPiecesTest, PlayerOnlyTriggersReactToThePlayer) {
    Build({});
    GameObject* ai = Racer("AI", "AICars");
    GameObject* focus = GameObject::Create("Focus");
    auto* change = focus->AddComponent<changeFocus>();
    GameObject* bell = GameObject::Create("Bell");
    auto* sound = bell->AddComponent<AudioSource>();
    sound->clip = AudioClip::Create("Bell", std::vector<float>(4410, 0.1f), 1, 44100);
    auto* pass = bell->AddComponent<PlayerPassSound>();
    // The rival goes first: had it set off either piece, the focus object or the sound would show
    // it before the player arrives.
    change->OnTriggerEnter(BodyOf(ai));
    pass->OnTriggerEnter(BodyOf(ai));
    EXPECT_TRUE(focus->activeSelf());
    EXPECT_FALSE(log.Contains(LogLevel::Info, "PlayerPassSound"));
    EXPECT_FALSE(sound->isPlaying());
    change->OnTriggerEnter(BodyOf(player));
    pass->OnTriggerEnter(BodyOf(player));
    EXPECT_FALSE(focus->activeSelf());
    EXPECT_TRUE(log.Contains(LogLevel::Info, "PlayerPassSound: the player passed Bell"));
    EXPECT_TRUE(sound->isPlaying());
}

}  // namespace
