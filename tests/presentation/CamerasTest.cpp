/*
 * Drives the race cameras through simulated frames and checks where they end up, which one is
 * enabled and which one carries the audio listener. Fixtures build a bare car, camera or manager
 * in code; the last two tests load a shipped scene and check the same parts wired together there.
 * A test sets fields or calls a switch, steps frames so that eased values can settle, then
 * compares positions, headings or viewport points. Managers are built inactive and activated once
 * their cameras are assigned, because the camera list is fixed when they wake.
 */
#include <gtest/gtest.h>

#include "platform/audio/AudioListener.h"
#include "platform/core/Mathf.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Button.h"
#include "presentation/cameras/CameraManager.h"
#include "presentation/cameras/ChildCameraPosition.h"
#include "presentation/cameras/CinematicCamera.h"
#include "presentation/cameras/MinimapFollowTarget.h"
#include "presentation/cameras/OrbitAroundCamera.h"
#include "presentation/cameras/PlayerCamera.h"
#include "replay/ReplayManager.h"
#include "support/EngineTest.h"

namespace {

// The heading, seen from above, from `from` to `to`, degrees (0 along +z, 90 along +x).
float HeadingTo(const Vector3& from, const Vector3& to) {
    // Passing x before z turns the usual mathematical angle into a yaw that matches the car's
    // Euler y. The result lies within -180 to 180 and ignores height, so checks near the seam go
    // through DeltaAngle.
    return Mathf::Atan2(to.x - from.x, to.z - from.z) * Mathf::Rad2Deg;
}

// A car tagged "Player" and a separate object with a camera and the chase script. The fixture
// assigns no target to the script; the tag is what marks the car as the one to follow.
class PlayerCameraTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        car = GameObject::Create("Car");
        car->tag = "Player";
        body = car->AddComponent<Rigidbody>();
        // The tests run for many seconds with nothing under the car. With gravity on it would
        // fall, and both the height checks and the velocity checks would drift.
        body->useGravity = false;
        GameObject* eye = GameObject::Create("Player Camera");
        eye->AddComponent<Camera>();
        chase = eye->AddComponent<PlayerCamera>();
    }

    // A camera spot on the car, `mode` as marked.
    Transform* AddSpot(const std::string& name, Vector3 local, CameraMode mode) {
        // The local position is set after parenting, so it is read in the car's axes: {0, 1.1,
        // 1.2} stays above and ahead of the car's origin whichever way the car faces.
        GameObject* spot = GameObject::Create(name);
        spot->transform()->SetParent(car->transform(), false);
        spot->transform()->SetLocalPosition(local);
        spot->AddComponent<ChildCameraPosition>()->mode = mode;
        return spot->transform();
    }

    // Read afresh on each call, so a value taken before a step must be stored by the test if it is
    // needed afterwards.
    Vector3 eye() const { return chase->transform()->position(); }

    GameObject* car = nullptr;
    Rigidbody* body = nullptr;
    PlayerCamera* chase = nullptr;
};

TEST_F(PlayerCameraTest, ChaseSettlesBehindAndAboveTheCarAndDrawsBackWithSpeed) {
    car->transform()->SetPositionAndRotation({10, 2, 30}, Quaternion::Euler(0, 90, 0));
    // The chase position is eased, so the checks below hold only once it has had time to settle.
    RunSeconds(6);
    EXPECT_NEAR(HeadingTo(eye(), car->transform()->position()), 90, 0.5f) << "straight behind a car heading +x";
    EXPECT_NEAR(eye().y, 2 + chase->height, 0.02f);
    // With the car heading along +x the whole horizontal gap lies on x, so the plain difference is
    // the following distance.
    EXPECT_NEAR(car->transform()->position().x - eye().x, chase->distance, 0.02f);
    // It looks at the point lookAtHeight above the car.
    Vector3 aim = car->transform()->position() + Vector3(0, chase->lookAtHeight, 0);
    // A point on the camera's line of sight lands at (0.5, 0.5) in the viewport, so this checks
    // the aim without comparing rotations.
    Vector3 seen = chase->GetComponent<Camera>()->WorldToViewportPoint(aim);
    EXPECT_NEAR(seen.x, 0.5f, 1e-3f);
    EXPECT_NEAR(seen.y, 0.5f, 1e-3f);

    // At 40 m/s along its heading the distance grows by 40 x distanceMultiplier.
    body->SetVelocity({40, 0, 0});
    // The car covers about 160 m in these four seconds. The camera has to keep up with it while
    // the gap itself widens.
    RunSeconds(4);
    Vector3 flat = car->transform()->position() - eye();
    // Only the horizontal gap scales with speed; the camera's height left in would lengthen the
    // measured distance.
    flat.y = 0;
    EXPECT_NEAR(flat.magnitude(), chase->distance + 40 * chase->distanceMultiplier, 0.3f);
    // The world velocity is along +x, but the car is yawed 90 degrees, so in its own axes the same
    // motion is 40 along z and 0 along x.
    EXPECT_NEAR(chase->velocityDir.z, 40, 1e-3f) << "the velocity in the car's own axes";
    EXPECT_NEAR(chase->velocityDir.x, 0, 1e-3f);

    // Without speed scaling the distance goes back to the plain one.
    chase->distanceBasedOnVelocity = false;
    // The car still moves at 40 m/s here, so the shorter distance comes from the switch and not
    // from the car slowing down.
    RunSeconds(4);
    flat = car->transform()->position() - eye();
    flat.y = 0;
    EXPECT_NEAR(flat.magnitude(), chase->distance, 0.3f);
}

TEST_F(PlayerCameraTest, ChaseSwingsRoundAlongTheShorterArcAndAFactorAboveOneSnaps) {
    car->transform()->SetEulerAngles({0, 170, 0});
    RunSeconds(6);
    car->transform()->SetEulerAngles({0, -170, 0});  // 20 degrees on, across the +-180 seam
    Step(1);
    float heading = HeadingTo(eye(), car->transform()->position());
    // Measured as a signed turn from the old heading: 172 gives 2 and -179 gives 11, while a
    // camera going the long way round would give a negative value.
    float moved = Mathf::DeltaAngle(170, heading);
    EXPECT_GT(moved, 0) << "turns the short way, through 180";
    EXPECT_LT(moved, 5) << "and eases rather than jumps";

    // A frame long enough that rotationDamping x dt exceeds 1 lands on the wanted angle at once.
    car->transform()->SetEulerAngles({0, 45, 0});
    chase->rotationDamping = 4;
    // Here 4 x 0.3 = 1.2. A blend that used this factor unlimited would pass 45 by a fifth of the
    // remaining arc, far outside the half degree allowed.
    Step(1, 0.3f);
    EXPECT_NEAR(Mathf::DeltaAngle(HeadingTo(eye(), car->transform()->position()), 45), 0, 0.5f);
}

TEST_F(PlayerCameraTest, LookRequestsTurnTheChaseViewAndReleaseBringsItBack) {
    struct Case {
        const char* name;
        bool left, right, back;
        float cameraSide;  // heading from the car to the settled camera, car heading 0
    };
    // The last row sets every request at once and expects the same side as looking back alone, so
    // looking back takes precedence over both sides.
    const Case cases[] = {
        {"look left", true, false, false, 90},  // looks to the car's left: sits on its right
        {"look right", false, true, false, -90},
        {"look back", false, false, true, 0},  // in front of the car, looking behind it
        {"both sides and back", true, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the requests and letting the view settle starts each case from behind the car,
        // so a case cannot pass on the position left by the one before.
        chase->lookLeft = chase->lookRight = chase->lookBack = false;
        RunSeconds(5);
        chase->lookLeft = c.left;
        chase->lookRight = c.right;
        chase->lookBack = c.back;
        RunSeconds(8);
        // Taken from the car to the camera, the reverse of the other tests: the normal chase view
        // would read 180 here, and 0 means the camera is in front.
        float side = HeadingTo(car->transform()->position(), eye());
        EXPECT_NEAR(Mathf::DeltaAngle(side, c.cameraSide), 0, 1.0f);
    }
    chase->lookLeft = chase->lookRight = chase->lookBack = false;
    RunSeconds(8);
    // Measured from the camera to the car again, so 0 means straight behind a car whose yaw is 0.
    EXPECT_NEAR(Mathf::DeltaAngle(HeadingTo(eye(), car->transform()->position()), 0), 0, 1.0f) << "behind again";
}

// Walks index through -1, 0, 1 and back to -1. The value -1 stands for the chase view, and 0
// upward picks a spot from fixedCamPosition.
TEST_F(PlayerCameraTest, SwitchingStepsChaseFixedFirstPersonChase) {
    Transform* bonnet = AddSpot("Bonnet", {0, 1.1f, 1.2f}, CameraMode::Fixed);
    Transform* driver = AddSpot("Driver", {-0.35f, 1.2f, -0.1f}, CameraMode::FirstPerson);
    car->transform()->SetPositionAndRotation({5, 0, 5}, Quaternion::Euler(0, 30, 0));
    Step(2);
    ASSERT_EQ(chase->fixedCamPosition.size(), 2u);
    EXPECT_EQ(chase->index, -1);
    EXPECT_EQ(chase->GetComponent<Camera>()->depth, -1);

    chase->SwitchCameras();
    Step(1);
    EXPECT_EQ(chase->cameraMode, CameraMode::Fixed);
    // Compared exactly after a single frame: at a spot the camera takes over the pose without the
    // easing of the chase view.
    EXPECT_EQ(eye(), bonnet->position());
    EXPECT_EQ(chase->transform()->rotation(), bonnet->rotation());

    chase->SwitchCameras();
    Step(1);
    EXPECT_EQ(chase->cameraMode, CameraMode::FirstPerson);
    EXPECT_EQ(eye(), driver->position());

    chase->SwitchCameras();
    // No frame is stepped after this last switch, so mode, index and angle have to be set within
    // SwitchCameras itself.
    EXPECT_EQ(chase->cameraMode, CameraMode::Chase);
    EXPECT_EQ(chase->index, -1);
    // Starting from the car's yaw of 30 puts the chase view behind the car at once; an angle left
    // from earlier would make it swing round.
    EXPECT_NEAR(chase->currentRotationAngle, 30, 1e-3f) << "takes the car's heading again";
}

TEST_F(PlayerCameraTest, WithoutSpotsSwitchingKeepsChaseAndInAReplayHandsOverToTheCinematicCamera) {
    GameObject* cinematicObject = GameObject::Create("Cinematic");
    Camera* cinematic = cinematicObject->AddComponent<Camera>();
    // Off from the start, so that finding it enabled later proves the handover.
    cinematic->SetEnabled(false);
    GameObject* managerObject = GameObject::Create("Cameras");
    // Kept inactive until both cameras are assigned, since the manager lists its cameras on
    // waking.
    managerObject->SetActive(false);
    auto* manager = managerObject->AddComponent<CameraManager>();
    manager->playerCamera = chase->GetComponent<Camera>();
    manager->cinematicCamera = cinematic;
    managerObject->SetActive(true);
    Step(2);

    chase->SwitchCameras();
    EXPECT_EQ(chase->cameraMode, CameraMode::Chase);
    EXPECT_EQ(chase->index, -1);
    EXPECT_FALSE(cinematic->enabled()) << "no replay playing";

    // The replay manager is created only now, so the switch above ran without one and the same
    // call takes the other branch below.
    auto* replay = GameObject::Create("Replay")->AddComponent<ReplayManager>();
    replay->replayState = ReplayState::Playing;
    chase->SwitchCameras();
    // The handover happens inside the call; no frame runs between the switch and these checks.
    EXPECT_TRUE(cinematic->enabled());
    EXPECT_FALSE(chase->GetComponent<Camera>()->enabled());

    // The replay button from the cinematic camera goes back to the chase.
    manager->SwicthBetweenReplayCameras();
    EXPECT_TRUE(chase->GetComponent<Camera>()->enabled());
    EXPECT_FALSE(cinematic->enabled());
}

// Covers the whole life of the first-person look: the limits, the one-second hold after release,
// the return to centre, and the hold without end when autoSnapRotation is off.
TEST_F(PlayerCameraTest, FirstPersonYawStopsAtItsLimitAndSnapsBackAfterASecond) {
    AddSpot("Driver", {0, 1.2f, 0}, CameraMode::FirstPerson);
    Step(1);
    // The driver spot is the only one, so a single switch moves index from -1 to 0 and enters
    // first person.
    chase->SwitchCameras();
    chase->orbitX = 1;
    RunSeconds(3);
    EXPECT_FLOAT_EQ(chase->x, 60);
    chase->orbitY = 1;
    RunSeconds(1);
    // Positive orbitY lowers y, so holding it at 1 runs the pitch down to -20.
    EXPECT_FLOAT_EQ(chase->y, -20) << "pitch held at its lower limit";

    chase->orbitX = chase->orbitY = 0;
    RunSeconds(0.9f);
    EXPECT_FLOAT_EQ(chase->x, 60) << "still held for the first second";
    // This makes 1.4 s since release: the hold has ended and about 0.4 s of easing must have
    // brought the yaw below 55, though not yet to 0.
    RunSeconds(0.5f);
    EXPECT_LT(chase->x, 55);
    RunSeconds(5);
    EXPECT_NEAR(chase->x, 0, 0.5f);
    EXPECT_NEAR(chase->y, 0, 0.5f);

    chase->autoSnapRotation = false;
    chase->orbitX = -1;
    RunSeconds(0.2f);
    chase->orbitX = 0;
    // Read after the input is released but before another frame runs, so any later change would
    // come from the snap-back.
    float held = chase->x;
    RunSeconds(3);
    EXPECT_FLOAT_EQ(chase->x, held) << "no snapping back when switched off";
}

// Builds managers over bare cameras. A null camera may be passed for one the scene does not have.
class CameraManagerTest : public EngineTest {
protected:
    Camera* MakeCamera(const std::string& name) {
        GameObject* object = GameObject::Create(name);
        return object->AddComponent<Camera>();
    }
    CameraManager* MakeManager(Camera* grid, Camera* player, Camera* cinematic) {
        GameObject* object = GameObject::Create("CameraManager");
        // The camera list is built on waking. Assigning the cameras to an active manager would
        // leave them out of it.
        object->SetActive(false);
        auto* manager = object->AddComponent<CameraManager>();
        manager->startingGridCamera = grid;
        manager->playerCamera = player;
        manager->cinematicCamera = cinematic;
        object->SetActive(true);
        return manager;
    }
};

TEST_F(CameraManagerTest, OneListenerFollowsTheEnabledCamera) {
    Camera* grid = MakeCamera("Grid");
    Camera* player = MakeCamera("Player");
    Camera* cinematic = MakeCamera("Cinematic");
    // Two listeners exist beforehand, so the single one found later shows that the manager removed
    // both and made its own.
    player->gameObject()->AddComponent<AudioListener>();
    grid->gameObject()->AddComponent<AudioListener>();
    CameraManager* manager = MakeManager(grid, player, player);  // a camera named twice is listed once
    // Assigned after waking, hence too late for the list, which keeps the two entries checked
    // below.
    manager->cinematicCamera = cinematic;
    Step(1);
    ASSERT_EQ(manager->cameraList.size(), 2u);
    EXPECT_EQ(manager->cameraList[0].get(), grid);
    EXPECT_EQ(manager->cameraList[1].get(), player);
    auto listeners = Object::FindObjectsOfType<AudioListener>(true);
    ASSERT_EQ(listeners.size(), 1u);
    EXPECT_EQ(listeners[0]->gameObject()->name, "AudioListener");

    manager->ActivatePlayerCamera();
    EXPECT_TRUE(player->enabled());
    EXPECT_FALSE(grid->enabled());
    Transform* ears = manager->audioListener->transform();
    EXPECT_EQ(ears->parent(), player->transform());
    // A zero local pose puts the listener exactly at the camera, whatever pose it had before it
    // was reparented.
    EXPECT_EQ(ears->localPosition(), Vector3::zero);
    EXPECT_EQ(ears->localRotation(), Quaternion::identity);
    player->transform()->SetPosition({4, 5, 6});
    // No frame is stepped after the move: the listener follows through parenting, not through an
    // update.
    EXPECT_EQ(ears->position(), Vector3(4, 5, 6)) << "travels with the camera";

    manager->ActivateStartingGridCamera();
    EXPECT_TRUE(grid->enabled());
    EXPECT_FALSE(player->enabled());
    EXPECT_EQ(ears->parent(), grid->transform());
    // The cinematic camera was not in the list when the manager woke, so it is not switched.
    EXPECT_TRUE(cinematic->enabled());
}

TEST_F(CameraManagerTest, ActivatingAMissingCameraChangesNothing) {
    Camera* player = MakeCamera("Player");
    CameraManager* manager = MakeManager(nullptr, player, nullptr);
    // Activating the one existing camera first gives a known state, which the two calls for null
    // cameras must leave as it is.
    manager->ActivatePlayerCamera();
    manager->ActivateCinematicCamera();
    manager->ActivateStartingGridCamera();
    EXPECT_TRUE(player->enabled());
    EXPECT_EQ(manager->audioListener->transform()->parent(), player->transform());
}

TEST_F(EngineTest, CinematicCameraPicksTheNearestSpotAndZoomsWithDistance) {
    GameObject* car = GameObject::Create("Car");
    car->tag = "Player";
    GameObject* spots = GameObject::Create("Spots");
    // The second and third places are equal on purpose, to settle which spot wins a tie.
    const Vector3 places[] = {{0, 5, 0}, {100, 5, 0}, {100, 5, 0}, {0, 5, 200}};
    std::vector<Transform*> made;
    for (const Vector3& place : places) {
        GameObject* spot = GameObject::Create("Spot");
        spot->transform()->SetParent(spots->transform(), false);
        spot->transform()->SetPosition(place);
        made.push_back(spot->transform());
    }
    // A spot below a spot counts too.
    GameObject* nested = GameObject::Create("Nested");
    nested->transform()->SetParent(made[3], false);
    // Set in world space, so the nested spot lies at z = 400 although its parent stands at z =
    // 200.
    nested->transform()->SetPosition({0, 5, 400});

    GameObject* eye = GameObject::Create("Cinematic");
    eye->SetActive(false);
    Camera* camera = eye->AddComponent<Camera>();
    auto* cinematic = eye->AddComponent<CinematicCamera>();
    cinematic->CameraPositionsParent = spots->transform();
    eye->SetActive(true);
    Step(1);
    // Four spots and the nested one; the parent object that holds them is not counted.
    ASSERT_EQ(cinematic->cameraPositions.size(), 5u);

    struct Case {
        Vector3 car;
        Transform* expected;
    };
    // For the first car position the nearest spot is about 11 m away and the next about 90 m. For
    // the last, the nested spot is about 11 m away and its parent about 190 m.
    const Case cases[] = {{{10, 0, 0}, made[0]},
                          {{80, 0, 0}, made[1]},  // two spots in one place: the first listed stays
                          {{0, 0, 150}, made[3]},
                          {{0, 0, 390}, nested->transform()}};
    for (const Case& c : cases) {
        car->transform()->SetPosition(c.car);
        Step(1);
        EXPECT_EQ(cinematic->closestPosition.get(), c.expected);
        // The camera jumps to the chosen spot within the frame; only the field of view is eased.
        EXPECT_EQ(eye->transform()->position(), c.expected->position());
        Vector3 seen = camera->WorldToViewportPoint(c.car);
        EXPECT_NEAR(seen.x, 0.5f, 1e-3f);
        EXPECT_NEAR(seen.y, 0.5f, 1e-3f);
    }

    // These values agree with 60 - 900 / distance, held at 30 from below: 60 m gives 60 - 15 = 45,
    // 3000 m gives 59.7, and 10 m would give -30 and stops at 30.
    EXPECT_FLOAT_EQ(CinematicCamera::WantedFieldOfView(10), 30);
    EXPECT_FLOAT_EQ(CinematicCamera::WantedFieldOfView(30), 30);
    EXPECT_FLOAT_EQ(CinematicCamera::WantedFieldOfView(60), 45);
    EXPECT_NEAR(CinematicCamera::WantedFieldOfView(3000), 59.7f, 1e-3f);
    // The field of view eases toward the wanted one at the rate of real time.
    car->transform()->SetPosition({0, 5, 60});  // 60 m from the first spot
    camera->fieldOfView = 60;
    // One frame of 0.1 s covers a tenth of the way from 60 to 45, giving 58.5.
    Step(1, 0.1f);
    EXPECT_NEAR(camera->fieldOfView, 60 + (45 - 60) * 0.1f, 0.05f);
}

TEST_F(EngineTest, OrbitAndMinimapCamerasFollowThePlayer) {
    GameObject* car = GameObject::Create("Car");
    car->tag = "Player";
    car->transform()->SetPositionAndRotation({20, 3, -10}, Quaternion::Euler(0, 75, 0));

    auto* orbit = GameObject::Create("Orbit")->AddComponent<OrbitAroundCamera>();
    auto* minimap = GameObject::Create("Minimap")->AddComponent<MinimapFollowTarget>();
    minimap->transform()->SetEulerAngles({90, 0, 0});
    minimap->followPosition = true;
    // Half a second in a single frame: orbit->x reaches 2.5, which is 5 per second counted from
    // zero.
    Step(1, 0.5f);
    Vector3 offset = orbit->transform()->position() - car->transform()->position();
    EXPECT_NEAR(offset.y, orbit->height, 1e-3f);
    EXPECT_NEAR(Vector3(offset.x, 0, offset.z).magnitude(), orbit->distance, 1e-3f);
    EXPECT_FLOAT_EQ(orbit->x, 2.5f);
    // Takes x and z from the car but stays at height 100; the car's own height of 3 is not added.
    EXPECT_EQ(minimap->transform()->position(), Vector3(20, 100, -10));
    EXPECT_NEAR(minimap->transform()->eulerAngles().y, 0, 1e-3f) << "keeps north up";

    minimap->followRotation = true;
    Step(1);
    // At a pitch of 90 yaw and roll turn about the same axis, so this check relies on eulerAngles
    // reporting the turn in y.
    EXPECT_NEAR(minimap->transform()->eulerAngles().y, 75, 1e-2f);
    EXPECT_NEAR(minimap->transform()->eulerAngles().x, 90, 1e-2f) << "still looking straight down";
}

// Checks the scene's own wiring: the listener, the chase target and its spots, the trackside spots
// and the grid camera.
TEST_F(EngineTest, TheShippedRaceSceneHasOneListenerOnThePlayerCamera) {
    ASSERT_TRUE(SceneManager::LoadSceneNow("GamePlay2"));
    RunSeconds(3.5f);  // past the opening cut-scene, when the race cameras and the music take over
    CameraManager* manager = CameraManager::instance;
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(manager->playerCamera.get(), nullptr);
    ASSERT_NE(manager->cinematicCamera.get(), nullptr);
    EXPECT_EQ(Object::FindObjectsOfType<AudioListener>(true).size(), 1u);
    // Checked before any Activate call, so the manager must have placed the listener by itself;
    // the repeat below shows that activating the same camera keeps it there.
    EXPECT_EQ(manager->audioListener->transform()->parent(), manager->playerCamera->transform())
        << "heard from the race camera that is on from the start";
    manager->ActivatePlayerCamera();
    EXPECT_EQ(manager->audioListener->transform()->parent(), manager->playerCamera->transform());
    auto* chase = manager->playerCamera->GetComponent<PlayerCamera>();
    ASSERT_NE(chase, nullptr);
    ASSERT_TRUE(chase->target);
    EXPECT_TRUE(chase->target->gameObject()->CompareTag("Player"));
    EXPECT_GE(chase->fixedCamPosition.size(), 2u) << "the garage car has its bonnet and driver views";
    Vector3 flat = chase->target->position() - chase->transform()->position();
    flat.y = 0;
    EXPECT_LT(flat.magnitude(), 15) << "the chase camera is with the car";

    // The active track's trackside spots are the cinematic camera's.
    auto* cinematic = manager->cinematicCamera->GetComponent<CinematicCamera>();
    ASSERT_NE(cinematic, nullptr);
    EXPECT_GE(cinematic->cameraPositions.size(), 5u);
    ASSERT_TRUE(cinematic->CameraPositionsParent);
    EXPECT_TRUE(cinematic->CameraPositionsParent->gameObject()->activeInHierarchy());
    ASSERT_NE(manager->startingGridCamera.get(), nullptr);
    // Grid, player and cinematic cameras, each a separate one, as a camera named twice would be
    // listed once.
    EXPECT_EQ(manager->cameraList.size(), 3u);
    manager->ActivateStartingGridCamera();
    RunSeconds(0.5f);
    EXPECT_TRUE(manager->startingGridCamera->enabled());
    EXPECT_FALSE(manager->playerCamera->enabled());
    Vector3 seen = manager->startingGridCamera->WorldToViewportPoint(chase->target->position());
    EXPECT_NEAR(seen.x, 0.5f, 0.01f) << "the grid camera circles the player's car";
    // A point behind the camera can project to the same x, so a positive depth is needed to show
    // that the car is really in view.
    EXPECT_GT(seen.z, 0);
}

// The replay screen's camera button on the shipped race: cinematic, then the chase camera, then the car's own
// camera spots in turn.
TEST_F(EngineTest, TheShippedReplayCameraButtonStepsFromTheCinematicViewToThePlayersCameras) {
    ASSERT_TRUE(SceneManager::LoadSceneNow("GamePlay2"));
    RunSeconds(3.5f);  // past the opening cut-scene
    CameraManager* manager = CameraManager::instance;
    ASSERT_NE(manager, nullptr);
    GameObject* canvas = GameObject::Find("Canvas");
    ASSERT_NE(canvas, nullptr);
    // The path is resolved below Canvas. The test invokes onClick directly and does not have to
    // open the replay panel first.
    Transform* found = canvas->transform()->Find("ReplayPanel/ReplayCamera");
    ASSERT_NE(found, nullptr) << "the replay panel has a camera button";
    GameObject* button = found->gameObject();
    ASSERT_NE(button->GetComponent<Button>(), nullptr);
    auto* chase = manager->playerCamera->GetComponent<PlayerCamera>();
    ASSERT_NE(chase, nullptr);

    manager->ActivateCinematicCamera();
    button->GetComponent<Button>()->onClick.Invoke();
    EXPECT_TRUE(manager->playerCamera->enabled());
    EXPECT_FALSE(manager->cinematicCamera->enabled());
    // Read after the first press, which only returns from the cinematic to the player camera. The
    // second press is the one that steps the index; past the last spot it would return to -1
    // instead of rising by 1.
    const int index = chase->index;
    button->GetComponent<Button>()->onClick.Invoke();
    EXPECT_EQ(chase->index, index + 1) << "the next press steps through the car's camera spots";
    EXPECT_TRUE(manager->playerCamera->enabled());
}

}  // namespace
