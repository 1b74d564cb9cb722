#pragma once

#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/reflect/FieldCodec.h"
#include "platform/ui/PersistentCall.h"

// What a UI control tells when something happens (a click, a new value):
// the calls authored in the scene file, then the listeners added by code.
// In a scene file an event is the array of its calls.
template <class... Args>
class UIEvent {
    static_assert(sizeof...(Args) <= 1, "a UI event passes at most one value");

public:
    using Listener = std::function<void(Args...)>;

    std::vector<PersistentCall> calls;

    // Returns a number for RemoveListener.
    int AddListener(Listener listener) {
        listeners_.push_back({nextId_, std::move(listener)});
        return nextId_++;
    }
    void RemoveListener(int id) {
        std::erase_if(listeners_, [id](const Entry& entry) { return entry.id == id; });
    }
    // Only the listeners added by code; the scene's calls stay.
    void RemoveAllListeners() { listeners_.clear(); }
    size_t listenerCount() const { return listeners_.size(); }

    void Invoke(Args... args) const {
        MethodArg value = ToArg(args...);
        for (const PersistentCall& call : std::vector<PersistentCall>(calls)) call.Invoke(value);
        // A listener may add or remove listeners; this round calls those there were.
        for (const Entry& entry : std::vector<Entry>(listeners_)) entry.listener(args...);
    }

    // The kind of value the scene's calls can take from this event.
    static constexpr ArgKind valueKind() { return KindOf<Args...>(); }

private:
    template <class... A>
    static constexpr ArgKind KindOf() {
        if constexpr (sizeof...(A) == 0)
            return ArgKind::None;
        else
            return KindOfValue<A...>();
    }
    template <class A>
    static constexpr ArgKind KindOfValue() {
        using V = std::remove_cvref_t<A>;
        static_assert(std::is_same_v<V, bool> || std::is_same_v<V, int> || std::is_same_v<V, float> ||
                          std::is_same_v<V, std::string>,
                      "a UI event passes a bool, int, float or string");
        if constexpr (std::is_same_v<V, bool>) return ArgKind::Bool;
        if constexpr (std::is_same_v<V, int>) return ArgKind::Int;
        if constexpr (std::is_same_v<V, float>) return ArgKind::Float;
        return ArgKind::String;
    }

    struct Entry {
        int id;
        Listener listener;
    };
    static MethodArg ToArg() { return {}; }
    template <class A>
    static MethodArg ToArg(const A& value) {
        return MethodArg(value);
    }

    std::vector<Entry> listeners_;
    int nextId_ = 1;
};

template <class... Args>
struct FieldCodec<UIEvent<Args...>> {
    static bool Read(UIEvent<Args...>& out, const JsonValue& in, ReadContext& context) {
        if (in.isNull()) {
            out.calls.clear();
            return true;
        }
        if (!FieldCodec<std::vector<PersistentCall>>::Read(out.calls, in, context)) return false;
        for (size_t i = 0; i < out.calls.size(); ++i) {
            ReadContext::Scope scope(context, i);
            if (std::string problem = out.calls[i].Problem(UIEvent<Args...>::valueKind()); !problem.empty())
                return context.Fail(problem);
        }
        return true;
    }
    static JsonValue Write(const UIEvent<Args...>& event) {
        return FieldCodec<std::vector<PersistentCall>>::Write(event.calls);
    }
    // A copy gets the scene's calls (retargeted inside the copy), not the code's listeners.
    static void Copy(const UIEvent<Args...>& from, UIEvent<Args...>& to, CloneContext& context) {
        FieldCodec<std::vector<PersistentCall>>::Copy(from.calls, to.calls, context);
    }
};
