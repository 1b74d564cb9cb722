/*
 * Builds UI trees from scene text and checks them the way a player meets them: parsed values,
 * layout, draw lists, clicks and the calls these trigger. The fixture's Load builds the objects
 * and places them in the active scene only when the whole text was accepted. Edited makes broken
 * variants of the one race screen, so each refusal differs from a working layout by a single
 * change. CallProbe stands at the receiving end and lists the calls that reach it.
 */
#include <gtest/gtest.h>

#include "CallProbe.h"
#include "UITest.h"
#include "platform/scene/SceneFile.h"
#include "platform/scene/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace {

// A race screen as a scene file lays it out: a controller, and a canvas
// with a panel holding a lap text, a filled bar, a drop-down and a button
// whose click calls the controller and hides the lap text.
constexpr const char* kRaceScreen = R"({
  "objects": [
    { "name": "Controller", "components": [ { "type": "CallProbe" } ] },
    { "name": "Canvas",
      "components": [ { "type": "RectTransform" },
                      { "type": "Canvas", "sortingOrder": 3, "matchWidthOrHeight": 1 } ],
      "children": [
        { "name": "RacePanel",
          "components": [ { "type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-100, -100] },
                          { "type": "CanvasGroup", "alpha": 0.5 } ],
          "children": [
            { "name": "Lap",
              "components": [ { "type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
                                "anchoredPosition": [20, -20], "sizeDelta": [300, 60] },
                              { "type": "Text", "text": "LAP 1/3", "fontSize": 40, "alignment": "MiddleCenter",
                                "fontStyle": "Bold", "color": "#ffcc00" } ] },
            { "name": "Nitro",
              "components": [ { "type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                                "sizeDelta": [400, 30] },
                              { "type": "Image", "imageType": "Filled", "fillMethod": "Horizontal", "fillAmount": 0.5,
                                "color": [0.2, 0.6, 1, 1] } ] },
            { "name": "Laps",
              "components": [ { "type": "RectTransform", "anchoredPosition": [0, -200], "sizeDelta": [300, 60] },
                              { "type": "Image" },
                              { "type": "Dropdown", "captionText": { "ref": "Canvas/RacePanel/Laps/Label" },
                                "options": ["1", "2", { "text": "3" }], "value": 2,
                                "onValueChanged": [ { "target": { "ref": "Controller" }, "method": "CallProbe.Count" } ] } ],
              "children": [
                { "name": "Label", "components": [ { "type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
                                                     "sizeDelta": [0, 0] },
                                                   { "type": "Text" } ] } ] },
            { "name": "Restart",
              "components": [ { "type": "RectTransform", "sizeDelta": [200, 80] },
                              { "type": "Image" },
                              { "type": "Button",
                                "colors": { "highlightedColor": [1, 1, 0, 1], "fadeDuration": 0 },
                                "onClick": [
                                  { "target": { "ref": "Controller" }, "method": "CallProbe.Count", "arg": 7 },
                                  { "target": { "ref": "Canvas/RacePanel/Lap" }, "method": "GameObject.SetActive",
                                    "arg": false } ] } ] } ] } ] }
  ]
})";

class SceneLayoutTest : public UITest {
protected:
    // Returns the root objects. When the text is refused nothing is placed, and the reason is in
    // error.
    std::vector<GameObject*> Load(const std::string& text, std::string& error) {
        std::vector<GameObject*> roots;
        // No such file is read: the text is passed in, and the name serves to label it, which the
        // refused layouts look for in their messages.
        if (SceneFile::BuildFromText("race.scene.json", text, roots, error))
            World::Get().PlaceInScene(roots, World::Get().activeScene());
        return roots;
    }
    // The race screen with one member of one of its components replaced.
    static std::string Edited(const std::string& from, const std::string& to) {
        std::string text = kRaceScreen;
        // Finds the first match only. CallProbe.Count appears twice, first in the drop-down's call
        // without an argument, so patterns meant for the button must include the argument 7.
        size_t at = text.find(from);
        // The pattern has to occur in the text, since replace throws on npos. The check prints the
        // pattern first; ASSERT cannot be used in a function that returns a value.
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    }
};

TEST_F(SceneLayoutTest, ALayoutFromAFileDrawsAndClicks) {
    Canvas::SetScreenSize({1280, 720});
    std::string error;
    std::vector<GameObject*> roots = Load(kRaceScreen, error);
    // Controller and Canvas are the two roots; everything else hangs below Canvas.
    ASSERT_EQ(roots.size(), 2u) << error;

    GameObject* lap = GameObject::Find("Canvas/RacePanel/Lap");
    ASSERT_NE(lap, nullptr);
    Text* text = lap->GetComponent<Text>();
    EXPECT_EQ(text->alignment, TextAnchor::MiddleCenter);
    EXPECT_EQ(text->fontStyle, FontStyle::Bold);
    Rect lapRect = lap->GetComponent<RectTransform>()->screenRect();
    // The panel is stretched with sizeDelta -100, a margin of 50 on each side, and the text sits
    // 20 further in. The canvas matches the height, 720 / 1080, so 70 units become about 46.7
    // pixels.
    EXPECT_NEAR(lapRect.x, (50 + 20) * 2.0f / 3, 1e-3);
    EXPECT_NEAR(lapRect.yMax(), 720 - (50 + 20) * 2.0f / 3, 1e-3);

    Image* nitro = GameObject::Find("Canvas/RacePanel/Nitro")->GetComponent<Image>();
    EXPECT_EQ(nitro->imageType, ImageType::Filled);
    EXPECT_FLOAT_EQ(nitro->fillAmount(), 0.5f);

    Dropdown* laps = GameObject::Find("Canvas/RacePanel/Laps")->GetComponent<Dropdown>();
    // The value counts from zero, so 2 is the third option, "3". The caption must show it straight
    // after loading, without a SetValue.
    EXPECT_EQ(laps->value(), 2);
    EXPECT_EQ(laps->GetComponentInChildren<Text>()->text, "3");

    std::vector<UIDrawList> lists = Frame();
    // The scene has a single canvas, and it yields a single draw list.
    ASSERT_EQ(lists.size(), 1u);
    const UIText* lapRun = nullptr;
    const UIQuad* nitroQuad = nullptr;
    for (const UIDrawItem& item : lists[0].items) {
        if (item.kind == UIDrawItem::Kind::Text && item.text.text == "LAP 1/3") lapRun = &item.text;
        // Quads carry no object name here, so the bar is recognised by its colour, blue 1 and
        // green 0.6. A white quad fails the test on green.
        if (item.kind == UIDrawItem::Kind::Quad && item.quad.color.b > 0.9f && item.quad.color.g < 0.7f)
            nitroQuad = &item.quad;
    }
    ASSERT_NE(lapRun, nullptr);
    EXPECT_TRUE(lapRun->bold);
    EXPECT_NEAR(lapRun->fontSize, 40 * 2.0f / 3, 1e-3);
    // The text colour #ffcc00 is opaque, so its alpha of 1 times the group's 0.5 gives 0.5. The
    // green cc is 204 / 255, or 0.8.
    EXPECT_NEAR(lapRun->color.a, 0.5f, 1e-5) << "the panel's group halves it";
    EXPECT_NEAR(lapRun->color.g, 0.8f, 1e-2);
    ASSERT_NE(nitroQuad, nullptr);
    // Half of the 400 unit bar is filled, 200 units, and the quad is cut to that width rather than
    // stretched over the whole bar.
    EXPECT_NEAR(nitroQuad->max.x - nitroQuad->min.x, 200 * 2.0f / 3, 1e-3);

    CallProbe* controller = GameObject::Find("Controller")->GetComponent<CallProbe>();
    Click(GameObject::Find("Canvas/RacePanel/Restart"));
    // The exact list also proves that loading the drop-down with value 2 did not fire its
    // onValueChanged, which calls the same method.
    EXPECT_EQ(controller->calls, (std::vector<std::string>{"Count 7"}));
    // The button's second call hid the lap text, so both entries of onClick ran.
    EXPECT_FALSE(lap->activeSelf());

    // This call has no argument in the file, so the event supplies the new value, 0.
    laps->SetValue(0);
    EXPECT_EQ(controller->calls.back(), "Count 0");
}

// One edit to the race screen, and a piece of the message it must produce. The piece need not be
// the whole message.
struct BadLayout {
    const char* name;
    const char* from;
    const char* to;
    const char* message;
};

class BadLayouts : public SceneLayoutTest, public ::testing::WithParamInterface<BadLayout> {};

TEST_P(BadLayouts, AreRefusedWithWhereAndWhy) {
    const BadLayout& c = GetParam();
    std::string error;
    std::vector<GameObject*> roots = Load(Edited(c.from, c.to), error);
    // A mistake in one call refuses the whole file: not even the valid objects are returned.
    EXPECT_TRUE(roots.empty());
    EXPECT_NE(error.find("race.scene.json"), std::string::npos) << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_EQ(GameObject::Find("Canvas"), nullptr) << "nothing is left behind";
}

// Each case spoils one thing: the method, its type, its written form, the argument, the target or
// an enum value. MissingArgument fails although the drop-down's call has none either, because a
// button click has no value of its own to pass on. The patterns that start at the target run on to
// the argument so that they hit the button's call and not the drop-down's.
INSTANTIATE_TEST_SUITE_P(
    Mistakes, BadLayouts,
    ::testing::Values(
        BadLayout{"NoSuchMethod", R"("method": "CallProbe.Count", "arg": 7)", R"("method": "CallProbe.Restart")",
                  "CallProbe has no method 'Restart'"},
        BadLayout{"NoSuchType", R"("method": "CallProbe.Count", "arg": 7)", R"("method": "PitWall.Restart")",
                  "unknown type 'PitWall'"},
        BadLayout{"NotTypeDotMethod", R"("method": "CallProbe.Count", "arg": 7)", R"("method": "Restart")",
                  "not written as Type.Method"},
        BadLayout{"WrongArgument", R"("arg": 7)", R"("arg": "seven")",
                  "takes a whole number, but the call gives a string"},
        BadLayout{"MissingArgument", R"(, "arg": 7)", "", "takes a whole number, but the call gives no argument"},
        BadLayout{"TargetWithoutTheComponent", R"({ "ref": "Controller" }, "method": "CallProbe.Count", "arg": 7)",
                  R"({ "ref": "Canvas" }, "method": "CallProbe.Count", "arg": 7)", "'Canvas' has no CallProbe"},
        BadLayout{"TargetNotInTheFile", R"({ "ref": "Controller" }, "method": "CallProbe.Count", "arg": 7)",
                  R"({ "ref": "Nobody" }, "method": "CallProbe.Count", "arg": 7)", "Nobody"},
        BadLayout{"UnknownAnchorName", R"("alignment": "MiddleCenter")", R"("alignment": "Middle")",
                  "unknown value 'Middle'; expected UpperLeft, UpperCenter"},
        BadLayout{"AnchorNumberOutOfRange", R"("alignment": "MiddleCenter")", R"("alignment": 12)", "no value 12"},
        BadLayout{"UnknownCallMember", R"("arg": 7)", R"("arg": 7, "delay": 1)", "unknown member 'delay'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneLayoutTest, TheErrorPointsAtTheBadCall) {
    std::string error;
    Load(Edited(R"("method": "CallProbe.Count", "arg": 7)", R"("method": "CallProbe.Nope")"), error);
    // The path counts calls from zero, so this is the first entry in the button's onClick list.
    EXPECT_NE(error.find("/onClick/0"), std::string::npos) << error;
}

TEST_F(SceneLayoutTest, ACopyOfALayoutCallsTheCopyOfItsTargets) {
    constexpr const char* kMenu = R"({ "objects": [
      { "name": "Menu",
        "components": [ { "type": "RectTransform" }, { "type": "Canvas" }, { "type": "CallProbe" } ],
        "children": [
          { "name": "Play", "components": [ { "type": "RectTransform", "sizeDelta": [200, 80] }, { "type": "Image" },
              { "type": "Button", "onClick": [ { "target": { "ref": "Menu" }, "method": "CallProbe.Hit" } ] } ] } ] } ] })";
    std::string error;
    std::vector<GameObject*> roots = Load(kMenu, error);
    ASSERT_EQ(roots.size(), 1u) << error;
    // References inside the copied tree must be turned to the copied objects. If the copy kept the
    // old target, its button would report to the first menu.
    GameObject* copy = Object::Instantiate(roots[0]);
    // The copy lies exactly over the first menu, so that one is switched off to leave only the
    // copy to be clicked.
    roots[0]->SetActive(false);
    // Play is looked up below the copy because both trees contain a child of that name.
    Click(copy->transform()->Find("Play")->gameObject());
    EXPECT_EQ(copy->GetComponent<CallProbe>()->calls, (std::vector<std::string>{"Hit"}));
    EXPECT_TRUE(roots[0]->GetComponent<CallProbe>()->calls.empty());
}

}  // namespace
