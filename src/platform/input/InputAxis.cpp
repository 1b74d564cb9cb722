#include "platform/input/InputAxis.h"

#include <cmath>
#include <set>

#include "platform/core/Mathf.h"
#include "platform/json/JsonValue.h"
#include "platform/reflect/ReadContext.h"

namespace {

bool ReadKey(const JsonValue& in, KeyCode& out, ReadContext& context) {
    if (!in.isString())
        return context.Fail("expected a key name, found " + std::string(JsonValue::KindName(in.kind())));
    if (in.asString().empty()) {
        out = KeyCode::None;
        return true;
    }
    std::optional<KeyCode> key = KeyCodeFromName(in.asString());
    if (!key) return context.Fail("unknown key '" + in.asString() + "'");
    out = *key;
    return true;
}

bool ReadNumber(const JsonValue& in, float& out, float maximum, ReadContext& context) {
    if (!in.isNumber()) return context.Fail("expected a number, found " + std::string(JsonValue::KindName(in.kind())));
    double value = in.asDouble();
    if (value < 0 || value > maximum)
        return context.Fail("expected a number from 0 to " + std::to_string(static_cast<int>(maximum)));
    out = static_cast<float>(value);
    return true;
}

bool ReadBool(const JsonValue& in, bool& out, ReadContext& context) {
    if (!in.isBool())
        return context.Fail("expected true or false, found " + std::string(JsonValue::KindName(in.kind())));
    out = in.asBool();
    return true;
}

bool ReadPadAxis(const JsonValue& in, std::optional<GamepadAxis>& out, ReadContext& context) {
    if (in.isString()) out = Gamepad::AxisFromName(in.asString());
    if (!out) return context.Fail("expected a pad axis (leftx, lefty, rightx, righty, lefttrigger, righttrigger)");
    return true;
}

bool ReadPadButton(const JsonValue& in, std::optional<GamepadButton>& out, ReadContext& context) {
    if (in.isString()) out = Gamepad::ButtonFromName(in.asString());
    if (!out) return context.Fail("expected a pad button (a, b, x, y, back, start, leftshoulder, dpup, ...)");
    return true;
}

bool ReadGamepad(const JsonValue& in, InputAxis::Settings& out, ReadContext& context) {
    if (!in.isObject()) return context.Fail("expected an object of pad bindings");
    for (const auto& [key, value] : in.members()) {
        ReadContext::Scope scope(context, key);
        bool ok = key == "axis"             ? ReadPadAxis(value, out.padAxis, context)
                  : key == "negativeAxis"   ? ReadPadAxis(value, out.padNegativeAxis, context)
                  : key == "invertAxis"     ? ReadBool(value, out.padInvert, context)
                  : key == "button"         ? ReadPadButton(value, out.padButton, context)
                  : key == "negativeButton" ? ReadPadButton(value, out.padNegativeButton, context)
                                            : context.Fail("unknown member");
        if (!ok) return false;
    }
    return true;
}

bool ReadMouse(const JsonValue& in, InputAxis::MouseAxis& out, ReadContext& context) {
    std::string name = in.isString() ? in.asString() : "";
    if (name == "x")
        out = InputAxis::MouseAxis::X;
    else if (name == "y")
        out = InputAxis::MouseAxis::Y;
    else if (name == "wheel")
        out = InputAxis::MouseAxis::Wheel;
    else
        return context.Fail("expected \"x\", \"y\" or \"wheel\"");
    return true;
}

bool ReadSettings(const JsonValue& in, InputAxis::Settings& out, ReadContext& context) {
    if (!in.isObject()) return context.Fail("expected an object");
    const JsonValue* name = in.Find("name");
    if (!name || !name->isString() || name->asString().empty()) {
        ReadContext::Scope scope(context, "name");
        return context.Fail("every axis needs a name");
    }
    for (const auto& [key, value] : in.members()) {
        ReadContext::Scope scope(context, key);
        bool ok = true;
        if (key == "name")
            out.name = value.asString();
        else if (key == "description")
            ok = value.isString() ? (out.description = value.asString(), true) : context.Fail("expected a string");
        else if (key == "positive")
            ok = ReadKey(value, out.positive, context);
        else if (key == "negative")
            ok = ReadKey(value, out.negative, context);
        else if (key == "altPositive")
            ok = ReadKey(value, out.altPositive, context);
        else if (key == "altNegative")
            ok = ReadKey(value, out.altNegative, context);
        else if (key == "gamepad")
            ok = ReadGamepad(value, out, context);
        else if (key == "mouse")
            ok = ReadMouse(value, out.mouse, context);
        else if (key == "gravity")
            ok = ReadNumber(value, out.gravity, 1000, context);
        else if (key == "sensitivity")
            ok = ReadNumber(value, out.sensitivity, 1000, context);
        else if (key == "dead")
            ok = ReadNumber(value, out.dead, 1, context);
        else if (key == "snap")
            ok = ReadBool(value, out.snap, context);
        else if (key == "invert")
            ok = ReadBool(value, out.invert, context);
        else
            ok = context.Fail("unknown member");
        if (!ok) return false;
    }
    return true;
}

}  // namespace

float InputAxis::ApplyDeadZone(float value, float dead) {
    float magnitude = std::fabs(value);
    if (magnitude <= dead || dead >= 1) return 0;
    return std::copysign(Mathf::Min(1.0f, (magnitude - dead) / (1 - dead)), value);
}

void InputAxis::Update(const Drive& drive, float deltaTime) {
    float sign = settings_.invert ? -1.0f : 1.0f;
    float target = drive.digital * sign;
    if (target != 0) {
        if (settings_.snap && smoothed_ * target < 0) smoothed_ = 0;
        smoothed_ = Mathf::MoveTowards(smoothed_, target, settings_.sensitivity * deltaTime);
    } else {
        smoothed_ = Mathf::MoveTowards(smoothed_, 0, settings_.gravity * deltaTime);
    }
    float analog = drive.analog * sign;
    value_ = std::fabs(smoothed_) >= std::fabs(analog) ? smoothed_ : analog;
    raw_ = std::fabs(target) >= std::fabs(analog) ? target : analog;
    held_ = drive.held;
    down_ = drive.pressed;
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
        ReadContext context(file);
        ReadContext::Scope scope(context, "axes");
        context.Fail("expected an array of axes");
        errors.push_back(context.error());
        return axes;
    }
    std::set<std::string> names;
    for (size_t i = 0; i < list->size(); ++i) {
        ReadContext context(file);
        ReadContext::Scope axesScope(context, "axes");
        ReadContext::Scope entryScope(context, i);
        Settings settings;
        if (!ReadSettings((*list)[i], settings, context)) {
            errors.push_back(context.error());
            continue;
        }
        if (!names.insert(settings.name).second) {
            ReadContext::Scope scope(context, "name");
            context.Fail("a second axis named '" + settings.name + "'");
            errors.push_back(context.error());
            continue;
        }
        axes.emplace_back(std::move(settings));
    }
    return axes;
}
