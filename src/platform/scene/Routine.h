#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>

using RoutineId = uint64_t;

// What a routine waits for at a `co_await`.
struct Wait {
    enum class Kind { NextFrame, Seconds, RealSeconds, FixedStep, Until };

    Kind kind = Kind::NextFrame;
    float duration = 0;
    std::function<bool()> condition;

    static Wait NextFrame() { return {}; }
    // Game time: frozen while the time scale is 0.
    static Wait Seconds(float seconds) { return {Kind::Seconds, seconds, {}}; }
    static Wait RealSeconds(float seconds) { return {Kind::RealSeconds, seconds, {}}; }
    // Resumes right after the next physics step.
    static Wait FixedStep() { return {Kind::FixedStep, 0, {}}; }
    static Wait Until(std::function<bool()> condition) { return {Kind::Until, 0, std::move(condition)}; }
};

// A timed sequence written as a C++20 coroutine:
//     Routine Countdown() { co_await Wait::Seconds(1); ... }
// Awaiting another Routine runs it to its end before going on.
class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct promise_type {
        Wait::Kind kind = Wait::Kind::NextFrame;
        double deadline = 0;
        int suspendedFrame = 0;
        std::function<bool()> condition;
        Handle child;
        std::exception_ptr error;

        promise_type() = default;
        promise_type(const promise_type&) = delete;
        ~promise_type() {
            if (child) child.destroy();
        }

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        struct WaitAwaiter {
            promise_type& promise;
            Wait wait;
            bool await_ready() const noexcept { return false; }
            void await_suspend(Handle) { promise.BeginWait(std::move(wait)); }
            void await_resume() const noexcept {}
        };
        struct ChildAwaiter {
            promise_type& promise;
            Handle child;
            bool await_ready() const noexcept { return !child || child.done(); }
            bool await_suspend(Handle);
            void await_resume() const noexcept {}
        };

        WaitAwaiter await_transform(Wait wait) { return {*this, std::move(wait)}; }
        ChildAwaiter await_transform(Routine routine) { return {*this, routine.Release()}; }

        void BeginWait(Wait wait);
        // Whether the wait is over; fixed-step waits are only over in the fixed phase.
        bool Ready(bool fixedPhase) const;
    };

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(other.Release()) {}
    Routine& operator=(Routine&& other) noexcept;
    ~Routine();

    Handle Release() {
        Handle handle = handle_;
        handle_ = {};
        return handle;
    }
    bool valid() const { return static_cast<bool>(handle_); }

    // Resumes the routine (or its innermost child) if its wait is over.
    // Returns true once it has run to its end. Errors thrown inside are
    // logged and end the routine.
    static bool Advance(Handle handle, bool fixedPhase);
    // Runs a new routine up to its first wait; true if it already ended.
    static bool Begin(Handle handle);

private:
    explicit Routine(Handle handle) : handle_(handle) {}
    Handle handle_;
};
