/*
 * Renders small scenes and checks their pixels: colours, blending, light, fog, render textures,
 * viewports, UI and screenshots. It also runs the program as a separate process. A test places its
 * cameras and objects, submits any UI list, calls Render and reads the returned frame, whose rows
 * start at the bottom. Colours that pass straight through are compared exactly, while blended or
 * filtered ones get a small tolerance. Render settings and the submitted UI are shared state, so
 * they are set before the frame they should affect.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>

#include "platform/json/JsonValue.h"
#include "platform/render/ColorSpace.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/Texture2D.h"
#include "platform/render/UIRenderer.h"
#include "platform/system/Screenshot.h"
#include "platform/system/Settings.h"
#include "render/RenderFixtures.h"

using render_test::Frame;
using render_test::MakeCamera;
using render_test::MakeMeshObject;
using render_test::Transparent;
using render_test::Unlit;

namespace {

// Lets expected pixels and material colours be written with the same byte values.
Color Bytes(int r, int g, int b, int a = 255) { return Color(Color32(r, g, b, a)); }

// A camera at -10 looking along +z, clearing to a solid colour, with no light, fog or sky in the way.
Camera* FlatCamera(const Color& background) {
    Camera* camera = MakeCamera({0, 0, -10});
    camera->clearFlags = CameraClearFlags::SolidColor;
    camera->backgroundColor = background;
    camera->gameObject()->tag = "MainCamera";
    return camera;
}

// The largest gap in any colour channel; alpha is ignored. The bytes widen to int before the
// subtraction, so a negative gap does not wrap around.
int Difference(Color32 a, Color32 b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

}  // namespace

TEST_F(DisplayTest, UnlitColoursReachThePixelsExactly) {
    FlatCamera(Bytes(10, 20, 30));
    MakeMeshObject("left", Mesh::Primitive("Cube"), Unlit(Bytes(200, 40, 90)), {-2, 0, 0});
    MakeMeshObject("right", Mesh::Primitive("Cube"), Unlit(Bytes(51, 102, 153)), {2, 0, 0});
    MakeMeshObject("hidden behind left", Mesh::Primitive("Cube"), Unlit(Color::white), {-2, 0, 3});
    Frame frame = Render();
    ASSERT_EQ(frame.width, kWidth);
    ASSERT_EQ(frame.height, kHeight);
    Camera* camera = Camera::main();
    // Finds the pixel through the camera that drew the frame, so the samples stay right if the
    // frame size changes.
    auto at = [&](Vector3 world) {
        Vector3 p = camera->WorldToScreenPoint(world);
        return frame.At(static_cast<int>(p.x), static_cast<int>(p.y));
    };
    // Cubes are one unit wide, so the face towards the camera is at z = -0.5. The white cube
    // further back must not show here, whatever the drawing order.
    EXPECT_EQ(at({-2, 0, -0.5f}), Color32(200, 40, 90, 255));
    EXPECT_EQ(at({2, 0, -0.5f}), Color32(51, 102, 153, 255));
    EXPECT_EQ(at({0, 0, 0}), Color32(10, 20, 30, 255));
    EXPECT_EQ(frame.At(2, 2), Color32(10, 20, 30, 255));
}

TEST_F(DisplayTest, TransparentObjectsBlendOverWhatIsBehindThem) {
    FlatCamera(Color::black);
    // The wall is large enough to fill the view, while the glass covers the middle alone, so the
    // edge pixel gives the wall's own colour for comparison.
    MakeMeshObject("wall", Mesh::Primitive("Quad"), Unlit(Bytes(40, 60, 220)), {0, 0, 2}, Vector3::zero, {20, 20, 1});
    MakeMeshObject("glass", Mesh::Primitive("Quad"), Transparent(Color(1, 0, 0, 0.25f)), {0, 0, 0}, Vector3::zero,
                   {2, 2, 1});
    Frame frame = Render();
    Color32 middle = frame.At(kWidth / 2, kHeight / 2);
    Color32 edge = frame.At(4, kHeight / 2);
    EXPECT_EQ(edge, Color32(40, 60, 220, 255));
    // Blended in linear light, as the eye mixes light.
    Color expected = ColorSpace::ToGamma(
        Color::LerpUnclamped(ColorSpace::ToLinear(Bytes(40, 60, 220)), ColorSpace::ToLinear(Color::red), 0.25f));
    EXPECT_LE(Difference(middle, Color32(expected)), 1) << ::testing::PrintToString(middle);
    // This margin tells the two ways of mixing apart. Mixed as plain bytes, red would be 0.75 * 40
    // + 0.25 * 255, about 94 and only 54 above the wall.
    EXPECT_GT(middle.r, edge.r + 60);
    EXPECT_LT(middle.b, edge.b);
}

TEST_F(DisplayTest, ARenderTextureShowsWhatItsCameraSees) {
    auto target = std::make_shared<RenderTexture>(64, 64, 16);
    Camera* feed = MakeCamera({0, 50, -5}, Vector3::zero, "feed");
    feed->clearFlags = CameraClearFlags::SolidColor;
    feed->backgroundColor = Bytes(0, 0, 80);
    feed->targetTexture = target;
    feed->cullingMask = 1 << 9;
    // A lower depth draws earlier, so the texture is filled before the main camera shows it in the
    // same frame.
    feed->depth = -1;
    GameObject* subject = MakeMeshObject("subject", Mesh::Primitive("Cube"), Unlit(Bytes(30, 200, 60)), {0, 50, 0});
    subject->layer = 9;

    Camera* main = FlatCamera(Bytes(90, 90, 90));
    // The subject's layer is left out here, so the green can reach the frame only by way of the
    // texture.
    main->cullingMask = ~(1 << 9);
    auto screen = std::make_shared<Material>(Shader::Find("Unlit/Texture"));
    screen->mainTexture = target;
    MakeMeshObject("screen", Mesh::Primitive("Quad"), screen, Vector3::zero, Vector3::zero, {4, 4, 1});
    Frame frame = Render();

    std::vector<Color32> feedPixels = target->ReadPixels();
    ASSERT_EQ(feedPixels.size(), 64u * 64u);
    // Pixels are stored row by row, so row 32, column 32 is the middle of the 64 by 64 texture.
    EXPECT_EQ(feedPixels[32 * 64 + 32], Color32(30, 200, 60, 255));
    EXPECT_EQ(feedPixels[2 * 64 + 2].b, 80);
    EXPECT_LE(Difference(frame.At(kWidth / 2, kHeight / 2), Color32(30, 200, 60, 255)), 1);
    EXPECT_EQ(frame.At(3, 3), Color32(90, 90, 90, 255));
}

TEST_F(DisplayTest, OpenGLErrorsAreLoggedOncePerFrame) {
    FlatCamera(Bytes(90, 90, 90));
    MakeMeshObject("box", Mesh::Primitive("Cube"), Unlit(Bytes(200, 40, 90)), Vector3::zero);
    Render();
    // A baseline: the error found further down must come from the texture and not from ordinary
    // drawing.
    EXPECT_EQ(log.Count(LogLevel::Error), 0) << "a plain frame makes no OpenGL error";

    // Wider than any driver's textures: creating its storage fails inside the driver.
    auto huge = std::make_shared<RenderTexture>(1 << 20, 4, 0);
    Camera* feed = MakeCamera({0, 0, -5}, Vector3::zero, "feed");
    feed->targetTexture = huge;
    feed->depth = -1;
    Render();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "render: OpenGL error GL_INVALID_VALUE (0x0501) in frame"))
        << ::testing::PrintToString(log.Texts(LogLevel::Error));

    // Once reported, the error is cleared: the next clean frame logs nothing.
    feed->SetEnabled(false);
    // The camera is switched off and the log emptied first, so an error seen now would be one left
    // over from the failed frame.
    log.Clear();
    Frame frame = Render();
    EXPECT_EQ(log.Count(LogLevel::Error), 0) << ::testing::PrintToString(log.Texts(LogLevel::Error));
    EXPECT_EQ(frame.At(2, 2), Color32(90, 90, 90, 255));
}

TEST_F(DisplayTest, CamerasDrawByDepthIntoTheirViewports) {
    Camera* left = FlatCamera(Bytes(200, 0, 0));
    left->rect = Rect(0, 0, 0.5f, 1);
    Camera* right = FlatCamera(Bytes(0, 0, 200));
    right->rect = Rect(0.5f, 0, 0.5f, 1);
    // Drawn last over everything, clearing depth only: its cube covers both halves' middle.
    Camera* overlay = FlatCamera(Color::black);
    overlay->clearFlags = CameraClearFlags::Depth;
    overlay->depth = 5;
    overlay->cullingMask = 1 << 9;
    // The side cameras draw the default layer and the overlay draws layer 9, so the badge is drawn
    // once, by the overlay.
    left->cullingMask = right->cullingMask = 1;
    MakeMeshObject("badge", Mesh::Primitive("Cube"), Unlit(Color::white), Vector3::zero)->layer = 9;
    Frame frame = Render();
    // The overlay covers the whole frame and has a black background colour, yet the corners keep
    // their red and blue because it clears depth alone.
    EXPECT_EQ(frame.At(5, 5), Color32(200, 0, 0, 255));
    EXPECT_EQ(frame.At(kWidth - 5, 5), Color32(0, 0, 200, 255));
    EXPECT_EQ(frame.At(kWidth / 2, kHeight / 2), Color32(255, 255, 255, 255));
}

TEST_F(DisplayTest, TheSunLightsAndShadowsAndEmissionGlows) {
    RenderSettings::ambientLight = Bytes(40, 40, 40);
    Camera* camera = MakeCamera({0, 6, -8}, {35, 0, 0});
    camera->gameObject()->tag = "MainCamera";
    camera->clearFlags = CameraClearFlags::SolidColor;
    GameObject* sun = GameObject::Create("sun");
    // Pitched by 90 degrees, the sun shines straight down, so the roof's shadow lies directly
    // beneath it, from x = -3 to -1.
    sun->transform()->SetEulerAngles({90, 0, 0});
    Light* light = sun->AddComponent<Light>();
    light->shadows = LightShadows::Hard;
    auto ground = std::make_shared<Material>(Shader::Find("Standard"));
    ground->color = Bytes(180, 180, 180);
    ground->SetFloat("_Glossiness", 0);
    MakeMeshObject("ground", Mesh::Primitive("Plane"), ground, Vector3::zero);
    MakeMeshObject("roof", Mesh::Primitive("Cube"), ground, {-2, 2, 0}, Vector3::zero, {2, 0.2f, 2});
    auto glow = std::make_shared<Material>(Shader::Find("Standard"));
    // With a black base colour the cube reflects nothing, so its red must come from the emission.
    glow->color = Color::black;
    glow->SetColor("_EmissionColor", Color::red);
    MakeMeshObject("brake light", Mesh::Primitive("Cube"), glow, {2.5f, 0.5f, -1});
    Frame frame = Render();
    auto at = [&](Vector3 world) {
        Vector3 p = camera->WorldToScreenPoint(world);
        return frame.At(static_cast<int>(p.x), static_cast<int>(p.y));
    };
    // The first point is under the roof, but the camera sees it past the roof's front edge. The
    // second lies clear of both the shadow and the glowing cube.
    Color32 shaded = at({-2, 0, 0}), lit = at({1.5f, 0, 2});
    EXPECT_GT(lit.r, 150);
    EXPECT_LT(shaded.r, lit.r * 0.6f) << ::testing::PrintToString(shaded) << " vs " << ::testing::PrintToString(lit);
    EXPECT_GT(shaded.r, 10);  // ambient light still reaches it
    Color32 brake = at({2.5f, 0.5f, -1.5f});
    EXPECT_GT(brake.r, 240);
    EXPECT_LT(brake.g, 40);

    // With shadows off, the ground under the roof must match the open ground. This proves that the
    // earlier darkness was the shadow and not the angle or the distance.
    light->shadows = LightShadows::None;
    Frame unshadowed = Render();
    Vector3 p = camera->WorldToScreenPoint({-2, 0, 0});
    EXPECT_LE(Difference(unshadowed.At(static_cast<int>(p.x), static_cast<int>(p.y)), lit), 3);
}

TEST_F(DisplayTest, FogFadesFarThingsAndAClearDayLeavesThemAlone) {
    // Lit and unlit objects side by side, 14.5 m from the camera to their faces: linear fog to 29 m halves them.
    Camera* camera = FlatCamera(Color::black);
    // The scene has no light source, so ambient white is what makes the Standard material visible.
    RenderSettings::ambientLight = Color::white;
    auto lit = std::make_shared<Material>(Shader::Find("Standard"));
    lit->color = Bytes(160, 160, 160);
    lit->SetFloat("_Glossiness", 0);
    MakeMeshObject("lit", Mesh::Primitive("Cube"), lit, {-1, 0, 5});
    MakeMeshObject("unlit", Mesh::Primitive("Cube"), Unlit(Color::white), {1, 0, 5});
    auto pixel = [&](const Frame& frame, float x) {
        Vector3 p = camera->WorldToScreenPoint({x, 0, 4.5f});
        return frame.At(static_cast<int>(p.x), static_cast<int>(p.y));
    };
    // Rendered before the fog is turned on, as the reference for both objects.
    Frame clear = Render();
    RenderSettings::fog = true;
    RenderSettings::fogMode = FogMode::Linear;
    RenderSettings::fogColor = Bytes(0, 0, 255);
    RenderSettings::fogStartDistance = 0;
    // The faces are at z = 4.5 and the camera at -10, so the fog factor is 14.5 / 29 = 0.5.
    RenderSettings::fogEndDistance = 29;
    Frame foggy = Render();
    EXPECT_EQ(pixel(clear, 1), Color32(255, 255, 255, 255));
    for (float x : {-1.0f, 1.0f}) {
        SCOPED_TRACE(x);
        Color32 before = pixel(clear, x), after = pixel(foggy, x);
        EXPECT_GT(before.r, 100);
        EXPECT_NEAR(before.r, before.b, 3) << "grey on a clear day";
        // Half of each in linear light: the red channel drops, blue climbs towards the fog's.
        EXPECT_LT(after.r, before.r - 25);
        EXPECT_GT(after.b, after.r + 40);
    }
    // Fog is a global setting, so turning it off must take effect on the very next frame.
    RenderSettings::fog = false;
    EXPECT_EQ(pixel(Render(), 1), Color32(255, 255, 255, 255)) << "and the fog goes again";
}

TEST_F(DisplayTest, UITextAndFilledImagesDrawOverTheFrame) {
    FlatCamera(Color::black);
    UIDrawList list;
    UIText text;
    text.text = "PITLANE";
    text.fontSize = 24;
    text.bold = true;
    text.color = Color::white;
    text.min = {10, 60};
    text.max = {150, 100};
    list.Add(text);
    UIQuad dial;
    dial.min = {20, 10};
    dial.max = {60, 50};
    dial.color = Bytes(0, 255, 0);
    // The dial is pure green, so it never passes the test for bright pixels below, which needs all
    // three channels above 128.
    dial.fillMethod = 3;
    dial.fillAmount = 0.5f;
    list.Add(dial);
    UIRenderer::Submit(list);
    Frame frame = Render();

    int inside = 0, outside = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            Color32 c = frame.At(x, y);
            // UI coordinates and frame pixels share an origin at the bottom left, so the text's
            // box can be compared with x and y directly.
            bool inText = x >= 10 && x < 150 && y >= 60 && y < 100;
            bool bright = c.r > 128 && c.g > 128 && c.b > 128;
            if (bright && inText) ++inside;
            if (bright && !inText) ++outside;
        }
    EXPECT_GT(inside, 150);
    // No glyph may spill out of the box it was given.
    EXPECT_EQ(outside, 0);
    // Half a radial fill from the top, clockwise: the right half of the dial.
    EXPECT_EQ(frame.At(50, 30), Color32(0, 255, 0, 255));
    // The dial's centre is at x = 40, so x = 30 lies in the unfilled left half and still shows the
    // background.
    EXPECT_EQ(frame.At(30, 30), Color32(0, 0, 0, 255));
    // Submitted lists are drawn once.
    Frame next = Render();
    EXPECT_EQ(next.At(50, 30), Color32(0, 0, 0, 255));
}

// Plain panels, images and glyphs each take their own way through the UI's drawing; a panel drawn after text
// or an image must still come out in its own colour, and an image still show its texture.
TEST_F(DisplayTest, UIPanelsImagesAndTextKeepTheirColoursInAnyOrder) {
    FlatCamera(Color::black);
    // Made without mipmaps, unlike the larger texture below, so the two take different paths to
    // the screen.
    auto image = std::make_shared<Texture2D>(4, 4, false);
    image->Fill(Color32(51, 102, 153, 255));
    image->Apply();
    // Shown at a quarter of its size, so read through its smaller levels.
    auto large = std::make_shared<Texture2D>(64, 64);
    large->Fill(Color32(180, 90, 20, 255));
    large->Apply();
    struct Piece {
        const char* name;
        Vector2 min;
        const Texture* texture;
        Color32 tint;
        Color32 expected;
    };
    // The squares are 16 pixels wide and start 20 apart, so they never overlap and each can be
    // checked alone. The list's order is the drawing order.
    const Piece pieces[] = {
        {"panel first", {4, 4}, nullptr, Color32(200, 40, 90, 255), Color32(200, 40, 90, 255)},
        {"image", {24, 4}, image.get(), Color32(255, 255, 255, 255), Color32(51, 102, 153, 255)},
        {"panel after the image", {44, 4}, nullptr, Color32(10, 220, 30, 255), Color32(10, 220, 30, 255)},
        {"panel after text", {64, 4}, nullptr, Color32(250, 200, 0, 255), Color32(250, 200, 0, 255)},
        {"image after text", {84, 4}, image.get(), Color32(255, 255, 255, 255), Color32(51, 102, 153, 255)},
        {"shrunk image", {104, 4}, large.get(), Color32(255, 255, 255, 255), Color32(180, 90, 20, 255)},
    };
    UIDrawList list;
    for (const Piece& piece : pieces) {
        // The text goes in just before the square at x = 64, so three squares are drawn before it
        // and three after.
        if (piece.min.x == 64) {
            UIText text;
            text.text = "P";
            text.fontSize = 20;
            text.color = Color::white;
            text.min = {4, 40};
            text.max = {40, 70};
            list.Add(text);
        }
        UIQuad quad;
        quad.min = piece.min;
        quad.max = piece.min + Vector2(16, 16);
        // The quad holds a bare pointer, so the textures must stay alive until the frame has been
        // rendered.
        quad.texture = piece.texture;
        quad.color = Color(piece.tint);
        list.Add(quad);
    }
    UIRenderer::Submit(list);
    Frame frame = Render();
    for (const Piece& piece : pieces) {
        // Sampled eight pixels in, at the middle of the square, away from its edges.
        Color32 seen = frame.At(static_cast<int>(piece.min.x) + 8, static_cast<int>(piece.min.y) + 8);
        EXPECT_LE(Difference(seen, piece.expected), 1)
            << piece.name << ": " << int(seen.r) << "," << int(seen.g) << "," << int(seen.b);
    }
    int lit = 0;
    for (int y = 40; y < 70; ++y)
        for (int x = 4; x < 40; ++x) lit += frame.At(x, y).r > 128 ? 1 : 0;
    EXPECT_GT(lit, 20) << "the glyph between the panels is drawn";
}

TEST_F(DisplayTest, ScreenshotsArePngsOfTheFrameAndRendersRepeat) {
    FlatCamera(Bytes(30, 30, 30));
    MakeMeshObject("box", Mesh::Primitive("Cube"), Unlit(Bytes(250, 200, 0)), Vector3::zero, {20, 30, 0});
    Frame first = Render();
    Frame second = Render();
    // The same scene must give identical bytes twice, since the screenshot is compared exactly
    // with the second frame.
    EXPECT_EQ(first.pixels, second.pixels);

    TempDir dir;
    std::string path = dir.path() + "/shot.png";
    ASSERT_TRUE(Screenshot::CaptureToFile(path));
    std::vector<Color32> read;
    int width = 0, height = 0;
    ASSERT_TRUE(Screenshot::ReadPng(path, read, width, height));
    EXPECT_EQ(width, kWidth);
    EXPECT_EQ(height, kHeight);
    EXPECT_EQ(read, second.pixels);  // rows in the same order, bottom first
    // The corner shows the background and the middle shows the box, so a file of one flat colour
    // would not pass.
    EXPECT_NE(read.front(), read[static_cast<size_t>(kHeight / 2) * kWidth + kWidth / 2]);
    // A path that cannot be written must return false and log an error, not throw or pass
    // unnoticed.
    EXPECT_FALSE(Screenshot::CaptureToFile(dir.path() + "/no/such/folder/shot.png"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "cannot write"));
}

TEST_F(DisplayTest, RenderingNothingClearsToBlack) {
    // There is no camera at all here, so the black comes from the frame's own clear.
    Frame frame = Render();
    for (const Color32& p : frame.pixels) ASSERT_EQ(p, Color32(0, 0, 0, 255));
}

TEST_F(DisplayTest, WhatNoCameraClearsIsBlackAgainNextFrame) {
    // After a frame filled red, the next frame's camera leaves part of the frame to the frame's own clear.
    struct Case {
        const char* name;
        Rect rect;
        CameraClearFlags flags;
    };
    for (const Case& c : {Case{"half the frame", Rect(0, 0, 0.5f, 1), CameraClearFlags::SolidColor},
                          Case{"all of it, clearing depth only", Rect(0, 0, 1, 1), CameraClearFlags::Depth}}) {
        SCOPED_TRACE(c.name);
        Camera* camera = FlatCamera(Bytes(200, 0, 0));
        Frame before = Render();
        // Makes sure that the old frame really was red where the next one is checked, or the test
        // would prove nothing.
        ASSERT_EQ(before.At(kWidth - 5, 5), Color32(200, 0, 0, 255));
        // The same camera is changed between the two frames. In the first case it leaves the right
        // half alone; in the second it covers everything but clears no colour.
        camera->rect = c.rect;
        camera->clearFlags = c.flags;
        camera->backgroundColor = Bytes(0, 200, 0);
        Frame after = Render();
        EXPECT_EQ(after.At(kWidth - 5, 5), Color32(0, 0, 0, 255));
        // In the depth-only case the green background is never painted, so there is nothing to
        // look for on the left.
        if (c.flags == CameraClearFlags::SolidColor) {
            EXPECT_EQ(after.At(5, 5), Color32(0, 200, 0, 255));
        }
        // Removed at once, so that the next case starts with its own camera alone.
        Object::DestroyImmediate(camera->gameObject());
    }
}

// The program itself: a screenshot from a headless run, and the one-line frame benchmark.
TEST(ProgramTest, HeadlessScreenshotAndBenchFramesWork) {
    // The program gets a temporary data folder, so the run neither reads nor changes the user's
    // own files there.
    TempDir dir;
    std::string png = dir.path() + "/rt.png";
    std::string command = std::string(PITLANE_BINARY) + " --headless --scene RenderTest --data-dir " + dir.path() +
                          " --screenshot " + png + " --at 0.5 2>/dev/null";
    int status = std::system(command.c_str());
    // A failed run is skipped only if this process cannot start a renderer either. If it can, the
    // fault lies with the program and the assertion below reports it. With CI set, a failure is
    // never skipped.
    if (status != 0 && !std::getenv("CI")) {
        // Without any GL the program says so and fails; that is a machine problem, not ours, off CI.
        if (!RenderSystem::StartOffscreen(8, 8)) GTEST_SKIP() << "no OpenGL context on this machine";
        RenderSystem::Stop();
    }
    ASSERT_EQ(status, 0) << command;
    std::vector<Color32> pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(Screenshot::ReadPng(png, pixels, width, height));
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 720);
    // Sky above, ground below: far from one flat colour.
    Color32 sky = pixels[static_cast<size_t>(650) * width + 640],
            ground = pixels[static_cast<size_t>(40) * width + 640];
    // Rows count from the bottom, so row 650 of 720 is near the top and row 40 near the bottom.
    EXPECT_GT(sky.b, sky.r);
    EXPECT_GT(Difference(sky, ground), 60);

    std::string bench = std::string(PITLANE_BINARY) + " --headless --scene RenderTest --data-dir " + dir.path() +
                        " --bench-frames 3 2>/dev/null";
    FILE* pipe = popen(bench.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
    // The pipe must be read to its end before it is closed, and a zero result means that the
    // program exited normally.
    EXPECT_EQ(pclose(pipe), 0);
    // The whole output has to match, so any extra line on standard output fails the test, not just
    // a malformed one.
    EXPECT_TRUE(std::regex_match(out, std::regex("frames: n=3 median_ms=[0-9]+\\.[0-9]+ p95_ms=[0-9]+\\.[0-9]+\n")))
        << out;
}

TEST_F(DisplayTest, EglAndSdlOffscreenDrawTheSameBytes) {
    // Removes a choice that may come from the environment, so the first start uses the default.
    unsetenv("PITLANE_OFFSCREEN");
    ASSERT_TRUE(RenderSystem::StartOffscreen(kWidth, kHeight));
    RenderSettings::ambientLight = Bytes(60, 60, 70);
    Camera* camera = MakeCamera({0, 3, -6}, {25, 0, 0});
    camera->gameObject()->tag = "MainCamera";
    GameObject* sun = GameObject::Create("sun");
    sun->transform()->SetEulerAngles({50, 30, 0});
    sun->AddComponent<Light>()->shadows = LightShadows::Soft;
    auto paint = std::make_shared<Material>(Shader::Find("Standard"));
    paint->color = Bytes(200, 30, 20);
    paint->SetFloat("_Glossiness", 0.8f);
    MakeMeshObject("ground", Mesh::Primitive("Plane"), std::make_shared<Material>(), Vector3::zero);
    MakeMeshObject("car", Mesh::Primitive("Sphere"), paint, {0, 1, 0});
    // Rendered and kept before the renderer is started again; the scene itself stays in place for
    // all three frames.
    Frame egl = Render();
    ASSERT_NE(RenderSystem::description().find("EGL"), std::string::npos) << RenderSystem::description();

    setenv("PITLANE_OFFSCREEN", "sdl", 1);
    bool started = RenderSystem::StartOffscreen(kWidth, kHeight);
    // Cleared straight after the start, before the possible skip, so the choice does not leak into
    // later tests.
    unsetenv("PITLANE_OFFSCREEN");
    if (!started) GTEST_SKIP() << "SDL's offscreen driver gives no GL context here";
    ASSERT_NE(RenderSystem::description().find("SDL offscreen"), std::string::npos);
    Frame sdl = Render();
    // Both contexts are held to identical bytes, with no tolerance.
    EXPECT_EQ(egl.pixels, sdl.pixels);

    // A window (here on SDL's offscreen driver) shows the same picture, whether the renderer draws into it
    // directly or through its own frame target. Drawn directly, a window's channel order may round a few
    // pixels' encoding the other way.
    Settings::Set("windowWidth", JsonValue(kWidth));
    Settings::Set("windowHeight", JsonValue(kHeight));
    ASSERT_TRUE(RenderSystem::StartWindowed()) << "SDL's offscreen driver opened a GL context above";
    Frame window = Render();
    ASSERT_EQ(window.width, kWidth);
    ASSERT_EQ(window.height, kHeight);
    int differing = 0, worst = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            int difference = Difference(egl.At(x, y), window.At(x, y));
            // Adds one for each pixel that differs at all, while worst keeps the largest gap.
            differing += difference > 0;
            worst = std::max(worst, difference);
        }
    EXPECT_LE(worst, 1) << RenderSystem::description();
    // At most one pixel in a thousand may differ, and by the check above only by a single step.
    EXPECT_LE(differing, kWidth * kHeight / 1000) << RenderSystem::description();
}

TEST_F(DisplayTest, AMirrorShowsItsReflectionTextureWhereItIsOnScreen) {
    // The reflection: a camera that only clears its texture to one colour per half.
    auto reflection = std::make_shared<RenderTexture>(kWidth, kHeight, 16);
    // Two cameras fill the left and right halves of one texture, orange and blue, so a flipped or
    // shifted reflection would show.
    for (float x : {0.0f, 0.5f}) {
        Camera* half = MakeCamera({0, 100, 0}, Vector3::zero, "reflection half");
        half->clearFlags = CameraClearFlags::SolidColor;
        half->backgroundColor = x == 0 ? Bytes(250, 120, 0) : Bytes(0, 120, 250);
        half->rect = Rect(x, 0, 0.5f, 1);
        half->targetTexture = reflection;
        // An empty mask draws no objects, so the clear colour is all that each camera contributes.
        half->cullingMask = 0;
        // Lower than the main camera's depth, so the texture is complete before the mirror reads
        // it.
        half->depth = -5;
    }
    FlatCamera(Color::black);
    auto mirror = std::make_shared<Material>(Shader::Find("FX/MirrorReflection"));
    mirror->SetTexture("_ReflectionTex", reflection);
    mirror->SetFloat("_ReflectionStrength", 1);
    MakeMeshObject("mirror", Mesh::Primitive("Quad"), mirror, Vector3::zero, Vector3::zero, {6, 4, 1});
    Frame frame = Render();
    // Sampled by screen position: the mirror's left half shows the texture's left half.
    EXPECT_LE(Difference(frame.At(kWidth / 2 - 10, kHeight / 2), Color32(250, 120, 0, 255)), 1);
    EXPECT_LE(Difference(frame.At(kWidth / 2 + 10, kHeight / 2), Color32(0, 120, 250, 255)), 1);
    // The corner is outside the mirror, so the reflection must not spread over the whole screen.
    EXPECT_EQ(frame.At(2, 2), Color32(0, 0, 0, 255));
}

// A text with a rim and a shadow is one run of glyph quads, drawn once: ink on top, the rim around it, the
// shadow showing beyond the rim on its side.
TEST_F(DisplayTest, AnOutlinedTextDrawsInkRimAndShadowInOnePass) {
    // Green appears in neither ink, rim nor shadow, so each pixel can be sorted by its colour.
    FlatCamera(Bytes(0, 160, 0));
    UIText text;
    text.text = "HI";
    text.fontSize = 40;
    text.bold = true;
    text.color = Color::white;
    text.min = {10, 10};
    text.max = {150, 90};
    text.outlineWidth = 2;
    text.outlineColor = Color::black;
    // The offset points right and down. At 4 pixels it reaches past the 2-pixel rim, so red shows
    // beyond it on those sides.
    text.shadowOffset = {4, -4};
    text.shadowColor = Color(1, 0, 0, 1);
    UIDrawList list;
    list.Add(text);
    std::vector<UIVertex> vertices;
    std::vector<UIBatch> batches;
    // Build gives access to the geometry without drawing it; the same list is then submitted for
    // the real frame.
    UIRenderer::Build(list, vertices, batches);
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_TRUE(batches[0].outlined);
    // A quad is two triangles of three vertices, so 2 * 6 = 12. Separate passes for the rim and
    // the shadow would multiply that.
    EXPECT_EQ(vertices.size(), 12u) << "two glyphs, one quad each";

    UIRenderer::Submit(list);
    Frame frame = Render();
    int ink = 0, rim = 0, shadow = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            Color32 c = frame.At(x, y);
            ink += c.r > 240 && c.g > 240 && c.b > 240;
            rim += c.r < 20 && c.g < 20 && c.b < 20;
            shadow += c.r > 240 && c.g < 20 && c.b < 20;
        }
    EXPECT_GT(ink, 150);
    EXPECT_GT(rim, 100);
    EXPECT_GT(shadow, 40);
    // Along a row through the "H"'s crossbar, from inside the ink leftwards: ink, then rim, then grass.
    bool sawInk = false, sawRimAfterInk = false, sawGrassAfterRim = false;
    // Stays at -1 until a row with ink is found, searching upwards; the assertion below stops the
    // test if there is none.
    int row = -1;
    for (int y = 20; y < 80 && row < 0; ++y)
        for (int x = 10; x < 40; ++x)
            if (frame.At(x, y).r > 240 && frame.At(x, y).g > 240) {
                row = y;
                break;
            }
    ASSERT_GE(row, 0) << "the H is drawn";
    // The scan runs leftwards because the shadow falls to the right, so on this side the rim
    // borders directly on the green.
    for (int x = 40; x >= 0; --x) {
        Color32 c = frame.At(x, row);
        if (c.r > 240 && c.g > 240) sawInk = true;
        if (sawInk && c.r < 20 && c.g < 20) sawRimAfterInk = true;
        // Each flag needs the one before it, so the colours must appear in this order. The limits
        // exclude one another, so a single pixel cannot set two flags.
        if (sawRimAfterInk && c.g > 140 && c.r < 20) sawGrassAfterRim = true;
    }
    EXPECT_TRUE(sawInk && sawRimAfterInk && sawGrassAfterRim) << "row " << row;
}

// Frames whose UI did not change draw from the geometry already on the GPU; one that changed must show the
// change, also after an unchanged one.
TEST_F(DisplayTest, AnUnchangedUIFrameDrawsTheSameAndAChangedOneShowsTheChange) {
    FlatCamera(Color::black);
    auto frameWithPanelAt = [&](float x) {
        UIDrawList list;
        UIQuad panel;
        panel.min = {x, 10};
        panel.max = {x + 20, 30};
        panel.color = Bytes(0, 0, 255);
        list.Add(panel);
        UIRenderer::Submit(list);
        return Render();
    };
    // The sequence repeats a position, changes it, repeats it and goes back. This catches geometry
    // kept for too long as well as a change missed after an unchanged frame.
    const float places[] = {10, 10, 10, 60, 60, 10};
    for (size_t k = 0; k < std::size(places); ++k) {
        Frame frame = frameWithPanelAt(places[k]);
        float other = places[k] == 10 ? 60 : 10;
        EXPECT_EQ(frame.At(static_cast<int>(places[k]) + 10, 20), Color32(0, 0, 255, 255)) << "frame " << k;
        // The other position must be empty, or a panel left over from an earlier frame would go
        // unnoticed.
        EXPECT_EQ(frame.At(static_cast<int>(other) + 10, 20), Color32(0, 0, 0, 255)) << "frame " << k;
    }
}

// The world's mipmapped textures go to the GPU already decoded, in 16 bits; images without mipmaps stay sRGB
// bytes. Both read back as the same colours, dark shades and in-between filtered ones included.
TEST_F(DisplayTest, AMipmappedTextureShowsTheSameColoursAsAPlainOne) {
    Camera* camera = FlatCamera(Color::black);
    // Builds the same colour ramp twice, with mipmaps and without, so the storage format is the
    // one difference between the two quads.
    auto ramp = [](bool mipmaps) {
        auto texture = std::make_shared<Texture2D>(16, 2, mipmaps);
        for (int x = 0; x < 16; ++x) {
            // Darks in small steps on the left, then the rest of the range with a colour to it.
            uint8_t v = static_cast<uint8_t>(x < 8 ? x * 5 : (x - 7) * 31);
            for (int y = 0; y < 2; ++y)
                texture->SetPixel32(x, y, Color32(v, static_cast<uint8_t>(v / 2), 255 - v, 255));
        }
        // Applied after all the pixels are set, and before the texture is handed to the material.
        texture->Apply();
        auto material = std::make_shared<Material>(Shader::Find("Unlit/Texture"));
        material->mainTexture = texture;
        return material;
    };
    MakeMeshObject("mipmapped", Mesh::Primitive("Quad"), ramp(true), {0, 2, 0}, Vector3::zero, {12, 3, 1});
    MakeMeshObject("plain", Mesh::Primitive("Quad"), ramp(false), {0, -2, 0}, Vector3::zero, {12, 3, 1});
    Frame frame = Render();
    int top = static_cast<int>(camera->WorldToScreenPoint({0, 2, 0}).y);
    int bottom = static_cast<int>(camera->WorldToScreenPoint({0, -2, 0}).y);
    int lit = 0;
    // Crossing the full width also checks the blended colours between texels, since 16 texels are
    // stretched over many more pixels.
    for (int x = 0; x < kWidth; ++x) {
        SCOPED_TRACE(x);
        Color32 a = frame.At(x, top), b = frame.At(x, bottom);
        // Blue is 255 - v, and v goes no higher than 8 * 31 = 248, so the ramp always has some
        // blue and the background has none.
        lit += a.b > 0;
        EXPECT_LE(Difference(a, b), 1) << ::testing::PrintToString(a) << " vs " << ::testing::PrintToString(b);
    }
    // Two black rows would agree as well, so the quads must be seen to cover more than half of the
    // width.
    EXPECT_GT(lit, kWidth / 2);
}
