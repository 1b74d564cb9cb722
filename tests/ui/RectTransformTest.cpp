/*
 * Checks the layout arithmetic that turns anchors, pivot, position and size into rectangles, with
 * the results worked out by hand. Tests build small trees under a canvas and read them back as
 * window pixels, canvas units or local coordinates. Two parameterised suites cover single
 * rectangles and canvas scaling; the rest cover nesting, scale, moving by pixel and by edge, and
 * rectangles outside a canvas. Window coordinates have y pointing up, so a rectangle's x and y are
 * its bottom left corner.
 */
#include <gtest/gtest.h>

#include "UITest.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

namespace {

// Compares field by field, and EXPECT_NEAR goes on after a failure, so one run shows every field
// that is off.
void ExpectRect(const Rect& actual, const Rect& expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.width, expected.width, tolerance);
    EXPECT_NEAR(actual.height, expected.height, tolerance);
}

// Anchors and pivot are fractions, of the parent and of the rectangle itself. The size is the
// parent's span between the anchors plus sizeDelta, so a negative sizeDelta leaves margins on a
// stretched rectangle.
struct PlacementCase {
    const char* name;
    Vector2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    Rect expected;  // window pixels on a 1920x1080 screen, canvas scale 1
};

class RectTransformTest : public UITest {};

// The parameter interface is added beside UITest, so a table-driven case still gets the UI helpers
// of the fixture.
class Placement : public UITest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(Placement, PlacesTheRectangleInsideTheCanvas) {
    const PlacementCase& c = GetParam();
    GameObject* canvas = MakeCanvas();
    GameObject* box = MakeRect("Box", canvas, c.anchoredPosition, c.sizeDelta, c.anchorMin, c.anchorMax, c.pivot);
    ExpectRect(box->GetComponent<RectTransform>()->screenRect(), c.expected);
}

// In PartialSpanPivotLow the anchors span half the canvas, 960x540, and sizeDelta makes it
// 970x550. The pivot is the low corner, so it lies at 480 + 5 and 270 + 5. The last argument names
// each case after its first field; GoogleTest needs those names unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    AnchorsPivotsSizes, Placement,
    ::testing::Values(
        PlacementCase{"Centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {860, 490, 200, 100}},
        PlacementCase{"BottomLeftCorner", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {10, 20, 100, 50}},
        PlacementCase{"TopRightInset", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {300, 80}, {1610, 990, 300, 80}},
        PlacementCase{"StretchedWithMargins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -20}, {20, 10, 1880, 1060}},
        PlacementCase{"TopBar", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 100}, {0, 980, 1920, 100}},
        PlacementCase{
            "PartialSpanPivotLow", {0.25f, 0.25f}, {0.75f, 0.75f}, {0, 0}, {5, 5}, {10, 10}, {485, 275, 970, 550}},
        PlacementCase{
            "PivotTopLeftAtCentre", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 1}, {0, 0}, {100, 100}, {960, 440, 100, 100}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RectTransformTest, LocalRectIsAroundThePivotAndIgnoresPosition) {
    GameObject* canvas = MakeCanvas();
    auto* rect = MakeRect("Box", canvas, {300, -200}, {100, 40}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 1})
                     ->GetComponent<RectTransform>();
    // The pivot is the origin. With the pivot at the top left, the box runs from 0 to 100 in x and
    // from -40 to 0 in y, and the anchored position {300, -200} does not show.
    ExpectRect(rect->rect(), {0, -40, 100, 40});
    Vector3 corners[4];
    rect->GetLocalCorners(corners);
    EXPECT_EQ(corners[0], Vector3(0, -40, 0));
    EXPECT_EQ(corners[2], Vector3(100, 0, 0));
}

TEST_F(RectTransformTest, NestedRectanglesFollowTheirParents) {
    GameObject* canvas = MakeCanvas();
    GameObject* panel = MakeRect("Panel", canvas, {0, 0}, {800, 400});
    GameObject* badge = MakeRect("Badge", panel, {-10, 10}, {100, 50}, {1, 0}, {1, 0}, {1, 0});
    GameObject* fill = MakeRect("Fill", badge, {0, 0}, {-10, -10}, {0, 0}, {1, 1});
    ExpectRect(panel->GetComponent<RectTransform>()->screenRect(), {560, 340, 800, 400});
    // The panel's bottom right corner is at (1360, 340). The badge's own bottom right corner goes
    // 10 left and 10 up from there, to (1350, 350), so its left edge is at 1250.
    ExpectRect(badge->GetComponent<RectTransform>()->screenRect(), {1250, 350, 100, 50});
    // Stretched over the 100x50 badge and 10 smaller each way, the fill keeps a margin of 5 on
    // every side.
    ExpectRect(fill->GetComponent<RectTransform>()->screenRect(), {1255, 355, 90, 40});

    // Moving the parent carries the children.
    panel->GetComponent<RectTransform>()->anchoredPosition = {100, 0};
    ExpectRect(fill->GetComponent<RectTransform>()->screenRect(), {1355, 355, 90, 40});
}

TEST_F(RectTransformTest, AnObjectWithoutARectTransformPassesItsParentsRectangleOn) {
    GameObject* canvas = MakeCanvas();
    GameObject* panel = MakeRect("Panel", canvas, {0, 0}, {800, 400});
    GameObject* group = GameObject::Create("Group");
    group->transform()->SetParent(panel->transform(), false);
    // Anchors over the whole parent with no extra size make the child exactly as large as the
    // rectangle it is resolved against, so the result shows that the panel's came through the
    // group.
    GameObject* child = MakeRect("Child", group, {0, 0}, {0, 0}, {0, 0}, {1, 1});
    ExpectRect(child->GetComponent<RectTransform>()->screenRect(), {560, 340, 800, 400});
}

TEST_F(RectTransformTest, WorldCornersAreWindowPixelsClockwiseFromBottomLeft) {
    GameObject* canvas = MakeCanvas();
    auto* rect = MakeRect("Box", canvas, {10, 20}, {100, 50}, {0, 0}, {0, 0}, {0, 0})->GetComponent<RectTransform>();
    Vector3 corners[4];
    rect->GetWorldCorners(corners);
    EXPECT_EQ(corners[0], Vector3(10, 20, 0));   // bottom-left
    EXPECT_EQ(corners[1], Vector3(10, 70, 0));   // top-left
    EXPECT_EQ(corners[2], Vector3(110, 70, 0));  // top-right
    EXPECT_EQ(corners[3], Vector3(110, 20, 0));  // bottom-right
}

TEST_F(RectTransformTest, ScaleWorksAboutThePivotAndCarriesToChildren) {
    GameObject* canvas = MakeCanvas();
    GameObject* box = MakeRect("Box", canvas, {0, 0}, {100, 100}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0});
    GameObject* inner = MakeRect("Inner", box, {0, 0}, {0, 0}, {0.5f, 0}, {1, 1});
    box->transform()->SetLocalScale({2, 3, 1});
    auto* rect = box->GetComponent<RectTransform>();
    // The pivot is the bottom left corner at the canvas centre, (960, 540), so that corner stays
    // while the box grows to 200x300.
    ExpectRect(rect->screenRect(), {960, 540, 200, 300});
    // Inner takes the right half of the unscaled box, 50x100 starting at 50. The parent's scale
    // turns this into 100x300 starting 100 pixels to the right of 960.
    ExpectRect(inner->GetComponent<RectTransform>()->screenRect(), {1060, 540, 100, 300});
    ExpectRect(rect->rect(), {0, 0, 100, 100});  // rect is the unscaled size
}

// One window size with the settings that choose the scale. A match of 0 follows the width, 1 the
// height, and values between blend the two ratios.
struct ScaleCase {
    const char* name;
    Vector2 screen;
    CanvasScaleMode mode;
    float match;
    float expected;
};

class CanvasScaling : public UITest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(CanvasScaling, ScalesFromTheReferenceResolution) {
    const ScaleCase& c = GetParam();
    Canvas::SetScreenSize(c.screen);
    GameObject* object = MakeCanvas();
    Canvas* canvas = object->GetComponent<Canvas>();
    canvas->scaleMode = c.mode;
    canvas->matchWidthOrHeight = c.match;
    // Set in every case, but it counts only in ConstantPixelSize mode, so the other cases also
    // show that it is ignored there.
    canvas->constantScaleFactor = 1.5f;
    EXPECT_NEAR(canvas->scaleFactor(), c.expected, 1e-4);
    // The canvas covers the whole window whatever its scale.
    ExpectRect(RectTransform::Resolve(*object).screenRect(), {0, 0, c.screen.x, c.screen.y}, 1e-2f);
    // In canvas units the size is pixels divided by scale. A 2560x1080 window matched by width has
    // scale 4/3, so the canvas measures 1920x810.
    ExpectRect(object->GetComponent<RectTransform>()->canvasRect(),
               {0, 0, c.screen.x / c.expected, c.screen.y / c.expected}, 1e-2f);
}

// The reference is 1920x1080. The blend multiplies powers of the two ratios and does not average
// them: at 2560x1080 the ratios are 4/3 and 1, and halfway gives the square root of 4/3, about
// 1.1547, where a mean would give 1.1667. In portrait 0.5625 and 1.7778 cancel out to 1.
INSTANTIATE_TEST_SUITE_P(
    Screens, CanvasScaling,
    ::testing::Values(ScaleCase{"Full1080p", {1920, 1080}, CanvasScaleMode::ScaleWithScreenSize, 0, 1},
                      ScaleCase{"Hd720ByWidth", {1280, 720}, CanvasScaleMode::ScaleWithScreenSize, 0, 2.0f / 3},
                      ScaleCase{"Hd720ByHeight", {1280, 720}, CanvasScaleMode::ScaleWithScreenSize, 1, 2.0f / 3},
                      ScaleCase{"UltraWideByWidth", {2560, 1080}, CanvasScaleMode::ScaleWithScreenSize, 0, 4.0f / 3},
                      ScaleCase{"UltraWideByHeight", {2560, 1080}, CanvasScaleMode::ScaleWithScreenSize, 1, 1},
                      ScaleCase{
                          "UltraWideBlended", {2560, 1080}, CanvasScaleMode::ScaleWithScreenSize, 0.5f, 1.1547005f},
                      ScaleCase{"PortraitBlended", {1080, 1920}, CanvasScaleMode::ScaleWithScreenSize, 0.5f, 1},
                      ScaleCase{"ConstantPixels", {1280, 720}, CanvasScaleMode::ConstantPixelSize, 0, 1.5f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RectTransformTest, At720pTheSameLayoutShrinksToTwoThirds) {
    Canvas::SetScreenSize({1280, 720});
    GameObject* canvas = MakeCanvas();
    auto* corner =
        MakeRect("Corner", canvas, {-30, -30}, {300, 90}, {1, 1}, {1, 1}, {1, 1})->GetComponent<RectTransform>();
    // The 30 unit inset and 300 unit width put the left edge 330 units from the right side, which
    // is 220 pixels at two thirds. Likewise 30 + 90 units from the top are 80 pixels.
    ExpectRect(corner->screenRect(), {1280 - 220, 720 - 80, 200, 60});
    ExpectRect(corner->canvasRect(), {1590, 960, 300, 90});
}

TEST_F(RectTransformTest, SetPositionPutsThePivotOnAWindowPixel) {
    Canvas::SetScreenSize({1280, 720});
    GameObject* canvas = MakeCanvas();
    GameObject* panel = MakeRect("Panel", canvas, {100, 0}, {600, 300});
    auto* marker = MakeRect("Marker", panel, {0, 0}, {20, 20})->GetComponent<RectTransform>();
    // The argument is in window pixels while the panel's offset and the marker's own position are
    // in canvas units, so the scale of 2/3 has to be divided out before the anchor point is taken
    // off.
    marker->SetPosition({100, 200});
    EXPECT_EQ(marker->position(), Vector2(100, 200));
    // Panel centre is at canvas (1060, 540); the pixel (100, 200) is canvas (150, 300).
    EXPECT_EQ(marker->anchoredPosition, Vector2(150 - 1060, 300 - 540));
}

TEST_F(RectTransformTest, OffsetsMoveTheEdgesOfAStretchedRectangle) {
    GameObject* canvas = MakeCanvas();
    auto* rect =
        MakeRect("Panel", canvas, {0, 0}, {0, 0}, {0, 0}, {1, 1}, {0.25f, 0.75f})->GetComponent<RectTransform>();
    // The off-centre pivot matters here: moving one edge changes both sizeDelta and
    // anchoredPosition, and the opposite edge must not move. Both offsets together give sizeDelta
    // (-40, -60) and anchoredPosition (0, -25).
    rect->SetOffsetMin({10, 20});
    rect->SetOffsetMax({-30, -40});
    ExpectRect(rect->screenRect(), {10, 20, 1880, 1020});
    EXPECT_EQ(rect->offsetMin(), Vector2(10, 20));
    EXPECT_EQ(rect->offsetMax(), Vector2(-30, -40));

    rect->Stretch(15);
    // An equal margin of 15 takes 30 off each dimension and replaces the uneven offsets set
    // before.
    ExpectRect(rect->screenRect(), {15, 15, 1890, 1050});
}

TEST_F(RectTransformTest, OutsideAnyCanvasTheScreenIsTheParent) {
    GameObject* loose = MakeRect("Loose", nullptr, {0, 0}, {100, 100});
    // The box is centred on a 1920x1080 screen, 960 - 50 and 540 - 50, with no canvas scale
    // applied.
    ExpectRect(loose->GetComponent<RectTransform>()->screenRect(), {910, 490, 100, 100});
    EXPECT_EQ(loose->GetComponent<RectTransform>()->rootCanvas(), nullptr);
}

TEST_F(RectTransformTest, ANestedCanvasIsLaidOutLikeAnyChild) {
    Canvas::SetScreenSize({1280, 720});
    GameObject* root = MakeCanvas("Root");
    GameObject* inner = MakeRect("Inner", root, {0, 0}, {300, 300});
    inner->AddComponent<Canvas>();
    // The root's scale of 2/3 makes the 300 unit box 200 pixels wide, centred at (640, 360). If
    // the inner canvas scaled itself again, it would come out smaller.
    ExpectRect(inner->GetComponent<RectTransform>()->screenRect(), {540, 260, 200, 200});
    EXPECT_FALSE(inner->GetComponent<Canvas>()->isRootCanvas());
    EXPECT_EQ(inner->GetComponent<Canvas>()->rootCanvas(), root->GetComponent<Canvas>());
    EXPECT_NEAR(inner->GetComponent<Canvas>()->scaleFactor(), 2.0f / 3, 1e-5);
}

}  // namespace
