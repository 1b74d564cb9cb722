/*
 * Drives coroutines step by step: Begin runs a new one up to its first wait, and each Advance
 * resumes it once Ready says that wait is over. BeginWait stores the wait in the promise. An
 * awaited routine becomes the promise's child, and Advance works through the child before its
 * parent goes on.
 */
#include "platform/scene/Routine.h"

#include <string>

#include "platform/core/Log.h"
#include "platform/core/Time.h"

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (handle_) handle_.destroy();
        handle_ = other.Release();
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();
}

void Routine::promise_type::BeginWait(Wait wait) {
    kind = wait.kind;
    suspendedFrame = Time::frameCount;
    condition = std::move(wait.condition);
    // The wait becomes an absolute time: Seconds(2) begun at time 10 is over at 12.
    if (kind == Wait::Kind::Seconds) deadline = static_cast<double>(Time::time) + wait.duration;
    if (kind == Wait::Kind::RealSeconds) deadline = static_cast<double>(Time::realtimeSinceStartup) + wait.duration;
}

bool Routine::promise_type::Ready(bool fixedPhase) const {
    if (kind == Wait::Kind::FixedStep) return fixedPhase;
    if (fixedPhase) return false;
    // Never twice in the frame that suspended it.
    if (Time::frameCount <= suspendedFrame) return false;
    switch (kind) {
        case Wait::Kind::NextFrame:
            return true;
        case Wait::Kind::Seconds:
            return Time::time >= deadline - 1e-6;
        case Wait::Kind::RealSeconds:
            return Time::realtimeSinceStartup >= deadline - 1e-6;
        case Wait::Kind::Until:
            // An Until without a condition is over at the first check in a later frame.
            return !condition || condition();
        case Wait::Kind::FixedStep:
            return false;
    }
    return true;
}

namespace {

// Resumes and reports an error escaping the routine as a log line.
void ResumeGuarded(Routine::Handle handle) {
    handle.resume();
    if (handle.done() && handle.promise().error) {
        try {
            std::rethrow_exception(handle.promise().error);
        } catch (const std::exception& e) {
            Log::Error(std::string("routine stopped by an error: ") + e.what());
        } catch (...) {
            Log::Error("routine stopped by an error");
        }
        handle.promise().error = nullptr;
    }
}

}  // namespace

// Returning false lets the parent go on without suspending, which happens when the child ended
// before reaching a wait.
bool Routine::promise_type::ChildAwaiter::await_suspend(Handle) {
    // A child starts at once, like any routine, and runs up to its first wait.
    ResumeGuarded(child);
    if (child.done()) {
        child.destroy();
        return false;
    }
    promise.child = child;
    return true;
}

bool Routine::Advance(Handle handle, bool fixedPhase) {
    promise_type& promise = handle.promise();
    if (promise.child) {
        if (!Advance(promise.child, fixedPhase)) return false;
        promise.child.destroy();
        // Cleared before the parent resumes, because the parent may await another routine at once
        // and store it here.
        promise.child = {};
    } else if (!promise.Ready(fixedPhase)) {
        return false;
    }
    ResumeGuarded(handle);
    return handle.done();
}

bool Routine::Begin(Handle handle) {
    ResumeGuarded(handle);
    return handle.done();
}
