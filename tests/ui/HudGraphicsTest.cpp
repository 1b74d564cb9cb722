/*
 * Covers the parts a race display leans on: outlined and shadowed text, the needle of a dial, the
 * JSON dump of what the UI shows, and the switch that turns a car's controller on and off. The
 * text and needle tests read the frame's draw lists, while the dump tests parse the written JSON
 * back, so they check its escaping as well as its content. The car test uses no canvas; it watches
 * the enabled flags of recorder behaviours on a small object tree.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "UITest.h"
#include "platform/carphysics/CarPhysics.h"
#include "platform/core/Time.h"
#include "platform/json/JsonValue.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Needle.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIDump.h"
#include "support/TestBehaviours.h"

namespace {

class HudGraphics : public UITest {
protected:
    // Anchors and pivot are all at the lower left, so corner is the label's lower left corner,
    // measured from that of its parent.
    Text* MakeLabel(const char* name, GameObject* parent, Vector2 corner, Vector2 size, const char* words) {
        GameObject* object = MakeRect(name, parent, corner, size, {0, 0}, {0, 0}, {0, 0});
        Text* text = object->AddComponent<Text>();
        text->text = words;
        return text;
    }
    std::vector<UIText> Texts() const {
        std::vector<UIText> texts;
        for (const UIDrawList& list : Frame())
            for (const UIDrawItem& item : list.items)
                if (item.kind == UIDrawItem::Kind::Text) texts.push_back(item.text);
        return texts;
    }
};

TEST_F(HudGraphics, AnOutlinedTextSendsOneRunCarryingItsRimAndShadowFadedWithIt) {
    GameObject* canvas = MakeCanvas();
    Text* text = MakeLabel("Lap", canvas, {100, 100}, {300, 50}, "LAP :1/3");
    // Half alpha, so that fading shows: the rim's 1 must come out as 0.5 and the shadow's 0.6 as
    // 0.3, while their other channels stay as set.
    text->color = Color(1, 1, 1, 0.5f);
    std::vector<UIText> runs = Texts();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].outlineWidth, 0) << "no rim by default";
    EXPECT_EQ(runs[0].shadowOffset, Vector2::zero) << "no shadow by default";

    text->outlineWidth = 2;
    text->outlineColor = Color(0, 0, 0, 1);
    // A positive y here means down, but the run counts y upwards, so it must arrive as -3.
    text->shadowOffset = {3, 3};
    text->shadowColor = Color(0.2f, 0, 0, 0.6f);
    runs = Texts();
    ASSERT_EQ(runs.size(), 1u) << "rim and shadow are drawn with the glyphs, not as copies";
    EXPECT_EQ(runs[0].color, Color(1, 1, 1, 0.5f));
    EXPECT_FLOAT_EQ(runs[0].outlineWidth, 2);
    EXPECT_EQ(runs[0].outlineColor, Color(0, 0, 0, 0.5f)) << "the rim fades with the text";
    EXPECT_EQ(runs[0].shadowOffset, Vector2(3, -3)) << "the shadow falls down the screen";
    EXPECT_EQ(runs[0].shadowColor, Color(0.2f, 0, 0, 0.3f)) << "the shadow fades with the text";
}

TEST_F(HudGraphics, ANeedleReachesOutFromItsPivotTowardsItsAngle) {
    GameObject* canvas = MakeCanvas();
    // The pivot is the middle of the left edge, placed at (960, 540), so the 200 long box turns
    // about its left end.
    GameObject* object = MakeRect("Needle", canvas, {960, 540}, {200, 10}, {0, 0}, {0, 0}, {0, 0.5f});
    Needle* needle = object->AddComponent<Needle>();
    needle->tail = 0;
    // The direction is the sum of both angles: 190 - 100 = 90 points straight up, and 190 + 20 =
    // 210 points down to the left, at (-0.866, -0.5).
    struct Case {
        float baseAngle, z;
        Vector2 tip;  // direction of the far end from the pivot
    } cases[] = {{0, 0, {1, 0}}, {190, -100, {0, 1}}, {190, 20, {-0.866f, -0.5f}}, {0, -90, {0, -1}}};
    for (const Case& c : cases) {
        needle->baseAngle = c.baseAngle;
        object->transform()->SetLocalEulerAngles({0, 0, c.z});
        // The same direction may be told as 210 or as -150, which is what atan2 gives for it. The
        // remainder takes whole turns out of the difference, so both count as equal.
        EXPECT_NEAR(std::remainder(needle->pointingAngle() - std::atan2(c.tip.y, c.tip.x) * 57.29578f, 360.0f), 0,
                    0.01f);
        Vector2 far;
        // Starts below any length, so the first quad is always taken and far gets a value along
        // with it.
        float reach = -1;
        for (const UIDrawList& list : Frame())
            for (const UIDrawItem& item : list.items) {
                Vector2 centre = (item.quad.min + item.quad.max) * 0.5f - Vector2(960, 540);
                if (centre.magnitude() > reach) reach = centre.magnitude(), far = centre;
            }
        // The distance is to the centre of the farthest quad, not to its outer edge, so the 200 is
        // matched with some slack.
        EXPECT_NEAR(reach, 200, 6) << c.z;
        EXPECT_NEAR(far.x / reach, c.tip.x, 0.02f) << c.z;
        EXPECT_NEAR(far.y / reach, c.tip.y, 0.02f) << c.z;
    }
}

TEST_F(HudGraphics, TheUiDumpListsVisibleTextsWithPathsColoursAndTopLeftRectangles) {
    GameObject* canvas = MakeCanvas("Canvas");
    GameObject* panel = MakeRect("RacePanel", canvas, {0, 0}, {1920, 1080}, {0, 0}, {1, 1}, {0.5f, 0.5f});
    // Without a size of its own the stretched panel matches the canvas, so the labels' corners
    // count from the screen's corner.
    panel->GetComponent<RectTransform>()->sizeDelta = {0, 0};
    Text* rank = MakeLabel("Rank", panel, {40, 1000}, {300, 60}, "POS :2/4");
    rank->color = Color(1, 0.5f, 0, 1);
    MakeLabel("Empty", panel, {40, 900}, {300, 60}, "");
    // Quotation marks and a line break have to be escaped in JSON; parsing must give back the same
    // characters.
    Text* quoted = MakeLabel("Quote", panel, {40, 800}, {300, 60}, "say \"hi\"\n");
    GameObject* hidden = MakeRect("Hidden", canvas, {0, 0}, {10, 10});
    hidden->AddComponent<Text>()->text = "not seen";
    hidden->SetActive(false);
    MakeLabel("Clear", panel, {40, 700}, {300, 60}, "faded out")->color = Color(1, 1, 1, 0);
    MakeRect("Faded", canvas, {0, 0}, {10, 10})->AddComponent<CanvasGroup>()->alpha = 0.25f;
    Text* faded = MakeLabel("Line", GameObject::Find("Faded"), {0, 0}, {10, 10}, "half seen");
    (void)quoted;
    (void)faded;

    JsonValue::ParseResult dump = JsonValue::Parse(UIDump::Describe());
    ASSERT_TRUE(dump.ok) << dump.error << "\n" << UIDump::Describe();
    const JsonValue& texts = *dump.value.Find("texts");
    // Six texts were made and three count: Rank, Quote and Line. Empty has no characters, Hidden
    // is inactive and Clear has an alpha of 0.
    ASSERT_EQ(texts.size(), 3u) << UIDump::Describe();
    EXPECT_EQ(texts[0].Find("path")->asString(), "Canvas/RacePanel/Rank");
    EXPECT_EQ(texts[0].Find("text")->asString(), "POS :2/4");
    const JsonValue& colour = *texts[0].Find("color");
    EXPECT_DOUBLE_EQ(colour[1].asDouble(), 0.5);
    const JsonValue& rect = *texts[0].Find("rect");
    EXPECT_DOUBLE_EQ(rect[0].asDouble(), 40);
    EXPECT_DOUBLE_EQ(rect[1].asDouble(), 20) << "1080 - 1000 - 60, from the top";
    EXPECT_DOUBLE_EQ(rect[2].asDouble(), 300);
    EXPECT_DOUBLE_EQ(rect[3].asDouble(), 60);
    EXPECT_EQ(texts[1].Find("text")->asString(), "say \"hi\"\n");
    EXPECT_DOUBLE_EQ((*texts[2].Find("color"))[3].asDouble(), 0.25) << "as faded as it is drawn";
}

TEST_F(HudGraphics, AScheduledDumpIsWrittenOnceAtItsTimeAndTheGameGoesOn) {
    MakeLabel("Rank", MakeCanvas("Canvas"), {0, 0}, {100, 20}, "POS :1/1");
    TempDir folder;
    const std::string path = folder.path() + "/ui.json";
    UIDump::Schedule(path, 0.5);
    // Stops short of the set time, so no file may exist yet. The next 0.2 seconds pass 0.5, and
    // the recorded time may be off by one frame of 1/60 second.
    RunSeconds(0.4f);
    EXPECT_FALSE(std::ifstream(path).good());
    RunSeconds(0.2f);
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    JsonValue::ParseResult dump = JsonValue::Parse(text.str());
    ASSERT_TRUE(dump.ok) << text.str();
    EXPECT_NEAR(dump.value.Find("time")->asDouble(), 0.5, 1.0 / 60);
    EXPECT_FALSE(UIDump::pending());

    // A time of 0 is due at once, so a single step is enough to try the write into a folder that
    // does not exist.
    UIDump::Schedule(folder.path() + "/no/such/folder/ui.json", 0);
    Step(1);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "dump-ui: cannot write")) << "a bad path is reported, not fatal";
}

TEST_F(HudGraphics, TheCarPhysicsControllerSwitchesTheRegisteredBehavioursOfACarOnly) {
    GameObject* car = GameObject::Create("Car");
    auto* input = car->AddComponent<Recorder>();
    GameObject* wheel = GameObject::Create("Wheel");
    wheel->transform()->SetParent(car->transform());
    auto* below = wheel->AddComponent<Recorder>();
    EXPECT_FALSE(CarPhysics::ControllerEnabled(car)) << "none of its behaviours registered, nothing to switch";
    // With no type registered this must change nothing, so the recorder stays enabled.
    CarPhysics::SetControllerEnabled(car, false);
    EXPECT_TRUE(input->enabled());

    // Behaviours are registered by type name. The wheel carries a Recorder too, which shows that
    // the switch looks at the car object itself and leaves its children alone.
    CarPhysics::RegisterControllerType("Recorder");
    CarPhysics::SetControllerEnabled(car, false);
    EXPECT_FALSE(input->enabled());
    EXPECT_TRUE(below->enabled()) << "the car's own controller, not its parts'";
    EXPECT_FALSE(CarPhysics::ControllerEnabled(car));
    CarPhysics::SetControllerEnabled(car, true);
    EXPECT_TRUE(CarPhysics::ControllerEnabled(car));
    // A null car must be accepted quietly; the test passes by getting past this call.
    CarPhysics::SetControllerEnabled(nullptr, false);
}

}  // namespace
