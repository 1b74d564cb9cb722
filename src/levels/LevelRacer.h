#pragma once

#include <string>

class Collider;
class GameObject;

// Who crossed a level's trigger: the level's racers are told apart by tag only ("Player", "AICars", "1", "2",
// "3"), and the tag sits on the car's own object, above the collider that touched the trigger.
class LevelRacer {
public:
    // The nearest object from the collider's up whose tag is a level racer's; else the collider's own object.
    static GameObject* Of(Collider* other);
    static bool IsPlayer(const GameObject* racer);
    static bool IsAICar(const GameObject* racer);
    // 1, 2 or 3 for the named rivals; 0 for anything else.
    static int RivalNumber(const GameObject* racer);

    // The result tables' fixed names: "sham" for the player, "lee", "max", "jak" for rivals 1 to 3 (" jak" in
    // row 3).
    static std::string RivalName(int rival, int row);
    static constexpr const char* kPlayerName = "sham";
    static constexpr const char* kRivalVehicle = "4p10";
    // The player's vehicle label for the session's control scheme; empty when the row keeps its label.
    static std::string PlayerVehicle(int controll);
    // The elapsed-time text of the level timer; empty when the scene has none.
    static std::string ElapsedTime();
    // "p/ 4" on the pose display's labels of the player (rival 0) or of rival 1 to 3.
    static void ShowPlacement(int rival, int placement);
};
