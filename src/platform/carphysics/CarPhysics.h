#pragma once

#include <string>
#include <vector>

class GameObject;

// The car-physics package that drives the player's car, as the game reaches it: which on-screen controller
// it offers on a phone, and its controller component on a car, switched on and off. The game names the
// component types that make up that controller once at start-up.
enum class MobileControllerKind { TouchButtons = 0, Tilt = 1, SteeringWheel = 2 };

class CarPhysics {
public:
    static void SelectMobileController(MobileControllerKind kind) { mobileController_ = kind; }
    static MobileControllerKind mobileController() { return mobileController_; }

    static void RegisterControllerType(const std::string& typeName);
    // Every behaviour of a registered type on the car, not below it.
    static void SetControllerEnabled(GameObject* car, bool enabled);
    // True when the car carries a registered behaviour and all of them are enabled.
    static bool ControllerEnabled(const GameObject* car);
    static void Reset();

private:
    static inline MobileControllerKind mobileController_ = MobileControllerKind::TouchButtons;
    static inline std::vector<std::string> controllerTypes_;
};
