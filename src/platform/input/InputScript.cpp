/*
 * Turns a JSON script into typed events sorted by time and hands them out as the clock advances.
 * Load reads the text and passes it to Parse, which has ReadEvent check and fill one event per
 * array element; the first failure ends the parse, so a script is either complete or absent. The
 * helpers share one ReadContext, whose nested scopes build the path that an error message names.
 * After parsing, TakeDue walks the sorted list with next_.
 */
#include "platform/input/InputScript.h"

#include <algorithm>
#include <cmath>

#include "platform/json/JsonValue.h"
#include "platform/reflect/ReadContext.h"
#include "platform/scene/Assets.h"

namespace {

// A frame's start time may fall a rounding error short of the event's.
constexpr float kTimeSlack = 1e-4f;

// The scope adds `member` to the path just while the message is made, so a reader can fail on a
// member without opening a scope of its own. Readers return this result as theirs.
bool Fail(ReadContext& context, const std::string& member, const std::string& message) {
    ReadContext::Scope scope(context, member);
    return context.Fail(message);
}

bool ReadFloat(const JsonValue& object, const char* member, float& out, ReadContext& context) {
    const JsonValue* value = object.Find(member);
    if (!value) return Fail(context, member, "missing");
    // Infinity and NaN are refused as well: a NaN time would break the ordering that the sort in
    // Parse relies on.
    if (!value->isNumber() || !std::isfinite(value->asDouble())) return Fail(context, member, "expected a number");
    out = static_cast<float>(value->asDouble());
    return true;
}

bool ReadDown(const JsonValue& object, bool& out, ReadContext& context) {
    const JsonValue* value = object.Find("down");
    if (!value || !value->isBool()) return Fail(context, "down", "expected true or false");
    out = value->asBool();
    return true;
}

bool ReadName(const JsonValue& value, const std::string& member, std::string& out, ReadContext& context) {
    if (!value.isString() || value.asString().empty()) return Fail(context, member, "expected a name");
    out = value.asString();
    return true;
}

// Refusing unknown members turns a misspelt name into an error instead of a silently ignored
// setting. It also keeps an event to one kind: with both "key" and "axis" present, the key branch
// of ReadEvent fails on "axis".
bool AllowOnly(const JsonValue& object, std::initializer_list<std::string_view> members, ReadContext& context) {
    for (const auto& [key, value] : object.members())
        if (std::find(members.begin(), members.end(), key) == members.end())
            return Fail(context, key, "unknown member");
    return true;
}

bool ReadTouch(const JsonValue& touch, InputScript::Event& event, ReadContext& context) {
    ReadContext::Scope scope(context, "touch");
    if (!touch.isObject()) return context.Fail("expected an object with id, x, y and phase");
    if (!AllowOnly(touch, {"id", "x", "y", "phase"}, context)) return false;
    const JsonValue* id = touch.Find("id");
    if (!id || !id->isInt() || id->asInt() < 0) return Fail(context, "id", "expected a whole number from 0");
    event.touchId = static_cast<int>(id->asInt());
    if (!ReadFloat(touch, "x", event.position.x, context) || !ReadFloat(touch, "y", event.position.y, context))
        return false;
    const JsonValue* phase = touch.Find("phase");
    std::string name = phase && phase->isString() ? phase->asString() : "";
    if (name == "began")
        event.phase = TouchPhase::Began;
    else if (name == "moved")
        event.phase = TouchPhase::Moved;
    else if (name == "stationary")
        event.phase = TouchPhase::Stationary;
    else if (name == "ended")
        event.phase = TouchPhase::Ended;
    else if (name == "canceled")
        event.phase = TouchPhase::Canceled;
    else
        return Fail(context, "phase", "expected began, moved, stationary, ended or canceled");
    return true;
}

// The first kind member found, in the order tested here, decides the branch. A branch fills the
// fields of its own kind and leaves the others at their defaults, so readers of an event must look
// at `kind` first.
bool ReadEvent(const JsonValue& in, InputScript::Event& event, ReadContext& context) {
    if (!in.isObject()) return context.Fail("expected an object");
    if (!ReadFloat(in, "t", event.t, context)) return false;
    if (event.t < 0) return Fail(context, "t", "expected a time from 0");

    if (const JsonValue* key = in.Find("key")) {
        event.kind = InputScript::Kind::Key;
        if (!AllowOnly(in, {"t", "key", "down"}, context)) return false;
        std::optional<KeyCode> code = key->isString() ? KeyCodeFromName(key->asString()) : std::nullopt;
        // The lookup ignores case, so "uparrow" is as good as "UpArrow". KeyCode::None is refused
        // even if its name is found, because there is no key to press.
        if (!code || *code == KeyCode::None)
            return Fail(context, "key",
                        key->isString() ? "unknown key '" + key->asString() + "'" : "expected a key name");
        event.key = *code;
        return ReadDown(in, event.down, context);
    }
    if (const JsonValue* button = in.Find("button")) {
        event.kind = InputScript::Kind::Button;
        return AllowOnly(in, {"t", "button", "down"}, context) && ReadName(*button, "button", event.name, context) &&
               ReadDown(in, event.down, context);
    }
    if (const JsonValue* axis = in.Find("axis")) {
        event.kind = InputScript::Kind::Axis;
        return AllowOnly(in, {"t", "axis", "value"}, context) && ReadName(*axis, "axis", event.name, context) &&
               ReadFloat(in, "value", event.value, context);
    }
    if (const JsonValue* touch = in.Find("touch")) {
        event.kind = InputScript::Kind::Touch;
        return AllowOnly(in, {"t", "touch"}, context) && ReadTouch(*touch, event, context);
    }
    if (const JsonValue* mouse = in.Find("mouse")) {
        event.kind = InputScript::Kind::Mouse;
        if (!AllowOnly(in, {"t", "mouse"}, context)) return false;
        // Opened after the event's own members are checked, so that errors about x and y are
        // placed under "mouse" and not beside it.
        ReadContext::Scope scope(context, "mouse");
        if (!mouse->isObject()) return context.Fail("expected an object with x and y");
        return AllowOnly(*mouse, {"x", "y"}, context) && ReadFloat(*mouse, "x", event.position.x, context) &&
               ReadFloat(*mouse, "y", event.position.y, context);
    }
    if (const JsonValue* button = in.Find("mouseButton")) {
        event.kind = InputScript::Kind::MouseButton;
        if (!AllowOnly(in, {"t", "mouseButton", "down"}, context)) return false;
        if (!button->isInt() || button->asInt() < 0 || button->asInt() > 6)
            return Fail(context, "mouseButton", "expected a mouse button from 0 to 6");
        event.mouseButton = static_cast<int>(button->asInt());
        return ReadDown(in, event.down, context);
    }
    if (const JsonValue* tilt = in.Find("acceleration")) {
        event.kind = InputScript::Kind::Acceleration;
        if (!AllowOnly(in, {"t", "acceleration"}, context)) return false;
        // Null is valid and leaves event.acceleration empty, which is different from an array of
        // three zeros.
        if (tilt->isNull()) return true;
        bool ok = tilt->isArray() && tilt->size() == 3;
        // Testing `ok` first keeps the loop from indexing a value that is not an array of three,
        // and stops it at the first element that is not a number.
        for (size_t i = 0; ok && i < 3; ++i) ok = (*tilt)[i].isNumber();
        if (!ok) return Fail(context, "acceleration", "expected [x, y, z] in g, or null");
        event.acceleration =
            Vector3(static_cast<float>((*tilt)[0].asDouble()), static_cast<float>((*tilt)[1].asDouble()),
                    static_cast<float>((*tilt)[2].asDouble()));
        return true;
    }
    return context.Fail("expected one of key, button, axis, touch, mouse, mouseButton, acceleration");
}

}  // namespace

std::optional<InputScript> InputScript::Parse(std::string_view text, const std::string& file, std::string& error) {
    JsonValue::ParseResult parsed = JsonValue::Parse(text);
    if (!parsed.ok) {
        error = file + ": " + parsed.error;
        return std::nullopt;
    }
    ReadContext context(file);
    // A root that is not an object ends in the same error as a missing or mistyped "events".
    const JsonValue* list = parsed.value.isObject() ? parsed.value.Find("events") : nullptr;
    if (!list || !list->isArray()) {
        Fail(context, "events", "expected an array of events");
        error = context.error();
        return std::nullopt;
    }
    InputScript script;
    script.file_ = file;
    ReadContext::Scope eventsScope(context, "events");
    for (size_t i = 0; i < list->size(); ++i) {
        ReadContext::Scope scope(context, i);
        Event event;
        if (!ReadEvent((*list)[i], event, context)) {
            error = context.error();
            return std::nullopt;
        }
        script.events_.push_back(std::move(event));
    }
    // TakeDue stops at the first event that is not due, so in an unsorted list a late event would
    // hold back earlier ones behind it. The sort must be stable: a press and a release both at 1.0
    // would otherwise be free to swap, leaving the key down.
    std::stable_sort(script.events_.begin(), script.events_.end(),
                     [](const Event& a, const Event& b) { return a.t < b.t; });
    return script;
}

std::optional<InputScript> InputScript::Load(const std::string& path, std::string& error) {
    std::optional<std::string> text = Assets::ReadText(path);
    if (!text) {
        error = path + ": cannot be read";
        return std::nullopt;
    }
    return Parse(*text, path, error);
}

// next_ only moves forward, so an event is handed out once, and a `time` lower than before gives
// an empty list. A long frame can take several: with events at 1.0, 1.2 and 1.5, a first call with
// 1.3 returns two. The slack lets 1.49995 take the one at 1.5.
std::vector<InputScript::Event> InputScript::TakeDue(float time) {
    std::vector<Event> due;
    while (next_ < events_.size() && events_[next_].t <= time + kTimeSlack) due.push_back(events_[next_++]);
    return due;
}
