/*
 * Drives a drop-down by mouse, keyboard and code, and checks its value, caption, list and
 * notifications. SetUp builds one with three options and a listener that records into changes, so
 * a test can tell a change that was announced from one that was silent. Clicks and key moves go
 * through the event system, which also holds the selection: it moves into the list on opening and
 * returns to the drop-down when a choice or a cancel closes it.
 */
#include <gtest/gtest.h>

#include "CallProbe.h"
#include "UITest.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace {

class DropdownTest : public UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        GameObject* canvas = MakeCanvas();
        GameObject* object = MakeRect("Laps", canvas, {800, 600}, {300, 60}, {0, 0}, {0, 0}, {0, 0});
        object->AddComponent<Image>();
        dropdown = object->AddComponent<Dropdown>();
        // Anchored to opposite corners with zero size, the caption fills the drop-down. Its size
        // of 28 differs from the default, so items that copy it can be told from items that don't.
        caption = MakeRect("Label", object, {0, 0}, {0, 0}, {0, 0}, {1, 1})->AddComponent<Text>();
        caption->fontSize = 28;
        dropdown->captionText = caption;
        dropdown->AddOptions({"1 Lap", "2 Laps", "3 Laps"});
        // Added last, so changes holds nothing from the set-up itself.
        dropdown->onValueChanged.AddListener([this](int value) { changes.push_back(value); });
    }
    // The list's children in order, which is option order. With no list object the result is
    // empty.
    std::vector<GameObject*> Items() const {
        std::vector<GameObject*> items;
        if (GameObject* list = dropdown->listObject())
            for (size_t i = 0; i < list->childObjectCount(); ++i) items.push_back(list->childObject(i));
        return items;
    }
    std::string Selected() {
        GameObject* selected = events().currentSelectedGameObject();
        return selected ? selected->name : "(none)";
    }

    Dropdown* dropdown = nullptr;
    Text* caption = nullptr;
    std::vector<int> changes;
};

TEST_F(DropdownTest, ShowsTheChosenOptionAndStartsAtTheFirst) {
    EXPECT_EQ(dropdown->value(), 0);
    EXPECT_EQ(caption->text, "1 Lap");
    EXPECT_FALSE(dropdown->IsExpanded());
}

TEST_F(DropdownTest, AClickOpensTheListAndAnItemClickChooses) {
    Click(dropdown->gameObject());
    ASSERT_TRUE(dropdown->IsExpanded());
    std::vector<GameObject*> items = Items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[2]->GetComponentInChildren<Text>()->text, "3 Laps");
    EXPECT_EQ(items[2]->GetComponentInChildren<Text>()->fontSize, 28) << "items take the caption's size";
    // The list opens right below the drop-down, as wide as it.
    Rect list = dropdown->listObject()->GetComponent<RectTransform>()->screenRect();
    // The drop-down's lower edge is at y 600, so the top of the list must touch it there.
    EXPECT_FLOAT_EQ(list.yMax(), 600);
    EXPECT_FLOAT_EQ(list.x, 800);
    EXPECT_FLOAT_EQ(list.width, 300);
    EXPECT_EQ(Selected(), items[0]->name) << "the current option is selected for the arrows";

    // This reference outlives the list on purpose: it first shows the object switched off but
    // still present, and after one more frame it reads as null.
    Ref<GameObject> listObject = dropdown->listObject();
    Click(items[2]);
    EXPECT_EQ(dropdown->value(), 2);
    EXPECT_EQ(caption->text, "3 Laps");
    EXPECT_EQ(changes, (std::vector<int>{2}));
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_EQ(Selected(), "Laps");
    EXPECT_FALSE(listObject->activeSelf());
    Step(1);
    EXPECT_EQ(listObject.get(), nullptr) << "the list is destroyed at the end of the frame";
}

TEST_F(DropdownTest, TheKeyboardOpensWalksAndChooses) {
    // Submit acts on the selected object, so the drop-down has to be selected before it can open.
    // The moves then go from item 0 to 1 to 2, stay there, go back to 1, and the second Submit
    // chooses that one.
    dropdown->Select();
    events().Submit();
    ASSERT_TRUE(dropdown->IsExpanded());
    events().Navigate(MoveDirection::Down);
    events().Navigate(MoveDirection::Down);
    events().Navigate(MoveDirection::Down);  // the last item: stays
    EXPECT_EQ(Selected(), Items()[2]->name);
    events().Navigate(MoveDirection::Up);
    events().Navigate(MoveDirection::Left);  // nothing beside the list
    EXPECT_EQ(Selected(), Items()[1]->name);
    events().Submit();
    EXPECT_EQ(dropdown->value(), 1);
    EXPECT_EQ(changes, (std::vector<int>{1}));
    EXPECT_EQ(Selected(), "Laps");
}

TEST_F(DropdownTest, CancelOrAClickElsewhereClosesItUnchanged) {
    dropdown->Select();
    events().Submit();
    // Moves the selection off the current option, so the cancel has something to discard: the
    // value must still be 0 at the end.
    events().Navigate(MoveDirection::Down);
    events().Cancel();
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_EQ(Selected(), "Laps");

    Click(dropdown->gameObject());
    ASSERT_TRUE(dropdown->IsExpanded());
    // A point clear of the drop-down, which covers x 800 to 1100 and y 600 to 660, and of the list
    // below it.
    Click({100, 1000});
    EXPECT_FALSE(dropdown->IsExpanded());

    Click(dropdown->gameObject());
    Click(dropdown->gameObject());  // the open list's cover is over it: this click closes
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_EQ(dropdown->value(), 0);
    EXPECT_TRUE(changes.empty());
}

TEST_F(DropdownTest, TheSceneCallsGetTheChosenIndex) {
    CallProbe* probe = GameObject::Create("MainMenu")->AddComponent<CallProbe>();
    PersistentCall passValue;
    passValue.target = probe->gameObject();
    passValue.method = "CallProbe.Count";
    // Copied before arg is set, so the three calls differ in one thing each: the first gets the
    // new value 1, the second its own 9 instead, and Hit shows no number. They run in list order.
    PersistentCall fixedValue = passValue;
    fixedValue.arg = 9;
    PersistentCall noValue = passValue;
    noValue.method = "CallProbe.Hit";
    dropdown->onValueChanged.calls = {passValue, fixedValue, noValue};
    dropdown->SetValue(1);
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"Count 1", "Count 9", "Hit"}));
}

TEST_F(DropdownTest, SettingTheValueFromCode) {
    dropdown->SetValue(7);
    EXPECT_EQ(dropdown->value(), 2) << "clamped to the options";
    dropdown->SetValue(2);
    EXPECT_EQ(changes, (std::vector<int>{2})) << "the same value again is no change";
    dropdown->SetValueWithoutNotify(0);
    EXPECT_EQ(caption->text, "1 Lap");
    EXPECT_EQ(changes.size(), 1u);
    // Clamped to 0, which is already the value, so the listener is not called and changes keeps
    // its single entry.
    dropdown->SetValue(-3);
    EXPECT_EQ(dropdown->value(), 0);
    EXPECT_EQ(changes.size(), 1u);
}

TEST_F(DropdownTest, OptionsCanBeReplaced) {
    dropdown->SetValue(2);
    dropdown->ClearOptions();
    EXPECT_EQ(caption->text, "");
    EXPECT_EQ(dropdown->value(), 0);
    Click(dropdown->gameObject());
    EXPECT_FALSE(dropdown->IsExpanded()) << "no options, no list";

    dropdown->AddOptions({"Easy", "Meduim"});
    // Adding appends, in either form of the call, so Hard lands at index 2 behind the two options
    // before it.
    dropdown->AddOptions(std::vector<DropdownOption>{{"Hard"}});
    dropdown->SetValueWithoutNotify(2);
    EXPECT_EQ(caption->text, "Hard");
    dropdown->options[2].text = "Expert";
    // The option was edited in place, so the caption has to be brought up to date by this call.
    dropdown->RefreshShownValue();
    EXPECT_EQ(caption->text, "Expert");
}

TEST_F(DropdownTest, ANonInteractableDropdownStaysShut) {
    dropdown->interactable = false;
    Click(dropdown->gameObject());
    dropdown->Show();
    EXPECT_FALSE(dropdown->IsExpanded());
}

TEST_F(DropdownTest, TheListOpensAboveWhenThereIsNoRoomBelow) {
    // Only 20 units are left below it now, so the list must start at the upper edge: 20 + 60 = 80.
    dropdown->GetComponent<RectTransform>()->anchoredPosition = {800, 20};
    Click(dropdown->gameObject());
    ASSERT_TRUE(dropdown->IsExpanded());
    Rect list = dropdown->listObject()->GetComponent<RectTransform>()->screenRect();
    EXPECT_FLOAT_EQ(list.y, 80);
}

TEST_F(DropdownTest, HidingTheDropdownClosesItsList) {
    Click(dropdown->gameObject());
    dropdown->gameObject()->SetActive(false);
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_EQ(Selected(), "(none)");
}

}  // namespace
