/*
 * Turns device state and recorded events into the answers game code asks for during a frame. Boot
 * opens the devices and loads the axes; Update then begins a new InputState frame, pumps SDL,
 * applies the script events that are due and finally updates the axes, so they see input of the
 * same frame. Queries by name go through Lookup to an InputAxis, while key, mouse and touch
 * queries read InputState directly. The module's own state sits in one State object that Shutdown
 * replaces with a fresh one.
 */
#include "platform/input/Input.h"

#include <cmath>
#include <map>
#include <optional>
#include <set>

#include "platform/core/Log.h"
#include "platform/core/Mathf.h"
#include "platform/core/Time.h"
#include "platform/input/InputAxis.h"
#include "platform/input/InputScript.h"
#include "platform/input/InputState.h"
#include "platform/input/SdlInput.h"
#include "platform/json/JsonValue.h"
#include "platform/scene/Assets.h"
#include "platform/system/SubsystemRegistry.h"
#include "platform/system/Window.h"

namespace {

// A recorded button or axis, held by the script until it says otherwise.
struct Scripted {
    float axis = 0;
    bool held = false;
    // Frame numbers of the latest press and release. DriveOf compares them with the current frame,
    // so a press lasts one frame without anyone clearing it; -1 stands for none yet.
    int downFrame = -1;
    int upFrame = -1;
};

// The members axes and scripted run in parallel, and index maps a name to the position in both.
// SetAxes is the place that keeps the three in step.
struct State {
    std::vector<InputAxis> axes;
    // std::less<> lets a string_view be looked up without building a std::string on every query.
    std::map<std::string, size_t, std::less<>> index;
    std::vector<Scripted> scripted;
    std::set<std::string, std::less<>> reported;
    std::optional<InputScript> script;
    // Keys, and below them mouse buttons, that the script itself holds down. They keep a repeated
    // down, or an up without a down, from reaching InputState.
    std::set<KeyCode> scriptKeys;
    std::set<int> scriptMouseButtons;
    // 0 means no listener is registered, which Shutdown relies on.
    int windowListener = 0;
    int resetFrame = -1;
};

State& S() {
    static State state;
    return state;
}

// Offset for script touch ids: touch 3 becomes finger 2^62 + 3, which keeps it apart from device
// fingers with ids below 2^62.
constexpr uint64_t kScriptFinger = uint64_t{1} << 62;

// True for the rest of the frame in which ResetInputAxes ran; it ends by itself once the frame
// number moves on.
bool Suppressed() { return S().resetFrame == InputState::Get().frame(); }

// The pointer goes into the axes vector, so it must not be kept across a SetAxes call. A missing
// name gives null without logging.
InputAxis* FindAxis(std::string_view name) {
    State& s = S();
    auto it = s.index.find(name);
    return it == s.index.end() ? nullptr : &s.axes[it->second];
}

// Unknown names are reported once each: a per-frame lookup must not flood the log.
InputAxis* Lookup(std::string_view name, const char* kind) {
    if (InputAxis* axis = FindAxis(name)) return axis;
    // insert reports true only for a new name. Axes and buttons share the set, so a name asked for
    // as both is logged once, and loading other axes doesn't clear it.
    if (S().reported.insert(std::string(name)).second)
        Log::Error(std::string("Input ") + kind + " " + std::string(name) + " is not set up");
    return nullptr;
}

Scripted* ScriptedFor(std::string_view name, const char* kind) {
    State& s = S();
    if (!Lookup(name, kind)) return nullptr;
    // Lookup has just found the name, so find can't return end here.
    return &s.scripted[s.index.find(name)->second];
}

void SetAxes(std::vector<InputAxis> axes) {
    State& s = S();
    s.axes = std::move(axes);
    s.index.clear();
    for (size_t i = 0; i < s.axes.size(); ++i) s.index[s.axes[i].name()] = i;
    // Replacing the axes also drops what the script held on the old ones; a scripted button reads
    // as up until its next down event.
    s.scripted.assign(s.axes.size(), Scripted{});
}

// Returns false if any entry was bad, even though the good ones are in use by then. Text that
// doesn't parse leaves no axes at all, not the former ones.
bool LoadAxesText(std::string_view text, const std::string& file) {
    JsonValue::ParseResult parsed = JsonValue::Parse(text);
    if (!parsed.ok) {
        Log::Error(file + ": " + parsed.error + "; no input axes are set up");
        SetAxes({});
        return false;
    }
    std::vector<std::string> errors;
    std::vector<InputAxis> axes = InputAxis::ReadAll(parsed.value, file, errors);
    for (const std::string& error : errors) Log::Error(error + "; that axis is left out");
    SetAxes(std::move(axes));
    return errors.empty();
}

void ApplyScriptEvent(const InputScript::Event& event, InputState& state) {
    State& s = S();
    switch (event.kind) {
        case InputScript::Kind::Key:
            if (event.down && s.scriptKeys.insert(event.key).second) state.Press(event.key);
            if (!event.down && s.scriptKeys.erase(event.key)) state.Release(event.key);
            break;
        case InputScript::Kind::Button:
            // Only a change of state is stamped. A second down while the button is held would
            // otherwise count as a fresh press.
            if (Scripted* button = ScriptedFor(event.name, "button"); button && button->held != event.down) {
                button->held = event.down;
                (event.down ? button->downFrame : button->upFrame) = state.frame();
            }
            break;
        case InputScript::Kind::Axis:
            if (Scripted* axis = ScriptedFor(event.name, "axis")) axis->axis = event.value;
            break;
        case InputScript::Kind::Touch: {
            uint64_t finger = kScriptFinger + static_cast<uint64_t>(event.touchId);
            switch (event.phase) {
                case TouchPhase::Began:
                    state.TouchDown(finger, event.position);
                    break;
                case TouchPhase::Moved:
                case TouchPhase::Stationary:
                    state.TouchMove(finger, event.position);
                    break;
                case TouchPhase::Ended:
                    state.TouchUp(finger, event.position, false);
                    break;
                case TouchPhase::Canceled:
                    state.TouchUp(finger, event.position, true);
                    break;
            }
            break;
        }
        case InputScript::Kind::Mouse:
            // The motion is measured from the old position, so it has to be added before
            // MoveMouse: going from (100, 50) to (110, 45) adds (10, -5).
            state.AddMouseMotion(event.position - state.mousePosition());
            state.MoveMouse(event.position);
            break;
        case InputScript::Kind::MouseButton:
            if (event.down && s.scriptMouseButtons.insert(event.mouseButton).second)
                state.MouseButton(event.mouseButton, true, Input::mouseActsAsTouch);
            if (!event.down && s.scriptMouseButtons.erase(event.mouseButton))
                state.MouseButton(event.mouseButton, false, Input::mouseActsAsTouch);
            break;
        case InputScript::Kind::Acceleration:
            // Stays in force until another event replaces it, and Input::acceleration prefers it
            // to the sensor.
            state.scriptAcceleration = event.acceleration;
            break;
    }
}

// Keeps the sign of the winner; on a tie a wins, so 0.5 and -0.5 give 0.5.
float LargerMagnitude(float a, float b) { return std::fabs(b) > std::fabs(a) ? b : a; }

// Merges every source bound to one axis into a single Drive. Keys and pad buttons feed the digital
// part, which InputAxis smooths; the script's axis value, sticks and mouse compete for the analog
// part, where the largest magnitude wins.
InputAxis::Drive DriveOf(const InputAxis::Settings& settings, const Scripted& scripted, const InputState& state) {
    // Unbound key slots hold KeyCode::None, which these three helpers treat as never held, pressed
    // or released.
    auto held = [&](KeyCode key) { return key != KeyCode::None && state.Held(key); };
    auto pressed = [&](KeyCode key) { return key != KeyCode::None && state.PressedThisFrame(key); };
    auto released = [&](KeyCode key) { return key != KeyCode::None && state.ReleasedThisFrame(key); };
    const auto& padButton = settings.padButton;
    const auto& padNegative = settings.padNegativeButton;

    bool positive =
        held(settings.positive) || held(settings.altPositive) || (padButton && state.PadButtonHeld(*padButton));
    bool negative =
        held(settings.negative) || held(settings.altNegative) || (padNegative && state.PadButtonHeld(*padNegative));

    InputAxis::Drive drive;
    // Holding both directions cancels out to 0.
    drive.digital = (positive ? 1.0f : 0.0f) - (negative ? 1.0f : 0.0f);

    float analog = scripted.axis;
    if (settings.padAxis) {
        float value = state.PadAxisValue(*settings.padAxis);
        // Lets two one-sided controls form one axis: 0.8 on padAxis and 0.3 on padNegativeAxis
        // give 0.5. Two full-range axes could reach 2, hence the clamp before the dead zone.
        if (settings.padNegativeAxis) value -= state.PadAxisValue(*settings.padNegativeAxis);
        if (settings.padInvert) value = -value;
        analog = LargerMagnitude(analog, InputAxis::ApplyDeadZone(Mathf::Clamp(value, -1.0f, 1.0f), settings.dead));
    }
    // Mouse and wheel movement is scaled by sensitivity but neither clamped nor multiplied by
    // time, as it is already the amount moved in this frame.
    switch (settings.mouse) {
        case InputAxis::MouseAxis::X:
            analog = LargerMagnitude(analog, state.mouseDelta().x * settings.sensitivity);
            break;
        case InputAxis::MouseAxis::Y:
            analog = LargerMagnitude(analog, state.mouseDelta().y * settings.sensitivity);
            break;
        case InputAxis::MouseAxis::Wheel:
            analog = LargerMagnitude(analog, state.wheel().y * settings.sensitivity);
            break;
        case InputAxis::MouseAxis::None:
            break;
    }
    drive.analog = analog;

    int frame = state.frame();
    // As a button, an axis answers to its positive bindings and the script alone; the negative
    // bindings matter only for the digital value above.
    drive.held = positive || scripted.held;
    drive.pressed = pressed(settings.positive) || pressed(settings.altPositive) ||
                    (padButton && state.PadButtonPressedThisFrame(*padButton)) || scripted.downFrame == frame;
    drive.released = released(settings.positive) || released(settings.altPositive) ||
                     (padButton && state.PadButtonReleasedThisFrame(*padButton)) || scripted.upFrame == frame;
    return drive;
}

}  // namespace

void Input::Register() { SubsystemRegistry::Add({"input", Boot, Update, {}, {}, Shutdown}); }

namespace {
bool& NoDevices() {
    static bool none = false;
    return none;
}
}  // namespace

void Input::UseNoDevices() { NoDevices() = true; }

void Input::Boot() {
    // Has to be read before Shutdown, which resets the flag; UseNoDevices therefore affects one
    // boot only.
    const bool devices = !NoDevices();
    // Undoes an earlier boot, so that booting twice doesn't leave two window listeners feeding
    // events.
    Shutdown();
    if (devices) SdlInput::Start();
    S().windowListener = Window::AddEventListener([](const void* event) { SdlInput::FeedEvent(event); });
    LoadAxes(Assets::Path("input.json"));
}

void Input::Shutdown() {
    // Must come before State is replaced, since the listener's id is lost with it.
    if (S().windowListener) Window::RemoveEventListener(S().windowListener);
    SdlInput::Stop();
    InputState::Get().Clear();
    S() = State{};
    NoDevices() = false;
}

void Input::Update() {
    State& s = S();
    InputState& state = InputState::Get();
    // Comes first so that the presses and releases recorded below belong to the new frame.
    state.BeginFrame(Time::frameCount, Time::unscaledDeltaTime);
    SdlInput::Pump(state);
    // Runs after the pump, so a scripted mouse position is applied on top of the device's.
    // Unscaled time keeps the replay going while game time is slowed or paused.
    if (s.script)
        for (const InputScript::Event& event : s.script->TakeDue(Time::unscaledTime)) ApplyScriptEvent(event, state);
    for (size_t i = 0; i < s.axes.size(); ++i)
        s.axes[i].Update(DriveOf(s.axes[i].settings(), s.scripted[i], state), Time::unscaledDeltaTime);
}

float Input::GetAxis(std::string_view axisName) {
    // The lookup comes before the Suppressed test, here and in the queries below, so an unknown
    // name is reported even in a suppressed frame.
    InputAxis* axis = Lookup(axisName, "axis");
    return axis && !Suppressed() ? axis->value() : 0;
}

float Input::GetAxisRaw(std::string_view axisName) {
    InputAxis* axis = Lookup(axisName, "axis");
    return axis && !Suppressed() ? axis->raw() : 0;
}

bool Input::GetButton(std::string_view buttonName) {
    InputAxis* axis = Lookup(buttonName, "button");
    return axis && !Suppressed() && axis->held();
}

bool Input::GetButtonDown(std::string_view buttonName) {
    InputAxis* axis = Lookup(buttonName, "button");
    return axis && !Suppressed() && axis->down();
}

bool Input::GetButtonUp(std::string_view buttonName) {
    InputAxis* axis = Lookup(buttonName, "button");
    return axis && !Suppressed() && axis->up();
}

bool Input::GetKey(KeyCode key) { return !Suppressed() && InputState::Get().Held(key); }

bool Input::GetKeyDown(KeyCode key) { return !Suppressed() && InputState::Get().PressedThisFrame(key); }

bool Input::GetKeyUp(KeyCode key) { return !Suppressed() && InputState::Get().ReleasedThisFrame(key); }

bool Input::anyKey() { return !Suppressed() && InputState::Get().anyHeld(); }

bool Input::anyKeyDown() { return !Suppressed() && InputState::Get().anyPressedThisFrame(); }

// Numbers outside 0..6 read as false and never reach MouseButtonKey.
bool Input::GetMouseButton(int button) { return button >= 0 && button <= 6 && GetKey(MouseButtonKey(button)); }

bool Input::GetMouseButtonDown(int button) { return button >= 0 && button <= 6 && GetKeyDown(MouseButtonKey(button)); }

bool Input::GetMouseButtonUp(int button) { return button >= 0 && button <= 6 && GetKeyUp(MouseButtonKey(button)); }

// The pointer, the wheel and the touches aren't suppressed by ResetInputAxes, unlike keys, buttons
// and axes.
Vector3 Input::mousePosition() { return Vector3(InputState::Get().mousePosition()); }

Vector2 Input::mouseScrollDelta() { return InputState::Get().wheel(); }

int Input::touchCount() { return static_cast<int>(InputState::Get().touches().size()); }

Touch Input::GetTouch(int index) {
    // One copy serves both the bounds check and the access, so the two can't disagree.
    std::vector<Touch> all = InputState::Get().touches();
    if (index < 0 || index >= static_cast<int>(all.size())) {
        Log::Error("Input.GetTouch: index " + std::to_string(index) + " is out of bounds (" +
                   std::to_string(all.size()) + " touches)");
        return Touch{};
    }
    return all[static_cast<size_t>(index)];
}

std::vector<Touch> Input::touches() { return InputState::Get().touches(); }

bool Input::touchSupported() { return SdlInput::hasTouchScreen(); }

Vector3 Input::acceleration() {
    const InputState& state = InputState::Get();
    if (state.scriptAcceleration) return *state.scriptAcceleration;
    if (state.sensorAcceleration) return *state.sensorAcceleration;
    // Uses FindAxis rather than Lookup because an input.json without a "Tilt" axis is allowed and
    // shouldn't log an error.
    InputAxis* tilt = FindAxis("Tilt");
    float x = tilt && !Suppressed() ? Mathf::Clamp(tilt->value(), -1.0f, 1.0f) : 0.0f;
    // Completes a vector of length 1: x = 0.6 gives (0.6, 0, -0.8). The clamp above keeps the
    // square root's argument from going negative.
    return {x, 0, -std::sqrt(1 - x * x)};
}

void Input::ResetInputAxes() {
    // The frame stamp silences queries for the rest of this frame, while Reset makes smoothing
    // restart from 0. InputState isn't cleared, so a key that is still down counts again from the
    // next frame.
    S().resetFrame = InputState::Get().frame();
    for (InputAxis& axis : S().axes) axis.Reset();
}

std::vector<std::string> Input::GetJoystickNames() { return SdlInput::ControllerNames(); }

int Input::gamepadCount() { return InputState::Get().padCount(); }

bool Input::LoadAxes(const std::string& path) {
    std::optional<std::string> text = Assets::ReadText(path);
    if (!text) {
        Log::Error(path + ": cannot be read; no input axes are set up");
        // An unreadable file also removes the axes that were set up before.
        SetAxes({});
        return false;
    }
    return LoadAxesText(*text, path);
}

bool Input::LoadAxesFromText(std::string_view text, const std::string& file) { return LoadAxesText(text, file); }

bool Input::HasAxis(std::string_view axisName) { return FindAxis(axisName) != nullptr; }

std::vector<std::string> Input::axisNames() {
    std::vector<std::string> names;
    for (const InputAxis& axis : S().axes) names.push_back(axis.name());
    return names;
}

bool Input::PlayScript(const std::string& path) {
    std::string error;
    std::optional<InputScript> script = InputScript::Load(path, error);
    // A script that fails to load leaves one that is already playing untouched.
    if (!script) {
        Log::Error(error + "; the input script is ignored");
        return false;
    }
    Log::Info("Input: replaying " + std::to_string(script->events().size()) + " recorded events from " + path);
    PlayScript(std::move(*script));
    return true;
}

// Call this after Boot: Boot begins with Shutdown, which discards any script set earlier.
void Input::PlayScript(InputScript script) { S().script = std::move(script); }

// Having no script counts as finished.
bool Input::scriptFinished() { return !S().script || S().script->finished(); }

void Input::FeedSdlEvent(const void* sdlEvent) { SdlInput::FeedEvent(sdlEvent); }
