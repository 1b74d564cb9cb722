/*
 * Reads named axes from JSON and computes their values frame by frame. ReadAll walks the "axes"
 * array and ReadSettings fills an Axis record through reflection, where the FieldCodec
 * specialisations turn names into enum values; ToSettings then flattens the record into the
 * Settings an InputAxis keeps. At run time Update takes one Drive per frame, smooths its digital
 * part and lets the analog part override it when larger. A bad entry costs only itself: its error
 * is collected and reading goes on.
 */
#include "platform/input/InputAxis.h"

#include <cmath>
#include <set>

#include "platform/core/Mathf.h"
#include "platform/json/JsonValue.h"
#include "platform/reflect/ReadContext.h"
#include "platform/reflect/TypeBuilder.h"

namespace {

// input.json names keys, pad controls and mouse axes; elsewhere (scene files) keys are numbers. These
// wrappers give the file's names their own readers without changing how KeyCode fields read elsewhere.
struct KeyName {
    KeyCode code = KeyCode::None;
};
struct PadAxisName {
    GamepadAxis axis{};
};
struct PadButtonName {
    GamepadButton button{};
};
struct MouseName {
    InputAxis::MouseAxis axis = InputAxis::MouseAxis::None;
};

// The "gamepad" member of an axis.
struct PadBindings {
    PITLANE_RECORD(PadBindings)
    std::optional<PadAxisName> axis;
    std::optional<PadAxisName> negativeAxis;
    bool invertAxis = false;
    std::optional<PadButtonName> button;
    std::optional<PadButtonName> negativeButton;
};

// One entry of "axes", as written.
struct Axis {
    PITLANE_RECORD(Axis)
    std::string name;
    std::string description;
    KeyName positive, negative, altPositive, altNegative;
    std::optional<PadBindings> gamepad;
    MouseName mouse;
    // The defaults are taken from a default Settings, so they are written in one place only.
    float gravity = InputAxis::Settings{}.gravity;
    float sensitivity = InputAxis::Settings{}.sensitivity;
    float dead = InputAxis::Settings{}.dead;
    bool snap = false;
    bool invert = false;

    InputAxis::Settings ToSettings() const {
        InputAxis::Settings out;
        out.name = name;
        out.description = description;
        out.positive = positive.code;
        out.negative = negative.code;
        out.altPositive = altPositive.code;
        out.altNegative = altNegative.code;
        // Without a "gamepad" member the pad fields of Settings stay at their defaults. Inside,
        // each optional is unwrapped first and then the name wrapper, hence axis->axis.
        if (gamepad) {
            if (gamepad->axis) out.padAxis = gamepad->axis->axis;
            if (gamepad->negativeAxis) out.padNegativeAxis = gamepad->negativeAxis->axis;
            out.padInvert = gamepad->invertAxis;
            if (gamepad->button) out.padButton = gamepad->button->button;
            if (gamepad->negativeButton) out.padNegativeButton = gamepad->negativeButton->button;
        }
        out.mouse = mouse.axis;
        out.gravity = gravity;
        out.sensitivity = sensitivity;
        out.dead = dead;
        out.snap = snap;
        out.invert = invert;
        return out;
    }
};

}  // namespace

// The specialisations stand outside the unnamed namespace because they must be in the namespace of
// the primary template. They come before the Reflect functions, as a specialisation has to be
// declared before its first use.
template <>
struct FieldCodec<KeyName> {
    static bool Read(KeyName& out, const JsonValue& in, ReadContext& context) {
        if (!codec::Expect(in, in.isString(), "a key name", context)) return false;
        // An empty name is accepted and leaves the key unbound; only a non-empty unknown name is
        // an error.
        if (in.asString().empty()) {
            out.code = KeyCode::None;
            return true;
        }
        std::optional<KeyCode> key = KeyCodeFromName(in.asString());
        if (!key) return context.Fail("unknown key '" + in.asString() + "'");
        out.code = *key;
        return true;
    }
    static JsonValue Write(const KeyName& value) { return std::string(KeyCodeName(value.code)); }
    static void Copy(const KeyName& from, KeyName& to, CloneContext&) { to = from; }
};

template <>
struct FieldCodec<PadAxisName> {
    static bool Read(PadAxisName& out, const JsonValue& in, ReadContext& context) {
        // A value that isn't a string and a string that isn't an axis name both end as nullopt, so
        // they share one error message.
        std::optional<GamepadAxis> axis = in.isString() ? Gamepad::AxisFromName(in.asString()) : std::nullopt;
        if (!axis) return context.Fail("expected a pad axis (leftx, lefty, rightx, righty, lefttrigger, righttrigger)");
        out.axis = *axis;
        return true;
    }
    static JsonValue Write(const PadAxisName& value) { return std::string(Gamepad::AxisName(value.axis)); }
    static void Copy(const PadAxisName& from, PadAxisName& to, CloneContext&) { to = from; }
};

template <>
struct FieldCodec<PadButtonName> {
    static bool Read(PadButtonName& out, const JsonValue& in, ReadContext& context) {
        std::optional<GamepadButton> button = in.isString() ? Gamepad::ButtonFromName(in.asString()) : std::nullopt;
        if (!button) return context.Fail("expected a pad button (a, b, x, y, back, start, leftshoulder, dpup, ...)");
        out.button = *button;
        return true;
    }
    static JsonValue Write(const PadButtonName& value) { return std::string(Gamepad::ButtonName(value.button)); }
    static void Copy(const PadButtonName& from, PadButtonName& to, CloneContext&) { to = from; }
};

template <>
struct FieldCodec<MouseName> {
    // Indexed by the numeric value of MouseAxis: Read casts the index to the enum and Write goes
    // the other way, so the order must match the enum's.
    static constexpr const char* kNames[] = {"", "x", "y", "wheel"};
    static bool Read(MouseName& out, const JsonValue& in, ReadContext& context) {
        for (int i = 1; i < 4; ++i) {
            if (in.isString() && in.asString() == kNames[i]) {
                out.axis = static_cast<InputAxis::MouseAxis>(i);
                return true;
            }
        }
        return context.Fail("expected \"x\", \"y\" or \"wheel\"");
    }
    static JsonValue Write(const MouseName& value) { return kNames[static_cast<int>(value.axis)]; }
    static void Copy(const MouseName& from, MouseName& to, CloneContext&) { to = from; }
};

// The strings here and in Axis::Reflect are the member names used in the file, so renaming one
// breaks existing input.json files, while renaming the C++ member doesn't.
void PadBindings::Reflect(TypeBuilder<PadBindings>& type) {
    type.Field("axis", &PadBindings::axis)
        .Field("negativeAxis", &PadBindings::negativeAxis)
        .Field("invertAxis", &PadBindings::invertAxis)
        .Field("button", &PadBindings::button)
        .Field("negativeButton", &PadBindings::negativeButton);
}

// A Range belongs to the Field just before it, so the two must stay together when fields are
// moved.
void Axis::Reflect(TypeBuilder<Axis>& type) {
    type.Field("name", &Axis::name)
        .Field("description", &Axis::description)
        .Field("positive", &Axis::positive)
        .Field("negative", &Axis::negative)
        .Field("altPositive", &Axis::altPositive)
        .Field("altNegative", &Axis::altNegative)
        .Field("gamepad", &Axis::gamepad)
        .Field("mouse", &Axis::mouse)
        .Field("gravity", &Axis::gravity)
        .Range(0, 1000, "per second")
        .Field("sensitivity", &Axis::sensitivity)
        .Range(0, 1000, "per second")
        .Field("dead", &Axis::dead)
        .Range(0, 1)
        .Field("snap", &Axis::snap)
        .Field("invert", &Axis::invert);
}

namespace {

bool ReadSettings(const JsonValue& in, InputAxis::Settings& out, ReadContext& context) {
    if (!in.isObject()) return context.Fail("expected an object");
    // The name is checked ahead of the other members, so an unnamed entry gets this message
    // whatever else is wrong with it.
    const JsonValue* name = in.Find("name");
    if (!name || !name->isString() || name->asString().empty()) {
        ReadContext::Scope scope(context, "name");
        return context.Fail("every axis needs a name");
    }
    // Reading goes into a local record, so out is left untouched when a field fails.
    Axis axis;
    if (!ReadFields(TypeOf<Axis>(), &axis, in, context)) return false;
    out = axis.ToSettings();
    return true;
}

}  // namespace

// Rescales what lies beyond the dead zone so that the output starts at 0 instead of jumping. With
// dead = 0.2, an input of 0.6 gives (0.6 - 0.2) / 0.8 = 0.5, and -0.6 gives -0.5.
float InputAxis::ApplyDeadZone(float value, float dead) {
    float magnitude = std::fabs(value);
    // A dead zone of 1 would divide by zero below.
    if (magnitude <= dead || dead >= 1) return 0;
    return std::copysign(Mathf::Min(1.0f, (magnitude - dead) / (1 - dead)), value);
}

// Moves the smoothed value by at most a rate times deltaTime: sensitivity towards a pressed
// direction, gravity back to rest. With a sensitivity of 3 and a frame of 0.1 s, a held key takes
// it from 0 to 0.3. Analog input isn't smoothed.
void InputAxis::Update(const Drive& drive, float deltaTime) {
    float sign = settings_.invert ? -1.0f : 1.0f;
    float target = drive.digital * sign;
    if (target != 0) {
        // The product is negative when the direction has reversed. With snap, a value of 0.6 and a
        // step of 0.3 towards -1 then give -0.3 at once, instead of 0.3 on the way down.
        if (settings_.snap && smoothed_ * target < 0) smoothed_ = 0;
        smoothed_ = Mathf::MoveTowards(smoothed_, target, settings_.sensitivity * deltaTime);
    } else {
        smoothed_ = Mathf::MoveTowards(smoothed_, 0, settings_.gravity * deltaTime);
    }
    float analog = drive.analog * sign;
    // The larger magnitude wins, sign included: 0.3 from keys against -0.7 from a stick gives
    // -0.7. raw_ follows the same rule with the unsmoothed target.
    value_ = std::fabs(smoothed_) >= std::fabs(analog) ? smoothed_ : analog;
    raw_ = std::fabs(target) >= std::fabs(analog) ? target : analog;
    held_ = drive.held;
    down_ = drive.pressed;
    // Letting go of one of two bound keys isn't a release while the other still holds the button.
    up_ = drive.released && !drive.held;
}

void InputAxis::Reset() {
    smoothed_ = value_ = raw_ = 0;
    held_ = down_ = up_ = false;
}

std::vector<InputAxis> InputAxis::ReadAll(const JsonValue& document, const std::string& file,
                                          std::vector<std::string>& errors) {
    std::vector<InputAxis> axes;
    const JsonValue* list = document.isObject() ? document.Find("axes") : nullptr;
    if (!list || !list->isArray()) {
        // A document without a proper "axes" array gives one error and no axes.
        ReadContext context(file);
        ReadContext::Scope scope(context, "axes");
        context.Fail("expected an array of axes");
        errors.push_back(context.error());
        return axes;
    }
    std::set<std::string> names;
    for (size_t i = 0; i < list->size(); ++i) {
        // A new context for each entry keeps one entry's error out of the next. The nested scopes
        // make the error's path lead through "axes" and the index.
        ReadContext context(file);
        ReadContext::Scope axesScope(context, "axes");
        ReadContext::Scope entryScope(context, i);
        Settings settings;
        if (!ReadSettings((*list)[i], settings, context)) {
            errors.push_back(context.error());
            continue;
        }
        // The first axis of a name wins. An entry that failed above never got its name in here, so
        // a later valid one may still use it.
        if (!names.insert(settings.name).second) {
            ReadContext::Scope scope(context, "name");
            context.Fail("a second axis named '" + settings.name + "'");
            errors.push_back(context.error());
            continue;
        }
        // Moves settings out, so this must stay the last use of them in the loop.
        axes.emplace_back(std::move(settings));
    }
    return axes;
}
