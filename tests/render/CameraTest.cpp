/*
 * Checks the camera's mathematics without drawing anything: projection and view matrices,
 * conversion between world and screen, pixel rectangles, oblique clipping, and the choice of the
 * main camera. Each test makes its cameras, sets the fields that matter and compares the computed
 * values with numbers that can be worked out by hand. World space has +z ahead, while view space
 * looks down -z, so signs change between the two. The screen size is shared static state, so tests
 * that depend on it set it first.
 */
#include <gtest/gtest.h>

#include "core/MathAsserts.h"
#include "platform/render/Camera.h"
#include "platform/system/Screen.h"
#include "render/RenderFixtures.h"

using render_test::MakeCamera;

class CameraTest : public EngineTest {};

TEST_F(CameraTest, ProjectionFollowsFieldOfViewAspectAndClipPlanes) {
    Screen::width = 800;
    Screen::height = 400;
    Camera* camera = MakeCamera(Vector3::zero);
    camera->fieldOfView = 90;
    camera->nearClipPlane = 1;
    camera->farClipPlane = 101;
    Matrix4x4 p = camera->projectionMatrix();
    EXPECT_NEAR(camera->aspect(), 2.0f, 1e-6f);
    EXPECT_NEAR(p(1, 1), 1.0f, 1e-5f);  // cot(45 degrees)
    // The aspect is 800 / 400 = 2, so x is scaled by half as much as y: 1 / 2 = 0.5.
    EXPECT_NEAR(p(0, 0), 0.5f, 1e-5f);
    // View space looks down -z: the near plane lands on NDC -1, the far plane on +1.
    EXPECT_NEAR(p.MultiplyPoint({0, 0, -1}).z, -1.0f, 1e-5f);
    EXPECT_NEAR(p.MultiplyPoint({0, 0, -101}).z, 1.0f, 1e-4f);

    camera->orthographic = true;
    // The size is half the view's height. At an aspect of 2 the half width is 10, so the point
    // (10, 5) lands on the corner (1, 1) whatever its depth.
    camera->orthographicSize = 5;
    Vector3 corner = camera->projectionMatrix().MultiplyPoint({10, 5, -50});
    EXPECT_TRUE(Near(Vector3(corner.x, corner.y, 0), Vector3(1, 1, 0)));
}

TEST_F(CameraTest, WorldToCameraIsTheOpenGlViewOfTheTransform) {
    Camera* camera = MakeCamera({1, 2, 3}, {0, 90, 0});
    camera->transform()->SetLocalScale({3, 3, 3});  // scale never stretches the view
    Matrix4x4 view = camera->worldToCameraMatrix();
    EXPECT_TRUE(Near(view.MultiplyPoint3x4({1, 2, 3}), Vector3::zero));
    // Turned to face +x: a point ahead is at -z in camera space, one to the camera's right at +x.
    EXPECT_TRUE(Near(view.MultiplyPoint3x4({6, 2, 3}), Vector3(0, 0, -5)));
    // Facing +x, the camera has world -z on its right, so a point two units lower in z comes out
    // at x = 2.
    EXPECT_TRUE(Near(view.MultiplyPoint3x4({1, 2, 1}), Vector3(2, 0, 0)));
    EXPECT_TRUE(Near(camera->cameraToWorldMatrix().MultiplyPoint3x4({0, 0, -5}), Vector3(6, 2, 3)));
}

TEST_F(CameraTest, SetMatricesStayUntilReset) {
    Camera* camera = MakeCamera({0, 0, -10});
    Matrix4x4 custom = Matrix4x4::Translate({1, 2, 3});
    camera->SetWorldToCameraMatrix(custom);
    camera->SetProjectionMatrix(Matrix4x4::Scale({2, 2, 2}));
    // Moving the transform must not disturb matrices that were set by hand.
    camera->transform()->SetPosition({5, 5, 5});
    EXPECT_EQ(camera->worldToCameraMatrix(), custom);
    EXPECT_EQ(camera->projectionMatrix(), Matrix4x4::Scale({2, 2, 2}));
    camera->ResetWorldToCameraMatrix();
    camera->ResetProjectionMatrix();
    // After the reset the view follows the transform again, including the move made while the
    // custom matrix was in force, so the camera's new position maps to the origin.
    EXPECT_TRUE(Near(camera->worldToCameraMatrix().MultiplyPoint3x4({5, 5, 5}), Vector3::zero));
    EXPECT_NE(camera->projectionMatrix(), Matrix4x4::Scale({2, 2, 2}));
}

TEST_F(CameraTest, ScreenPointsRoundTripThroughTheWorld) {
    Screen::width = 1280;
    Screen::height = 720;
    Camera* camera = MakeCamera({2, 3, -10}, {10, 20, 0});
    // One camera serves all the cases, so each case states both its viewport and its projection
    // and nothing carries over from the one before.
    struct Case {
        const char* name;
        Rect rect;
        bool orthographic;
    };
    const Case cases[] = {{"full screen", {0, 0, 1, 1}, false},
                          {"right half", {0.5f, 0, 0.5f, 1}, false},
                          {"orthographic", {0, 0, 1, 1}, true}};
    const Vector3 points[] = {{2, 3, 0}, {-4, 1, 12}, {6, -2, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        camera->rect = c.rect;
        camera->orthographic = c.orthographic;
        for (const Vector3& world : points) {
            Vector3 screen = camera->WorldToScreenPoint(world);
            // Screen z is the distance along the camera's forward axis, not the straight-line
            // distance to the point. ScreenToWorldPoint needs that same measure to find the way
            // back.
            float ahead = Vector3::Dot(world - camera->transform()->position(), camera->transform()->forward());
            EXPECT_NEAR(screen.z, ahead, 1e-3f);
            EXPECT_TRUE(Near(camera->ScreenToWorldPoint(screen), world, 1e-3f));
            // The pixel's ray passes through the point.
            Ray ray = camera->ScreenPointToRay(screen);
            Vector3 toPoint = world - ray.origin;
            // Projecting onto the ray gives its nearest point to the target, which equals the
            // target only if the ray passes through it. This relies on the ray's direction having
            // unit length.
            Vector3 closest = ray.GetPoint(Vector3::Dot(toPoint, ray.direction));
            EXPECT_TRUE(Near(closest, world, 1e-3f));
        }
    }
}

TEST_F(CameraTest, ScreenCentreIsStraightAheadAndPixelRectFollowsTheTarget) {
    Screen::width = 640;
    Screen::height = 480;
    Camera* camera = MakeCamera({0, 1, 0});
    Vector3 centre = camera->WorldToScreenPoint({0, 1, 7});
    EXPECT_TRUE(Near(centre, Vector3(320, 240, 7), 1e-3f));
    Ray ray = camera->ScreenPointToRay({320, 240, 0});
    EXPECT_TRUE(Near(ray.direction, Vector3::forward, 1e-5f));
    // The ray starts on the near plane and not at the camera, which stands at z = 0.
    EXPECT_NEAR(ray.origin.z, camera->nearClipPlane, 1e-4f);

    camera->rect = Rect(0.25f, 0.5f, 0.5f, 0.5f);
    // On the 640 by 480 screen: 0.25 * 640 = 160, 0.5 * 480 = 240, then 320 wide and 240 high.
    EXPECT_EQ(camera->pixelRect(), Rect(160, 240, 320, 240));
    camera->targetTexture = std::make_shared<RenderTexture>(256, 128, 16);
    // With a target texture the same fractions apply to its 256 by 128 pixels, and the aspect
    // becomes 128 / 64 = 2 in place of 320 / 240.
    EXPECT_EQ(camera->pixelRect(), Rect(64, 64, 128, 64));
    EXPECT_NEAR(camera->aspect(), 2.0f, 1e-6f);
}

TEST_F(CameraTest, ObliqueNearPlaneLiesOnTheClipPlane) {
    Camera* camera = MakeCamera({0, 2, -5}, {15, 10, 0});
    camera->nearClipPlane = 0.3f;
    // A tilted plane in front of the camera, in camera space: normal toward the camera's view, and its offset.
    Matrix4x4 view = camera->worldToCameraMatrix();
    Vector3 pointWorld{0, 0.5f, 0};
    Vector3 normalWorld = Vector3(0.2f, 1, 0.1f).normalized();
    Vector3 point = view.MultiplyPoint3x4(pointWorld);
    Vector3 normal = view.MultiplyVector(normalWorld).normalized();
    // The plane is stored as normal and offset, so that the dot product with the normal plus w is
    // zero for points on it. That makes w the negated dot product of a known point and the normal.
    Vector4 plane(normal.x, normal.y, normal.z, -Vector3::Dot(point, normal));
    Matrix4x4 oblique = camera->CalculateObliqueMatrix(plane);
    Matrix4x4 projection = camera->projectionMatrix();

    // Points of the plane map to the near plane (NDC z = -1)...
    Vector3 along1 = Vector3::Cross(normalWorld, Vector3::right).normalized();
    // Two directions at right angles to the normal span the plane, so adding any mix of them to a
    // point on the plane stays on it.
    Vector3 along2 = Vector3::Cross(normalWorld, along1).normalized();
    for (Vector3 offset : {Vector3::zero, along1 * 3, along2 * 2 + along1 * -1}) {
        Vector3 onPlane = view.MultiplyPoint3x4(pointWorld + offset);
        EXPECT_NEAR(oblique.MultiplyPoint(onPlane).z, -1.0f, 1e-3f);
    }
    // ...points behind it fall outside the near plane, points in front stay inside...
    Vector3 behind = view.MultiplyPoint3x4(pointWorld - normalWorld * 0.5f);
    Vector3 inFront = view.MultiplyPoint3x4(pointWorld + normalWorld * 0.5f);
    EXPECT_LT(oblique.MultiplyPoint(behind).z, -1.0f);
    EXPECT_GT(oblique.MultiplyPoint(inFront).z, -1.0f);
    // ...and x and y (where things show on screen) are those of the plain projection.
    Vector3 a = oblique.MultiplyPoint(inFront), b = projection.MultiplyPoint(inFront);
    // The oblique matrix may change depth alone; a shift in x or y would move the picture.
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
}

TEST_F(CameraTest, MainIsTheFirstEnabledCameraTaggedMainCamera) {
    // The untagged camera is made first, so being the oldest is not enough to be the main one.
    Camera* first = MakeCamera(Vector3::zero, Vector3::zero, "Side");
    Camera* tagged = MakeCamera(Vector3::zero, Vector3::zero, "Main");
    tagged->gameObject()->tag = "MainCamera";
    Camera* second = MakeCamera(Vector3::zero, Vector3::zero, "Also Main");
    second->gameObject()->tag = "MainCamera";
    EXPECT_EQ(Camera::main(), tagged);
    EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{first, tagged, second}));

    tagged->SetEnabled(false);
    EXPECT_EQ(Camera::main(), second);
    EXPECT_EQ(Camera::allCamerasCount(), 2);
    // Deactivating the object takes its camera out of the running just as disabling the component
    // does.
    second->gameObject()->SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
    tagged->SetEnabled(true);
    EXPECT_EQ(Camera::main(), tagged);
    Object::Destroy(tagged->gameObject());
    // The list is read after a step, so the destroyed camera has had a frame in which to go.
    Step(1);
    EXPECT_EQ(Camera::main(), nullptr);
    EXPECT_EQ(Camera::allCameras(), std::vector<Camera*>{first});
}
