/*
 * Builds small canvases in code and checks the quads and text runs they put into the frame's draw
 * lists: geometry, texture coordinates, colour, clipping, order and font size. A test makes its
 * objects with the fixture's helpers, sets fields on the components, then reads the result through
 * Quads, Texts or Order, which flatten the lists from Frame into plain vectors. Those vectors are
 * snapshots, so after changing a component a test has to collect again to see the effect.
 */
#include <gtest/gtest.h>

#include "UITest.h"
#include "platform/render/Texture2D.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/CanvasRenderer.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace {

class DrawListTest : public UITest {
protected:
    // Every quad of the frame's lists, in drawing order.
    std::vector<UIQuad> Quads() const {
        std::vector<UIQuad> quads;
        for (const UIDrawList& list : Frame())
            for (const UIDrawItem& item : list.items)
                if (item.kind == UIDrawItem::Kind::Quad) quads.push_back(item.quad);
        return quads;
    }
    std::vector<UIText> Texts() const {
        std::vector<UIText> texts;
        for (const UIDrawList& list : Frame())
            for (const UIDrawItem& item : list.items)
                if (item.kind == UIDrawItem::Kind::Text) texts.push_back(item.text);
        return texts;
    }
    // The draw order, told by the red channel each image was given.
    std::vector<int> Order() const {
        std::vector<int> order;
        // Adding 0.5 before the cast rounds to the nearest tag; a bare cast would turn a product
        // of 2.9999 into 2.
        for (const UIQuad& quad : Quads()) order.push_back(static_cast<int>(quad.color.r * 10 + 0.5f));
        return order;
    }
    // The tag goes into red in tenths, 4 becoming 0.4, and Order multiplies it back. Tags must
    // differ within a test, since size and offset are the same for all.
    Image* Tagged(const char* name, GameObject* parent, int tag) {
        Image* image = MakeImage(name, parent, {0, 0}, {10, 10});
        image->color = Color(tag / 10.0f, 0, 0, 1);
        return image;
    }
};

// One row of the fill table: the settings, then the rectangle and texture coordinates that must
// remain. Origin 0 keeps the left or bottom part, 1 the right or top.
struct FillCase {
    const char* name;
    FillMethod method;
    int origin;
    float amount;
    Vector2 min, max, uvMin, uvMax;  // for an image at (100, 100), 200 x 100
};

class FillGeometry : public DrawListTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(FillGeometry, CutsTheQuadAndItsTextureCoordinates) {
    const FillCase& c = GetParam();
    Image* bar = MakeImage("Bar", MakeCanvas(), {100, 100}, {200, 100});
    bar->imageType = ImageType::Filled;
    bar->fillMethod = c.method;
    bar->fillOrigin = c.origin;
    bar->SetFillAmount(c.amount);
    std::vector<UIQuad> quads = Quads();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].min, c.min);
    EXPECT_EQ(quads[0].max, c.max);
    EXPECT_EQ(quads[0].uvMin, c.uvMin);
    EXPECT_EQ(quads[0].uvMax, c.uvMax);
    EXPECT_EQ(quads[0].fillMethod, 0) << "already cut: the renderer draws it plain";
}

// The image spans x 100 to 300 and y 100 to 200. A quarter of its width is 50, so filled from the
// right it keeps x 250 to 300 and u 0.75 to 1. The lambda makes the row's name part of the test's
// name, so names must be unique and hold just letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    MethodsOriginsAmounts, FillGeometry,
    ::testing::Values(
        FillCase{"HorizontalFromLeft", FillMethod::Horizontal, 0, 0.25f, {100, 100}, {150, 200}, {0, 0}, {0.25f, 1}},
        FillCase{"HorizontalFromRight", FillMethod::Horizontal, 1, 0.25f, {250, 100}, {300, 200}, {0.75f, 0}, {1, 1}},
        FillCase{"VerticalFromBottom", FillMethod::Vertical, 0, 0.5f, {100, 100}, {300, 150}, {0, 0}, {1, 0.5f}},
        FillCase{"VerticalFromTop", FillMethod::Vertical, 1, 0.5f, {100, 150}, {300, 200}, {0, 0.5f}, {1, 1}},
        FillCase{"FullAmount", FillMethod::Horizontal, 0, 1, {100, 100}, {300, 200}, {0, 0}, {1, 1}},
        FillCase{"AboveOneIsClampedToFull", FillMethod::Vertical, 0, 1.7f, {100, 100}, {300, 200}, {0, 0}, {1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DrawListTest, AnEmptyFillDrawsNothingAndTheAmountStaysInRange) {
    Image* bar = MakeImage("Bar", MakeCanvas(), {100, 100}, {200, 100});
    bar->imageType = ImageType::Filled;
    // Zero and a negative amount end alike: the amount reads back as 0 and no quad is sent, not
    // even one of zero width.
    for (float amount : {0.0f, -0.3f}) {
        bar->SetFillAmount(amount);
        EXPECT_EQ(bar->fillAmount(), 0);
        EXPECT_TRUE(Quads().empty()) << amount;
    }
    bar->SetFillAmount(3);
    EXPECT_EQ(bar->fillAmount(), 1);
}

// A round sweep can't be had by trimming a rectangle, so the quad keeps the full 80 x 80 box and
// carries method, amount, origin and direction for the renderer to apply.
TEST_F(DrawListTest, RadialFillsGoToTheRendererWithTheirSweep) {
    Image* dial = MakeImage("Dial", MakeCanvas(), {100, 100}, {80, 80});
    dial->imageType = ImageType::Filled;
    dial->fillMethod = FillMethod::Radial360;
    dial->fillOrigin = 3;
    dial->fillClockwise = false;
    dial->SetFillAmount(0.4f);
    std::vector<UIQuad> quads = Quads();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].min, Vector2(100, 100));
    EXPECT_EQ(quads[0].max, Vector2(180, 180));
    EXPECT_EQ(quads[0].fillMethod, 3);
    EXPECT_FLOAT_EQ(quads[0].fillAmount, 0.4f);
    EXPECT_EQ(quads[0].fillOrigin, 3);
    EXPECT_FALSE(quads[0].fillClockwise);
}

TEST_F(DrawListTest, ASimpleImageIgnoresItsFillAmount) {
    Image* plain = MakeImage("Plain", MakeCanvas(), {0, 0}, {50, 50});
    // Were the amount applied, one side of the 50 x 50 quad would shrink to 10.
    plain->SetFillAmount(0.2f);
    std::vector<UIQuad> quads = Quads();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].max, Vector2(50, 50));
    EXPECT_EQ(quads[0].fillMethod, 0);
}

TEST_F(DrawListTest, QuadsArePixelsOfTheScaledCanvasWithTheirTexture) {
    // This screen is two thirds of 1920 x 1080, so canvas units shrink by 2/3: the corner (300,
    // 150) becomes (200, 100) and the size 600 x 300 becomes 400 x 200, which puts the far corner
    // at (600, 300).
    Canvas::SetScreenSize({1280, 720});
    Image* image = MakeImage("Logo", MakeCanvas(), {300, 150}, {600, 300});
    auto texture = std::make_shared<Texture2D>(64, 32);
    image->sprite = texture;
    image->color = Color(1, 0.5f, 0.25f, 1);
    std::vector<UIQuad> quads = Quads();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].min, Vector2(200, 100));
    EXPECT_EQ(quads[0].max, Vector2(600, 300));
    EXPECT_EQ(quads[0].texture, texture.get());
    EXPECT_EQ(quads[0].color, Color(1, 0.5f, 0.25f, 1));

    // A 2:1 sprite in a 4:3 box keeps its shape, centred.
    image->GetComponent<RectTransform>()->sizeDelta = {600, 450};
    // In pixels the box is now 400 x 300, from (200, 100) to (600, 400). At full width the sprite
    // is 200 high, and the spare 100 is split evenly, giving y 150 to 350.
    image->preserveAspect = true;
    quads = Quads();
    EXPECT_EQ(quads[0].min, Vector2(200, 150));
    EXPECT_EQ(quads[0].max, Vector2(600, 350));

    // The texture's size is taken in canvas units; the 2/3 screen scale plays no part.
    image->SetNativeSize();
    EXPECT_EQ(image->GetComponent<RectTransform>()->sizeDelta, Vector2(64, 32));
}

TEST_F(DrawListTest, ARawImageShowsItsPartOfTheTexture) {
    auto* raw = MakeRect("Minimap", MakeCanvas(), {0, 0}, {256, 256}, {0, 0}, {0, 0}, {0, 0})->AddComponent<RawImage>();
    auto texture = std::make_shared<Texture2D>(128, 128);
    raw->texture = texture;
    // The numbers are x, y, width and height, so uvMax is a sum: 0.25 + 0.5 and 0.5 + 0.25.
    raw->uvRect = {0.25f, 0.5f, 0.5f, 0.25f};
    std::vector<UIQuad> quads = Quads();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].texture, texture.get());
    EXPECT_EQ(quads[0].uvMin, Vector2(0.25f, 0.5f));
    EXPECT_EQ(quads[0].uvMax, Vector2(0.75f, 0.75f));
}

TEST_F(DrawListTest, ChildrenDrawAfterTheirParentsInChildOrder) {
    GameObject* canvas = MakeCanvas();
    Image* panel = Tagged("Panel", canvas, 1);
    Image* first = Tagged("First", panel->gameObject(), 2);
    Tagged("Deep", first->gameObject(), 3);
    Tagged("Second", panel->gameObject(), 4);
    Tagged("After", canvas, 5);
    EXPECT_EQ(Order(), (std::vector<int>{1, 2, 3, 4, 5}));

    // Moving First takes its child Deep along, so 2 and 3 go behind 4 together. After is a child
    // of the canvas and stays last.
    first->transform()->SetAsLastSibling();
    EXPECT_EQ(Order(), (std::vector<int>{1, 4, 2, 3, 5}));
}

TEST_F(DrawListTest, CanvasesDrawInSortingOrderOneListEach) {
    GameObject* hud = MakeCanvas("Hud", 5);
    GameObject* back = MakeCanvas("Back", -1);
    GameObject* overlay = MakeCanvas("Overlay", 5);
    Tagged("H", hud, 1);
    Tagged("B", back, 2);
    Tagged("O", overlay, 3);
    std::vector<UIDrawList> lists = Frame();
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_EQ(Order(), (std::vector<int>{2, 1, 3})) << "lowest order first; ties keep creation order";

    // A disabled canvas loses its list altogether; it does not leave an empty one behind.
    overlay->GetComponent<Canvas>()->SetEnabled(false);
    EXPECT_EQ(Frame().size(), 2u);
    EXPECT_EQ(Order(), (std::vector<int>{2, 1}));
}

TEST_F(DrawListTest, InactiveObjectsAndDisabledParts) {
    GameObject* canvas = MakeCanvas();
    Image* panel = Tagged("Panel", canvas, 1);
    Tagged("Child", panel->gameObject(), 2);
    GameObject* hidden = Tagged("Hidden", canvas, 3)->gameObject();
    Tagged("UnderHidden", hidden, 4);
    GameObject* nested = MakeRect("Nested", canvas, {0, 0}, {10, 10});
    nested->AddComponent<Canvas>();
    Tagged("InNested", nested, 5);

    // The two switches reach differently far: an inactive object takes its whole branch along, so
    // 3 and 4 vanish, while a disabled image drops its own quad 1 and leaves child 2.
    hidden->SetActive(false);
    panel->SetEnabled(false);
    EXPECT_EQ(Order(), (std::vector<int>{2, 5})) << "a disabled image still lets its children draw";

    nested->GetComponent<Canvas>()->SetEnabled(false);
    EXPECT_EQ(Order(), (std::vector<int>{2})) << "a disabled nested canvas hides its branch";
}

// A group's alpha also covers the image on its own object: 0.8 * 0.5 = 0.4. The inner quad gets
// both groups, 0.5 * 0.5 = 0.25; the outer image's own 0.8 is not passed down, or 0.2 would
// result.
TEST_F(DrawListTest, CanvasGroupsMultiplyTheAlphaDownTheBranch) {
    GameObject* canvas = MakeCanvas();
    Image* outer = MakeImage("Outer", canvas, {0, 0}, {10, 10});
    outer->color = Color(1, 1, 1, 0.8f);
    outer->gameObject()->AddComponent<CanvasGroup>()->alpha = 0.5f;
    Image* inner = MakeImage("Inner", outer->gameObject(), {0, 0}, {10, 10});
    auto* innerGroup = inner->gameObject()->AddComponent<CanvasGroup>();
    innerGroup->alpha = 0.5f;

    std::vector<UIQuad> quads = Quads();
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_FLOAT_EQ(quads[0].color.a, 0.4f);
    EXPECT_FLOAT_EQ(quads[1].color.a, 0.25f);

    innerGroup->ignoreParentGroups = true;
    EXPECT_FLOAT_EQ(Quads()[1].color.a, 0.5f);

    // Fully faded out: nothing is sent to the renderer.
    outer->gameObject()->GetComponent<CanvasGroup>()->alpha = 0;
    // Needed for the next check: a group that ignores its parents would not be reached by the
    // outer alpha of 0.
    innerGroup->ignoreParentGroups = false;
    EXPECT_TRUE(Quads().empty());
}

TEST_F(DrawListTest, AMaskClipsWhatIsBelowIt) {
    GameObject* canvas = MakeCanvas();
    Image* window = MakeImage("Window", canvas, {100, 100}, {200, 200});
    window->gameObject()->AddComponent<RectMask2D>();
    // The content reaches past the window on all sides, yet its clip rectangle is the window's,
    // (100, 100) to (300, 300). In drawing order it is quad 1.
    MakeImage("Content", window->gameObject(), {-50, -50}, {400, 400});
    MakeImage("Outside", canvas, {0, 0}, {50, 50});
    std::vector<UIQuad> quads = Quads();
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_EQ(quads[1].clipMin, Vector2(100, 100));
    EXPECT_EQ(quads[1].clipMax, Vector2(300, 300));
    // An unclipped quad has its clip corner hugely far out, so a bound is checked and not an exact
    // value.
    EXPECT_LT(quads[0].clipMin.x, -1e8f) << "the mask's own image is not clipped";
    EXPECT_LT(quads[2].clipMin.x, -1e8f);
}

// An anchor and the signs expected for it: x is -1 for left and 1 for right, y is 1 for upper and
// -1 for lower, and 0 is the middle of either.
struct AlignCase {
    TextAnchor anchor;
    int x, y;
};

class TextAlignment : public DrawListTest, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(TextAlignment, MapsTheNineAnchors) {
    Text* text = MakeRect("Label", MakeCanvas(), {0, 0}, {200, 50})->AddComponent<Text>();
    text->text = "LAP 1/3";
    text->alignment = GetParam().anchor;
    std::vector<UIText> texts = Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].alignX, GetParam().x);
    EXPECT_EQ(texts[0].alignY, GetParam().y);
}

INSTANTIATE_TEST_SUITE_P(
    Anchors, TextAlignment,
    ::testing::Values(AlignCase{TextAnchor::UpperLeft, -1, 1}, AlignCase{TextAnchor::UpperCenter, 0, 1},
                      AlignCase{TextAnchor::UpperRight, 1, 1}, AlignCase{TextAnchor::MiddleLeft, -1, 0},
                      AlignCase{TextAnchor::MiddleCenter, 0, 0}, AlignCase{TextAnchor::MiddleRight, 1, 0},
                      AlignCase{TextAnchor::LowerLeft, -1, -1}, AlignCase{TextAnchor::LowerCenter, 0, -1},
                      AlignCase{TextAnchor::LowerRight, 1, -1}));

TEST_F(DrawListTest, TextRunsCarryPixelSizeBoldAndColour) {
    Canvas::SetScreenSize({1280, 720});
    Text* text = MakeRect("Lap", MakeCanvas(), {0, 0}, {300, 60}, {0, 1}, {0, 1}, {0, 1})->AddComponent<Text>();
    text->text = "LAP 2/3";
    text->fontSize = 30;
    text->color = Color::yellow;
    std::vector<UIText> texts = Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "LAP 2/3");
    // At the 2/3 scale size 30 becomes 20 and the 300 x 60 box 200 x 40. It hangs from the top
    // left corner of a 720 high screen, hence y 680 to 720.
    EXPECT_FLOAT_EQ(texts[0].fontSize, 20);
    EXPECT_EQ(texts[0].min, Vector2(0, 680));
    EXPECT_EQ(texts[0].max, Vector2(200, 720));
    EXPECT_EQ(texts[0].color, Color::yellow);
    EXPECT_FALSE(texts[0].bold);

    text->fontStyle = FontStyle::Bold;
    EXPECT_TRUE(Texts()[0].bold);
    // Back to the normal style first, so that the bold flag can come from the font's name alone.
    text->fontStyle = FontStyle::Normal;
    text->font = "DejaVuSans-Bold";
    EXPECT_TRUE(Texts()[0].bold);

    text->text.clear();
    EXPECT_TRUE(Texts().empty());
}

TEST_F(DrawListTest, BestFitPicksTheLargestSizeThatFits) {
    Text* text = MakeRect("Message", MakeCanvas(), {0, 0}, {400, 60})->AddComponent<Text>();
    text->resizeTextForBestFit = true;
    text->resizeTextMinSize = 10;
    text->resizeTextMaxSize = 60;
    auto fits = [](const std::string& line, float size) {
        Vector2 need = Text::Measure(line, size, false);
        return need.x <= 400 && need.y <= 60;
    };
    // A long line is held back by the width, a short one by the height.
    for (std::string line : {"You were eliminated from the race.", "GO!"}) {
        text->text = line;
        // The size must fit while one larger must not, which pins it to the largest that does.
        // Staying strictly between 10 and 60 shows that the box decided, not one of the limits.
        float size = text->shownFontSize();
        EXPECT_GT(size, 10) << line;
        EXPECT_LT(size, 60) << line;
        EXPECT_TRUE(fits(line, size)) << line;
        EXPECT_FALSE(fits(line, size + 1)) << line;
        EXPECT_FLOAT_EQ(Texts()[0].fontSize, size);
    }
    text->text = std::string(200, 'W');
    EXPECT_EQ(text->shownFontSize(), 10) << "nothing fits: the smallest size";
    // With best fit off fontSize counts again; it was not set here, so 14 is its default.
    text->resizeTextForBestFit = false;
    EXPECT_EQ(text->shownFontSize(), 14);
}

}  // namespace
