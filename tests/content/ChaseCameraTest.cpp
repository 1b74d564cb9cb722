#include <gtest/gtest.h>

#include "content/ChaseCamera.h"
#include "platform/core/Mathf.h"
#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "support/EngineTest.h"

namespace {

class ChaseCameraTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        car = GameObject::Create("Car");
        car->tag = "Player";
        GameObject* eye = GameObject::Create("Main Camera");
        camera = eye->AddComponent<Camera>();
        camera->fieldOfView = 60;
        chase = eye->AddComponent<ChaseCamera>();
    }

    // Drives the car `speed` m/s along its heading for `seconds`, turning at `turnRate` degrees per second.
    void Drive(float speed, float turnRate, float seconds) {
        const float dt = 1.0f / 60.0f;
        for (float t = 0; t < seconds; t += dt) {
            Transform* body = car->transform();
            body->SetEulerAngles(body->eulerAngles() + Vector3(0, turnRate * dt, 0));
            body->SetPosition(body->position() + body->forward() * (speed * dt));
            Step(1, dt);
        }
    }

    GameObject* car = nullptr;
    Camera* camera = nullptr;
    ChaseCamera* chase = nullptr;
};

TEST_F(ChaseCameraTest, TheCarSitsLowInTheMiddleWithTheRoadAheadAboveIt) {
    car->transform()->SetPosition({10, 2, 30});
    car->transform()->SetEulerAngles({0, 90, 0});
    Step(1);
    Vector3 eye = camera->transform()->position();
    EXPECT_NEAR(eye.x, 10 - chase->distance, 1e-3f) << "straight behind a car heading along +x";
    EXPECT_NEAR(eye.y, 2 + chase->height, 1e-3f);
    EXPECT_NEAR(eye.z, 30, 1e-3f);

    Vector3 onScreen = camera->WorldToViewportPoint(car->transform()->position() + Vector3(0, 0.6f, 0));
    EXPECT_NEAR(onScreen.x, 0.5f, 1e-3f);
    EXPECT_GT(onScreen.y, 0.2f) << "not at the bottom edge";
    EXPECT_LT(onScreen.y, 0.4f) << "below the middle, leaving the upper half to the road";
    // The road 40 m ahead is in view, above the car and below the top.
    Vector3 road = camera->WorldToViewportPoint(car->transform()->position() + Vector3(40, 0, 0));
    EXPECT_GT(road.y, onScreen.y + 0.1f);
    EXPECT_LT(road.y, 0.6f);
}

TEST_F(ChaseCameraTest, KeepsItsDistanceAtSpeedAndSwingsRoundSmoothly) {
    Step(1);
    // Flat out along +z: the car stays at the same spot on the screen.
    Vector3 before = camera->WorldToViewportPoint(car->transform()->position());
    Drive(70, 0, 2);
    Vector3 after = camera->WorldToViewportPoint(car->transform()->position());
    EXPECT_NEAR(after.x, before.x, 1e-3f);
    EXPECT_NEAR(after.y, before.y, 1e-3f);
    EXPECT_NEAR(car->transform()->position().z - camera->transform()->position().z, chase->distance, 1e-2f);

    // A sudden quarter turn: the camera follows over a few tenths of a second, not at once.
    car->transform()->SetEulerAngles({0, 90, 0});
    Step(1);
    Vector3 offset = camera->transform()->position() - car->transform()->position();
    float behind = Mathf::Atan2(-offset.x, -offset.z) * Mathf::Rad2Deg;
    EXPECT_GT(behind, 1);
    EXPECT_LT(behind, 20) << "one frame swings it a little";
    Step(90);
    offset = camera->transform()->position() - car->transform()->position();
    EXPECT_NEAR(Mathf::Atan2(-offset.x, -offset.z) * Mathf::Rad2Deg, 90, 0.5f) << "and after a second and a half it is behind";

    // Over a crest the camera eases after the car's height instead of jumping with it.
    float eyeBefore = camera->transform()->position().y;
    car->transform()->SetPosition(car->transform()->position() + Vector3(0, 3, 0));
    Step(1);
    float rise = camera->transform()->position().y - eyeBefore;
    EXPECT_GT(rise, 0.05f);
    EXPECT_LT(rise, 1.0f);
}

}  // namespace
