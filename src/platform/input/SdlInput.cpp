/*
 * Turns what SDL reports into calls on InputState. Events arrive by two roads: copies that
 * FeedEvent queues, and SDL's own queue when no video subsystem is up. Pump drains both through
 * Handle, then polls the pads' axes and the accelerometer, which are read as current values rather
 * than as events. One shared State remembers which subsystems and devices were opened, so that
 * Stop can close the same ones. Start must succeed before anything but fed events is read.
 */
#include "platform/input/SdlInput.h"

#include <SDL.h>

#include <cmath>
#include <map>
#include <utility>

#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/input/InputState.h"
#include "platform/system/Screen.h"
#include "platform/system/Window.h"

namespace {

// Asked for as one set; when that fails, Start falls back to SDL_INIT_EVENTS alone.
constexpr Uint32 kSubsystems = SDL_INIT_EVENTS | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR;

// Axis and button numbers are cast straight between SDL's enums and ours. The two counts catch an
// entry added or lost on either side, and the DpadRight check catches a shift in the order before
// it.
static_assert(static_cast<int>(GamepadAxis::Count) == SDL_CONTROLLER_AXIS_MAX);
static_assert(static_cast<int>(GamepadButton::Count) == SDL_CONTROLLER_BUTTON_MAX);
static_assert(static_cast<int>(GamepadButton::DpadRight) == SDL_CONTROLLER_BUTTON_DPAD_RIGHT);

struct State {
    Uint32 subsystems = 0;  // what we started, to stop exactly that
    // Keyed by instance id, which stays with a pad while it is plugged in, unlike its device
    // index. The handles are owned here and closed by CloseController or Stop.
    std::map<SDL_JoystickID, SDL_GameController*> controllers;
    // Null when no accelerometer was found or opened; PollAccelerometer then does nothing.
    SDL_Sensor* accelerometer = nullptr;
    // Copies of the events handed to FeedEvent, waiting for the next Pump.
    std::vector<SDL_Event> fed;
    // Set by the first finger that comes down and kept until Stop, so hasTouchScreen can say yes
    // even if SDL lists no touch device.
    bool fingersSeen = false;
};

State& S() {
    static State state;
    return state;
}

// Keys that FromSdlKey cannot pass through by number. Lookups run from the top and the first match
// wins: SDLK_MENU and SDLK_APPLICATION both become Menu, but Menu goes back to SDLK_MENU.
constexpr std::pair<SDL_Keycode, KeyCode> kSpecialKeys[] = {
    {SDLK_UP, KeyCode::UpArrow},
    {SDLK_DOWN, KeyCode::DownArrow},
    {SDLK_RIGHT, KeyCode::RightArrow},
    {SDLK_LEFT, KeyCode::LeftArrow},
    {SDLK_INSERT, KeyCode::Insert},
    {SDLK_HOME, KeyCode::Home},
    {SDLK_END, KeyCode::End},
    {SDLK_PAGEUP, KeyCode::PageUp},
    {SDLK_PAGEDOWN, KeyCode::PageDown},
    {SDLK_F1, KeyCode::F1},
    {SDLK_F2, KeyCode::F2},
    {SDLK_F3, KeyCode::F3},
    {SDLK_F4, KeyCode::F4},
    {SDLK_F5, KeyCode::F5},
    {SDLK_F6, KeyCode::F6},
    {SDLK_F7, KeyCode::F7},
    {SDLK_F8, KeyCode::F8},
    {SDLK_F9, KeyCode::F9},
    {SDLK_F10, KeyCode::F10},
    {SDLK_F11, KeyCode::F11},
    {SDLK_F12, KeyCode::F12},
    {SDLK_F13, KeyCode::F13},
    {SDLK_F14, KeyCode::F14},
    {SDLK_F15, KeyCode::F15},
    {SDLK_NUMLOCKCLEAR, KeyCode::Numlock},
    {SDLK_CAPSLOCK, KeyCode::CapsLock},
    {SDLK_SCROLLLOCK, KeyCode::ScrollLock},
    {SDLK_RSHIFT, KeyCode::RightShift},
    {SDLK_LSHIFT, KeyCode::LeftShift},
    {SDLK_RCTRL, KeyCode::RightControl},
    {SDLK_LCTRL, KeyCode::LeftControl},
    {SDLK_RALT, KeyCode::RightAlt},
    {SDLK_LALT, KeyCode::LeftAlt},
    {SDLK_LGUI, KeyCode::LeftWindows},
    {SDLK_RGUI, KeyCode::RightWindows},
    {SDLK_MODE, KeyCode::AltGr},
    {SDLK_HELP, KeyCode::Help},
    {SDLK_PRINTSCREEN, KeyCode::Print},
    {SDLK_SYSREQ, KeyCode::SysReq},
    {SDLK_PAUSE, KeyCode::Pause},
    {SDLK_MENU, KeyCode::Menu},
    {SDLK_APPLICATION, KeyCode::Menu},
    {SDLK_CLEAR, KeyCode::Clear},
    {SDLK_KP_0, KeyCode::Keypad0},
    {SDLK_KP_1, KeyCode::Keypad1},
    {SDLK_KP_2, KeyCode::Keypad2},
    {SDLK_KP_3, KeyCode::Keypad3},
    {SDLK_KP_4, KeyCode::Keypad4},
    {SDLK_KP_5, KeyCode::Keypad5},
    {SDLK_KP_6, KeyCode::Keypad6},
    {SDLK_KP_7, KeyCode::Keypad7},
    {SDLK_KP_8, KeyCode::Keypad8},
    {SDLK_KP_9, KeyCode::Keypad9},
    {SDLK_KP_PERIOD, KeyCode::KeypadPeriod},
    {SDLK_KP_DIVIDE, KeyCode::KeypadDivide},
    {SDLK_KP_MULTIPLY, KeyCode::KeypadMultiply},
    {SDLK_KP_MINUS, KeyCode::KeypadMinus},
    {SDLK_KP_PLUS, KeyCode::KeypadPlus},
    {SDLK_KP_ENTER, KeyCode::KeypadEnter},
    {SDLK_KP_EQUALS, KeyCode::KeypadEquals},
};

// Screen pixels from the bottom-left corner, from SDL's window coordinates
// (fewer than pixels on high-density displays) or its 0..1 touch
// coordinates, both from the top-left.
Vector2 FromWindow(float x, float y) {
    // With a 1920x1080 screen in a window 960 units wide the scale is 2, so (100, 50) becomes
    // (200, 980). One scale serves both axes. It stays 1 without a window or with a zero width,
    // which would otherwise be a divisor.
    float scale = 1;
    if (Window::isOpen() && Window::size().width > 0)
        scale = static_cast<float>(Screen::width) / static_cast<float>(Window::size().width);
    return {x * scale, static_cast<float>(Screen::height) - y * scale};
}
// On a 1920x1080 screen, (0.25, 0.25) becomes (480, 810).
Vector2 FromTouch(float x, float y) {
    return {x * static_cast<float>(Screen::width), (1 - y) * static_cast<float>(Screen::height)};
}

// Finger ids may repeat between touch devices, so both ids go into the key: finger 0 is 1000003 on
// device 1 and 2000006 on device 2. Down, motion and up must build it the same way to meet on one
// touch. The unsigned product may wrap, which is well defined.
uint64_t FingerKey(SDL_TouchID touch, SDL_FingerID finger) {
    return (static_cast<uint64_t>(touch) * 1000003u) ^ static_cast<uint64_t>(finger);
}

// SDL counts left, middle, right, while ours go left, right, middle, so the numbers cannot be used
// as they are. Other buttons give -1, which Handle drops.
int MouseButtonIndex(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        case SDL_BUTTON_X1:
            return 3;
        case SDL_BUTTON_X2:
            return 4;
        default:
            return -1;
    }
}

// Takes a device index, which can change as devices come and go, and turns it at once into the
// lasting instance id. Joysticks that SDL has no controller mapping for are passed over.
void OpenController(int deviceIndex) {
    State& s = S();
    if (!SDL_IsGameController(deviceIndex)) return;
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    // A pad present at startup can turn up twice, in Start's loop and in a device-added event; the
    // second time ends here.
    if (s.controllers.count(id)) return;
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (!controller) {
        Log::Warning(std::string("Input: a game controller was plugged in but does not open: ") + SDL_GetError());
        return;
    }
    s.controllers[id] = controller;
    InputState::Get().PadConnected(id);
    const char* name = SDL_GameControllerName(controller);
    Log::Info(std::string("Input: game controller connected: ") + (name ? name : "unnamed"));
}

void CloseController(SDL_JoystickID id) {
    State& s = S();
    auto it = s.controllers.find(id);
    if (it == s.controllers.end()) return;
    // The name has to be read before the close, since the string belongs to the open controller.
    const char* name = SDL_GameControllerName(it->second);
    Log::Info(std::string("Input: game controller disconnected: ") + (name ? name : "unnamed"));
    SDL_GameControllerClose(it->second);
    s.controllers.erase(it);
    InputState::Get().PadDisconnected(id);
}

// Both event sources in Pump end here, so a fed event and one read from SDL's queue have the same
// effect. Types not listed are ignored.
void Handle(const SDL_Event& event, InputState& state) {
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // SDL repeats key-down while a key is held; without this check each repeat would count
            // as a new press.
            if (event.key.repeat) break;
            KeyCode key = SdlInput::FromSdlKey(event.key.keysym.sym);
            if (event.type == SDL_KEYDOWN)
                state.Press(key);
            else
                state.Release(key);
            break;
        }
        case SDL_MOUSEMOTION:
            state.MoveMouse(FromWindow(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)));
            // A relative motion has no origin to convert, so only the sign of y changes to make up
            // positive: a yrel of -3 is passed on as 3.
            state.AddMouseMotion({static_cast<float>(event.motion.xrel), -static_cast<float>(event.motion.yrel)});
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            int button = MouseButtonIndex(event.button.button);
            if (button < 0) break;
            // The position goes in before the button, so that the click happens where this event
            // says even if no motion event came first.
            state.MoveMouse(FromWindow(static_cast<float>(event.button.x), static_cast<float>(event.button.y)));
            // Mouse events that SDL makes up from fingers must not become a second touch.
            bool asTouch = Input::mouseActsAsTouch && event.button.which != SDL_TOUCH_MOUSEID;
            state.MouseButton(button, event.type == SDL_MOUSEBUTTONDOWN, asTouch);
            break;
        }
        case SDL_MOUSEWHEEL:
            state.AddWheel({event.wheel.preciseX, event.wheel.preciseY});
            break;
        case SDL_FINGERDOWN:
            S().fingersSeen = true;
            state.TouchDown(FingerKey(event.tfinger.touchId, event.tfinger.fingerId),
                            FromTouch(event.tfinger.x, event.tfinger.y));
            break;
        case SDL_FINGERMOTION:
            state.TouchMove(FingerKey(event.tfinger.touchId, event.tfinger.fingerId),
                            FromTouch(event.tfinger.x, event.tfinger.y));
            break;
        case SDL_FINGERUP:
            state.TouchUp(FingerKey(event.tfinger.touchId, event.tfinger.fingerId),
                          FromTouch(event.tfinger.x, event.tfinger.y), false);
            break;
        // For an added device `which` is a device index; for a removed one and for buttons it is
        // the instance id.
        case SDL_CONTROLLERDEVICEADDED:
            OpenController(event.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            CloseController(event.cdevice.which);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            // Keeps the cast below inside GamepadButton, whose Count equals SDL's maximum.
            if (event.cbutton.button < SDL_CONTROLLER_BUTTON_MAX)
                state.PadButton(event.cbutton.which, static_cast<GamepadButton>(event.cbutton.button),
                                event.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        case SDL_WINDOWEVENT:
            // A key let go while another window has the focus may not be reported here, and would
            // otherwise stay held.
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) state.ReleaseAll();
            break;
        default:
            break;
    }
}

// Every axis of every open pad is written on each Pump, moved or not; Handle has no case for axis
// events.
void PollControllers(InputState& state) {
    for (const auto& [id, controller] : S().controllers) {
        for (int axis = 0; axis < SDL_CONTROLLER_AXIS_MAX; ++axis) {
            Sint16 raw = SDL_GameControllerGetAxis(controller, static_cast<SDL_GameControllerAxis>(axis));
            // Dividing by 32767 makes full right exactly 1, but the lowest raw value, -32768,
            // would give about -1.00003, so it is cut to -1.
            float value = std::fmax(-1.0f, static_cast<float>(raw) / 32767.0f);
            state.PadAxis(id, static_cast<GamepadAxis>(axis), value);
        }
    }
}

// Without a sensor, or when the read fails, the last acceleration stays in place. A reading of (0,
// 9.80665, 0) becomes (0, -1, 0).
void PollAccelerometer(InputState& state) {
    SDL_Sensor* sensor = S().accelerometer;
    if (!sensor) return;
    float data[3] = {0, 0, 0};
    if (SDL_SensorGetData(sensor, data, 3) != 0) return;
    // SDL reports the push that holds the device up; the game wants gravity's pull, in g.
    state.sensorAcceleration = Vector3(-data[0], -data[1], -data[2]) / SDL_STANDARD_GRAVITY;
}

}  // namespace

// A repeated call returns true and opens nothing again. True promises only events;
// controllersAvailable tells whether pads came up too.
bool SdlInput::Start() {
    State& s = S();
    if (s.subsystems) return true;
    // SDL would otherwise turn Ctrl+C into a quit event that nobody without a window reads.
    if (!SDL_WasInit(SDL_INIT_EVENTS)) SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(kSubsystems) == 0) {
        s.subsystems = kSubsystems;
    } else {
        // Copied now, because the second attempt may replace SDL's error text.
        std::string reason = SDL_GetError();
        if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
            Log::Warning("Input: SDL events are unavailable (" + std::string(SDL_GetError()) +
                         "); only recorded input works");
            return false;
        }
        s.subsystems = SDL_INIT_EVENTS;
        Log::Warning("Input: game controllers are unavailable: " + reason);
    }
    // Pads that are already plugged in are opened here, without waiting for a device-added event.
    if (s.subsystems & SDL_INIT_GAMECONTROLLER)
        for (int i = 0; i < SDL_NumJoysticks(); ++i) OpenController(i);
    // Keeps the first accelerometer that opens. One that fails leaves the pointer null and the
    // search goes on.
    if (s.subsystems & SDL_INIT_SENSOR)
        for (int i = 0; i < SDL_NumSensors(); ++i)
            if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL && (s.accelerometer = SDL_SensorOpen(i))) break;
    return true;
}

// Devices are closed before the subsystems they belong to. SDL counts subsystem starts, so
// quitting gives back only our share and leaves one that the window also started running. Clearing
// `subsystems` lets Start run again.
void SdlInput::Stop() {
    State& s = S();
    for (const auto& [id, controller] : s.controllers) SDL_GameControllerClose(controller);
    s.controllers.clear();
    if (s.accelerometer) SDL_SensorClose(s.accelerometer);
    s.accelerometer = nullptr;
    s.fed.clear();
    s.fingersSeen = false;
    if (s.subsystems) SDL_QuitSubSystem(s.subsystems);
    s.subsystems = 0;
}

bool SdlInput::started() { return S().subsystems != 0; }

bool SdlInput::controllersAvailable() { return (S().subsystems & SDL_INIT_GAMECONTROLLER) != 0; }

// Copies the event, so the caller may reuse its own; null is ignored.
void SdlInput::FeedEvent(const void* sdlEvent) {
    if (sdlEvent) S().fed.push_back(*static_cast<const SDL_Event*>(sdlEvent));
}

// Events are handled before polling, so a pad opened by an event in this call has its axes read in
// the same call.
void SdlInput::Pump(InputState& state) {
    State& s = S();
    std::vector<SDL_Event> fed;
    // Leaves the shared queue empty and loops over a local list, so an event fed during handling
    // waits for the next Pump instead of disturbing this loop.
    fed.swap(s.fed);
    for (const SDL_Event& event : fed) Handle(event, state);
    // Fed events were handled above even if Start failed or was not called; the rest needs SDL
    // running.
    if (!s.subsystems) return;
    // With a window up, its event loop reads the queue and feeds us; we only read it ourselves without one.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        // SDL_PeepEvents does not collect from the system itself, so the pump comes first. Batches
        // repeat until one is empty or fails: 130 waiting events come as 64, 64, 2 and then 0.
        SDL_PumpEvents();
        SDL_Event events[64];
        int count = 0;
        while ((count = SDL_PeepEvents(events, 64, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT)) > 0)
            for (int i = 0; i < count; ++i) Handle(events[i], state);
    }
    PollControllers(state);
    PollAccelerometer(state);
}

// In order of instance id. A pad without a name gives an empty string, so there is one entry per
// open pad.
std::vector<std::string> SdlInput::ControllerNames() {
    std::vector<std::string> names;
    for (const auto& [id, controller] : S().controllers) {
        const char* name = SDL_GameControllerName(controller);
        names.push_back(name ? name : "");
    }
    return names;
}

bool SdlInput::hasTouchScreen() { return S().fingersSeen || (S().subsystems && SDL_GetNumTouchDevices() > 0); }

// Codes 1 to 127 pass unchanged, so V is 118 on both sides, while UpArrow (273) is looked up.
// None, mouse buttons and joystick buttons have no row and give 0.
int SdlInput::ToSdlKey(KeyCode key) {
    int value = static_cast<int>(key);
    if (value > 0 && value < 128) return value;
    for (const auto& [sdl, ours] : kSpecialKeys)
        if (ours == key) return sdl;
    return 0;
}

KeyCode SdlInput::FromSdlKey(int sdlKey) {
    if (sdlKey > 0 && sdlKey < 128) {
        KeyCode key = static_cast<KeyCode>(sdlKey);
        // Turns away numbers in the range that no key uses, such as 65 to 90, the capital letters.
        return KeyCodeName(key) == "None" ? KeyCode::None : key;
    }
    for (const auto& [sdl, ours] : kSpecialKeys)
        if (sdl == sdlKey) return ours;
    return KeyCode::None;
}
