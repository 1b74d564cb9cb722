#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Vector2.h"
#include "platform/core/Vector3.h"
#include "platform/input/KeyCode.h"
#include "platform/input/Touch.h"

class InputScript;

// The player's keys, pads, mouse, fingers and tilt, read once at the start
// of every frame. Named axes and buttons come from assets/input.json; a name
// that is not set up logs one error and reads as 0 or false. "Down" and
// "Up" are true in exactly the frame of the change.
class Input {
public:
    // Joins the frame as the "input" subsystem.
    static void Register();

    // Smoothed, -1..1 (the mouse axes are unbounded).
    static float GetAxis(std::string_view axisName);
    // Without smoothing: keys give -1, 0 or 1.
    static float GetAxisRaw(std::string_view axisName);
    static bool GetButton(std::string_view buttonName);
    static bool GetButtonDown(std::string_view buttonName);
    static bool GetButtonUp(std::string_view buttonName);

    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    // Any key, mouse button or pad button.
    static bool anyKey();
    static bool anyKeyDown();

    // 0 left, 1 right, 2 middle.
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    // Screen pixels from the bottom-left corner; z is 0.
    static Vector3 mousePosition();
    static Vector2 mouseScrollDelta();

    // Fingers on the screen, and the held left mouse button as one more
    // while `mouseActsAsTouch` (desktop menus built for touch work as is).
    static int touchCount();
    static Touch GetTouch(int index);
    static std::vector<Touch> touches();
    static bool touchSupported();
    static inline bool mouseActsAsTouch = true;

    // The device's tilt in g (x right, y up, z out of the screen; lying
    // flat face up is (0, 0, -1)). From the tilt sensor where there is one,
    // else from the "Tilt" axis (keys on the desktop), else level.
    static Vector3 acceleration();

    // Every axis and button reads 0 until the next frame, and smoothing
    // starts again from rest.
    static void ResetInputAxes();

    static std::vector<std::string> GetJoystickNames();
    static int gamepadCount();

    // Replaces the axes with those of a file of input.json's form; errors
    // are logged with the file and member and the bad entries left out.
    static bool LoadAxes(const std::string& path);
    static bool LoadAxesFromText(std::string_view text, const std::string& file);
    static bool HasAxis(std::string_view axisName);
    static std::vector<std::string> axisNames();

    // Recorded input, replayed by unscaled time alongside the devices. A bad
    // file is logged (file and member) and ignored.
    static bool PlayScript(const std::string& path);
    static void PlayScript(InputScript script);
    static bool scriptFinished();

    // An SDL_Event (as `const SDL_Event*`) from an event loop other than the
    // window's; the window's own events arrive through its listener.
    static void FeedSdlEvent(const void* sdlEvent);

    // Called before the engine boots: the next boot opens no device (no SDL
    // queue, no pads); the axes and recorded input still work. Lasts until
    // Shutdown. For simulations nobody plays.
    static void UseNoDevices();

    static void Boot();
    static void Update();
    static void Shutdown();
};
