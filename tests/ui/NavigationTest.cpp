/*
 * Checks how directional moves, submit, cancel and pointer presses change the selection among five
 * buttons. The fixture builds the same menu for every test, and Walk sends moves to the event
 * system and records the selected name after each, so a whole path is compared in one expectation.
 * Click listeners write into one shared list, which tells a change of selection from a real click.
 */
#include <gtest/gtest.h>

#include "UITest.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"

namespace {

// A menu of two rows of two buttons over one wide button:
//     [Play ] [Garage]
//     [Laps ] [Cars  ]
//     [   Quit   ]
class NavigationTest : public UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        canvas = MakeCanvas();
        play = Make("Play", {600, 700}, {300, 100});
        garage = Make("Garage", {1000, 700}, {300, 100});
        laps = Make("Laps", {600, 500}, {300, 100});
        cars = Make("Cars", {1000, 500}, {300, 100});
        quit = Make("Quit", {600, 300}, {600, 100});
    }
    Button* Make(const char* name, Vector2 corner, Vector2 size) {
        Button* button = MakeButton(name, canvas, corner, size);
        // The lambda keeps the bare name pointer, not a copy of the text, so pass string literals,
        // which live as long as the program.
        button->onClick.AddListener([this, name] { clicked.push_back(name); });
        return button;
    }
    std::string Selected() {
        GameObject* selected = events().currentSelectedGameObject();
        // The placeholder lets tests compare plain strings even when nothing is selected.
        return selected ? selected->name : "(none)";
    }
    // Presses the arrows in turn and notes where the selection is after each.
    std::vector<std::string> Walk(std::initializer_list<MoveDirection> moves) {
        std::vector<std::string> visited;
        for (MoveDirection move : moves) {
            events().Navigate(move);
            // A move that leads nowhere still adds an entry, so the same name twice in a row means
            // the selection stayed.
            visited.push_back(Selected());
        }
        return visited;
    }

    GameObject* canvas = nullptr;
    Button *play = nullptr, *garage = nullptr, *laps = nullptr, *cars = nullptr, *quit = nullptr;
    std::vector<std::string> clicked;
};

using enum MoveDirection;

TEST_F(NavigationTest, TheFirstArrowPicksTheTopLeftAndTheNextOnesMoveByGeometry) {
    // The first Down only picks a start, Play, and does not move on to Laps. The second Down at
    // Quit and the last Right at Garage find no neighbour and stay.
    EXPECT_EQ(Walk({Down, Right, Down, Left, Down, Down, Up, Up, Right, Right}),
              (std::vector<std::string>{"Play", "Garage", "Cars", "Laps", "Quit", "Quit", "Laps", "Play", "Garage",
                                        "Garage"}));
    EXPECT_TRUE(garage->isSelected());
    EXPECT_FALSE(play->isSelected());
}

TEST_F(NavigationTest, TheWideButtonLeadsUpToTheNearestAbove) {
    quit->Select();
    // Quit's centre is at x 900. Laps is centred at 750 and Cars at 1150, so Laps is nearer, 150
    // against 250.
    EXPECT_EQ(Walk({Up}), (std::vector<std::string>{"Laps"}));
    cars->Select();
    EXPECT_EQ(Walk({Down}), (std::vector<std::string>{"Quit"}));
}

TEST_F(NavigationTest, SubmitClicksTheSelectedButtonAndCancelGoesToItsHandlerOnly) {
    events().Submit();
    EXPECT_TRUE(clicked.empty()) << "nothing selected, nothing clicked";
    Walk({Down, Right});
    events().Submit();
    EXPECT_EQ(clicked, (std::vector<std::string>{"Garage"}));
    EXPECT_EQ(garage->state(), Selectable::State::Pressed) << "a keyboard press shows briefly";
    // Thirty frames are half a second, long enough for the brief press to fall back to Selected.
    Step(30);
    EXPECT_EQ(garage->state(), Selectable::State::Selected);
    events().Cancel();
    EXPECT_EQ(clicked.size(), 1u);
}

TEST_F(NavigationTest, DisabledAndHiddenButtonsAreSkipped) {
    garage->interactable = false;
    laps->gameObject()->SetActive(false);
    play->Select();
    // With Garage out, the only button left further right than Play is Cars, one row lower, so
    // Right moves diagonally.
    EXPECT_EQ(Walk({Right}), (std::vector<std::string>{"Cars"})) << "past the disabled button";
    play->Select();
    // Cars is also lower than Play, but lies 400 across and 200 down; Quit is 150 across and 400
    // down, closer to the asked direction.
    EXPECT_EQ(Walk({Down}), (std::vector<std::string>{"Quit"})) << "past the hidden button";

    cars->navigation.mode = NavigationMode::None;
    garage->interactable = true;
    play->Select();
    EXPECT_EQ(Walk({Right, Down}), (std::vector<std::string>{"Garage", "Quit"})) << "a None button is never entered";
}

TEST_F(NavigationTest, ExplicitAndSingleAxisModes) {
    play->navigation.mode = NavigationMode::Explicit;
    play->navigation.selectOnDown = quit;
    play->navigation.selectOnRight = cars;
    play->Select();
    EXPECT_EQ(Walk({Down}), (std::vector<std::string>{"Quit"}));
    play->Select();
    // Left from Cars reaches Laps by geometry: the explicit targets belong to Play alone.
    EXPECT_EQ(Walk({Right, Left}), (std::vector<std::string>{"Cars", "Laps"}));
    play->Select();
    EXPECT_EQ(Walk({Up}), (std::vector<std::string>{"Play"})) << "no explicit target: stays";

    laps->navigation.mode = NavigationMode::Horizontal;
    laps->Select();
    EXPECT_EQ(Walk({Down, Up, Right}), (std::vector<std::string>{"Laps", "Laps", "Cars"}));
}

TEST_F(NavigationTest, APreferredFirstSelectionAndAModalCover) {
    events().firstSelectedGameObject = quit->gameObject();
    // With nothing selected the direction does not matter: the preferred object is taken first.
    EXPECT_EQ(Walk({Up}), (std::vector<std::string>{"Quit"}));

    // A dialog over the left column: only what is not covered can be reached.
    events().SetSelectedGameObject(nullptr);
    events().firstSelectedGameObject = nullptr;
    MakeImage("Dialog", canvas, {500, 200}, {450, 700})->color = Color(0, 0, 0, 0.6f);
    // The dialog spans x 500 to 950 and y 200 to 900. That hides the centres of Play, Laps and
    // Quit (x 900), though Quit's right part sticks out, so Down from Cars stays put.
    EXPECT_EQ(Walk({Down, Down, Left}), (std::vector<std::string>{"Garage", "Cars", "Cars"}));
}

TEST_F(NavigationTest, ASelectedObjectThatGoesAwayStartsNavigationAfresh) {
    cars->Select();
    cars->gameObject()->SetActive(false);
    EXPECT_EQ(Selected(), "(none)");
    // Right does not continue from where Cars was; it picks the top left button as a first move
    // does.
    EXPECT_EQ(Walk({Right}), (std::vector<std::string>{"Play"}));
}

TEST_F(NavigationTest, PressingWithThePointerSelectsAndPressingEmptySpaceDeselects) {
    Click(laps->gameObject());
    EXPECT_EQ(Selected(), "Laps");
    Click({50, 50});
    EXPECT_EQ(Selected(), "(none)");
}

TEST_F(NavigationTest, NavigationEventsCanBeSwitchedOff) {
    events().sendNavigationEvents = false;
    events().Navigate(Down);
    events().Submit();
    EXPECT_EQ(Selected(), "(none)");
    EXPECT_TRUE(clicked.empty());
}

}  // namespace
