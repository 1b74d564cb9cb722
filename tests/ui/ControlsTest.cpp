/*
 * Feeds pointer and navigation input to the drag, slider, toggle and touch field controls and
 * checks the events and values that come out. Probe components record the events in order, so most
 * checks compare whole lists, and a missing or extra event fails as well as a wrong one.
 * DragReader samples a touch field from game code, once per frame. Pointer calls between two steps
 * fall into the same frame, which matters for the movement totals.
 */
#include <gtest/gtest.h>

#include "CallProbe.h"
#include "PointerProbe.h"
#include "UITest.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/TouchField.h"

namespace {

// Reads a touch field in its Update, as the game's turntable does.
class DragReader : public Behaviour {
    PITLANE_OBJECT(DragReader, Behaviour)
public:
    Ref<TouchField> field;
    std::vector<float> seen;
    // The field must be assigned before the first frame, as it is used here without a check.
    void Update() override { seen.push_back(field->dragDelta().x); }
};

PITLANE_DEFINE_TYPE(DragReader)
void DragReader::Reflect(TypeBuilder<DragReader>&) {}

class ControlsTest : public UITest {};

// The icon covers 150 to 250 inside a panel covering 100 to 500. It has no handler at first, so
// its presses go up to the panel, and moving from icon to panel is not an exit.
TEST_F(ControlsTest, PointerEventsComeInOrderAndBubbleUpToAHandler) {
    GameObject* canvas = MakeCanvas();
    Image* panel = MakeImage("Panel", canvas, {100, 100}, {400, 400});
    auto* panelProbe = panel->gameObject()->AddComponent<PointerProbe>();
    Image* icon = MakeImage("Icon", panel->gameObject(), {50, 50}, {100, 100});

    events().Pointer({10, 10}, false);
    events().Pointer({200, 200}, false);  // onto the icon, inside the panel
    events().Pointer({200, 200}, true);
    events().Pointer({200, 200}, false);
    events().Pointer({400, 400}, false);  // off the icon, still on the panel
    events().Pointer({700, 700}, false);
    EXPECT_EQ(panelProbe->events,
              (std::vector<std::string>{"Panel.Enter", "Panel.Down", "Panel.Up", "Panel.Click", "Panel.Exit"}));

    // With its own probe the icon takes the press, release and click. Enter still reaches the
    // panel too, because the pointer is inside both.
    auto* iconProbe = icon->gameObject()->AddComponent<PointerProbe>();
    panelProbe->events.clear();
    Click({200, 200});
    EXPECT_EQ(iconProbe->events, (std::vector<std::string>{"Icon.Enter", "Icon.Down", "Icon.Up", "Icon.Click"}));
    EXPECT_EQ(panelProbe->events, (std::vector<std::string>{"Panel.Enter"})) << "the nearest handler takes the press";
    EXPECT_TRUE(events().IsPointerOverGameObject());
}

TEST_F(ControlsTest, DragsBeginPastTheThresholdUnlessTheHandlerWantsEveryMove) {
    Image* area = MakeImage("Area", MakeCanvas(), {0, 0}, {1000, 1000});
    auto* probe = area->gameObject()->AddComponent<PointerProbe>();
    events().Pointer({100, 100}, true);
    // Five units from the press is still below the drag threshold, while twenty units is past it.
    events().Pointer({105, 100}, true);
    EXPECT_EQ(probe->events.back(), "Area.Down") << "a wobble is no drag";
    events().Pointer({120, 100}, true);
    // The release also moves the pointer by ten, which gives the second Drag. It is still over the
    // area, so a click follows even after a drag, and EndDrag comes last.
    events().Pointer({130, 100}, false);
    EXPECT_EQ(probe->events, (std::vector<std::string>{"Area.Enter", "Area.Down", "Area.BeginDrag", "Area.Drag",
                                                       "Area.Drag", "Area.Up", "Area.Click", "Area.EndDrag"}));

    probe->events.clear();
    // Without the threshold a move of one unit begins the drag. There is no new Enter, because the
    // pointer never left the area.
    probe->wantsThreshold = false;
    events().Pointer({100, 100}, true);
    events().Pointer({101, 100}, true);
    EXPECT_EQ(probe->events, (std::vector<std::string>{"Area.Down", "Area.BeginDrag", "Area.Drag"}));
}

TEST_F(ControlsTest, ATouchFieldReportsEachFramesMovementToGameCode) {
    Image* area = MakeImage("Rotate", MakeCanvas(), {0, 0}, {960, 1080});
    area->color = Color::clear;
    auto* field = area->gameObject()->AddComponent<TouchField>();
    auto* reader = GameObject::Create("Turntable")->AddComponent<DragReader>();
    reader->field = field;
    Step(1);
    EXPECT_FALSE(field->pressed());
    EXPECT_EQ(field->pointerId(), PointerEventData::kNone);

    events().Pointer({300, 500}, true, 2);
    EXPECT_TRUE(field->pressed());
    EXPECT_EQ(field->pointerId(), 2);
    // Two moves in one frame add up: 10 + 15 = 25. The next frame gives 320 - 325 = -5, and the
    // one without a move gives 0.
    events().Pointer({310, 500}, true, 2);
    events().Pointer({325, 505}, true, 2);
    Step(1);
    events().Pointer({320, 505}, true, 2);
    Step(1);
    Step(1);
    // The field ends at 960, but the finger that pressed it keeps control: 1500 - 320 = 1180. The
    // release at the same spot then adds 0.
    events().Pointer({1500, 505}, true, 2);  // off the field: still its finger
    Step(1);
    events().Pointer({1500, 505}, false, 2);
    Step(1);
    EXPECT_EQ(reader->seen, (std::vector<float>{0, 25, -5, 0, 1180, 0}));
    EXPECT_FALSE(field->pressed());
    EXPECT_EQ(field->dragDelta(), Vector2::zero);
}

// Finger 1 presses, moves by 60 and lifts while finger 0 rests. Neither its movement nor its
// release may reach the field, which still belongs to finger 0.
TEST_F(ControlsTest, ASecondFingerDoesNotTakeOverATouchField) {
    Image* area = MakeImage("Steer", MakeCanvas(), {0, 0}, {960, 1080});
    auto* field = area->gameObject()->AddComponent<TouchField>();
    events().Pointer({100, 100}, true, 0);
    events().Pointer({200, 100}, true, 1);
    events().Pointer({260, 100}, true, 1);
    events().Pointer({200, 100}, false, 1);
    EXPECT_EQ(field->pointerId(), 0);
    Step(1);
    EXPECT_EQ(field->dragDelta(), Vector2::zero);
}

TEST_F(ControlsTest, ASliderFollowsThePointerAndTheArrows) {
    GameObject* track = MakeImage("Volume", MakeCanvas(), {100, 100}, {200, 20})->gameObject();
    auto* slider = track->AddComponent<Slider>();
    auto* fill = MakeRect("Fill", track, {0, 0}, {0, 0}, {0, 0}, {1, 1})->GetComponent<RectTransform>();
    slider->fillRect = fill;
    std::vector<float> values;
    slider->onValueChanged.AddListener([&](float v) { values.push_back(v); });

    // The track runs from x = 100 to 300, so 150 gives (150 - 100) / 200 = 0.25. The fill shows
    // the same share through its right anchor.
    events().Pointer({150, 110}, true);
    EXPECT_FLOAT_EQ(slider->value(), 0.25f);
    EXPECT_FLOAT_EQ(fill->anchorMax.x, 0.25f);
    events().Pointer({250, 110}, true);
    // Past the end of the track the value is clamped to 1. The release at the same spot reports
    // nothing more.
    events().Pointer({900, 110}, true);
    events().Pointer({900, 110}, false);
    EXPECT_EQ(values, (std::vector<float>{0.25f, 0.75f, 1}));

    // Navigation goes to the selected control, so the slider must be selected first. One step left
    // takes a tenth off the 0 to 1 range.
    slider->Select();
    events().Navigate(MoveDirection::Left);
    EXPECT_NEAR(slider->value(), 0.9f, 1e-5);
    slider->minValue = 0;
    slider->maxValue = 10;
    // With whole numbers 3.4 becomes 3 and an arrow moves by 1. The fill is measured against the
    // new range: 4 / 10 = 0.4.
    slider->wholeNumbers = true;
    slider->SetValue(3.4f);
    EXPECT_EQ(slider->value(), 3);
    events().Navigate(MoveDirection::Right);
    EXPECT_EQ(slider->value(), 4);
    EXPECT_FLOAT_EQ(fill->anchorMax.x, 0.4f);
    // Setting without notice still clamps to the range, so 20 becomes 10.
    slider->SetValueWithoutNotify(20);
    EXPECT_EQ(slider->value(), 10);
}

TEST_F(ControlsTest, AToggleFlipsAndTellsItsSceneCalls) {
    GameObject* object = MakeImage("Sound", MakeCanvas(), {100, 100}, {60, 60})->gameObject();
    auto* toggle = object->AddComponent<Toggle>();
    Image* check = MakeImage("Check", object, {10, 10}, {40, 40});
    toggle->graphic = check;
    CallProbe* probe = GameObject::Create("Menu")->AddComponent<CallProbe>();
    PersistentCall call;
    call.target = probe->gameObject();
    // No argument is stored in the call, so Flag receives the toggle's new value.
    call.method = "CallProbe.Flag";
    toggle->onValueChanged.calls = {call};

    EXPECT_TRUE(toggle->isOn());
    Click(object);
    EXPECT_FALSE(toggle->isOn());
    EXPECT_FALSE(check->enabled());
    toggle->Select();
    // Submit acts on the selected control and flips it just as a click does.
    events().Submit();
    EXPECT_TRUE(toggle->isOn());
    EXPECT_TRUE(check->enabled());
    // A silent change adds no third entry to the probe's list.
    toggle->SetIsOnWithoutNotify(false);
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"Flag false", "Flag true"}));
}

}  // namespace
