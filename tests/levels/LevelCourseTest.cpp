#include <gtest/gtest.h>

#include "levels/LevelCourse.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Transform.h"
#include "race/WaypointCircuit.h"
#include "shell/GameManager.h"
#include "shell/GamePlayHandler.h"
#include "support/EngineTest.h"
#include "vehicles/OpponentControl.h"
#include "vehicles/PlayerControl.h"

// The race AI driving the player's car round a level of the shipped "GamePlay" scene, which has no race
// controller: the level's course gives it its route and puts it back on the road.
namespace {

class LevelCourseTest : public EngineTest {
protected:
    static constexpr float kFrame = 1.0f / 50.0f;

    // The player's car of sprint level 0 under the race AI, one frame in.
    GameObject* Start() {
        Time::Reset();
        Random::InitState(1);
        if (!SceneManager::LoadSceneNow("GamePlay")) return nullptr;
        GameManager::Instance->GMode = 0;
        GameManager::Instance->LevelSelected = 0;
        GameObject* car = GamePlayHandler::Instance->SelectedPlayer();
        course = LevelCourse::DriveWithAI(car, AiDifficulty::Hard);
        ai = car->GetComponent<OpponentControl>();
        Step(1, kFrame);
        return car;
    }

    LevelCourse* course = nullptr;
    OpponentControl* ai = nullptr;
};

TEST_F(LevelCourseTest, TheRaceAIFollowsTheLevelsTrackFromWhereTheCarStands) {
    GameObject* car = Start();
    ASSERT_NE(course, nullptr);
    ASSERT_NE(ai, nullptr);
    EXPECT_TRUE(ai->enabled());
    EXPECT_EQ(ai->course.get(), course);
    EXPECT_FALSE(car->GetComponent<PlayerControl>()->enabled()) << "the player's input lets go";
    ASSERT_TRUE(course->circuit);
    EXPECT_TRUE(course->circuit->gameObject()->activeInHierarchy()) << "the route of the level's own track";
    EXPECT_TRUE(course->Started());
    // The start point lies well along the route: the course starts from the car, not from the route's start.
    EXPECT_GT(course->ProgressDistance(), 100);
    EXPECT_LT(Vector3::Distance(course->ProgressPoint().position, car->transform()->position()), 10);

    const float start = course->ProgressDistance();
    for (int frame = 0; frame < 50 * 10; ++frame) Step(1, kFrame);
    Transform* target = course->Target();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(ai->target.get(), target) << "the driver steers at the course's point";
    const Vector3 ahead = target->position() - car->transform()->position();
    EXPECT_GT(Vector3::Dot(ahead, car->transform()->forward()), 10) << "the point to steer at lies ahead";
    EXPECT_GT(course->ProgressDistance() - start, 100) << "ten seconds of driving get the car along the route";
    EXPECT_EQ(course->respawns, 0);
}

TEST_F(LevelCourseTest, ACarKeptOffTheRoadIsPutBackOnItByTheStuckCheck) {
    GameObject* car = Start();
    ASSERT_NE(course, nullptr);
    for (int frame = 0; frame < 50 * 3; ++frame) Step(1, kFrame);
    Transform* self = car->transform();
    const Vector3 off = self->position() + self->right() * 60 + Vector3(0, 2, 0);
    auto* body = car->GetComponent<Rigidbody>();
    // Held far off the road, as after a crash over the barrier, until the driver gives up on it.
    float held = 0;
    while (course->respawns == 0 && held < 15) {
        self->SetPosition(off);
        body->SetVelocity(Vector3::zero);
        Step(1, kFrame);
        held += kFrame;
    }
    EXPECT_EQ(course->respawns, 1);
    EXPECT_NEAR(held, ai->respawnTime, 0.5f) << "as long as a lost racer waits in a race";
    const RoutePoint at = course->circuit->GetRoutePoint(course->ProgressDistance());
    EXPECT_LT(Vector3::Distance(self->position(), at.position), 1.0f) << "back on the route where it had got to";
    EXPECT_GT(Vector3::Dot(self->forward(), at.direction), 0.99f) << "facing along it";
    EXPECT_LT(body->velocity().magnitude(), 0.5f);
}

}  // namespace
