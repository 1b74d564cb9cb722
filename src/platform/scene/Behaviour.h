#pragma once

#include <string>
#include <string_view>
#include <type_traits>

#include "platform/scene/Component.h"
#include "platform/scene/Routine.h"

class Collider;
struct Collision;

// A component with an on/off switch and the frame callbacks.
class Behaviour : public Component {
    PITLANE_OBJECT(Behaviour, Component)
public:
    bool enabled() const { return enabled_; }
    // Turning a behaviour on or off on a live object calls OnEnable/OnDisable.
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const;
    bool enabledSelf() const override { return enabled_; }

    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void OnTriggerEnter(Collider*) {}
    virtual void OnTriggerStay(Collider*) {}
    virtual void OnTriggerExit(Collider*) {}
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnWillRenderObject() {}
    virtual void OnApplicationQuit() {}

    // Runs the routine at once up to its first wait; it then resumes once per
    // frame. It stops when this object is deactivated or destroyed.
    RoutineId StartRoutine(Routine routine);
    // A routine method from this type's table, with its one argument if any.
    RoutineId StartRoutine(std::string_view method, MethodArg arg = {});
    void StopRoutine(RoutineId id);
    void StopAllRoutines();

    // Calls a method of this type's table by name after `delay` seconds of game time.
    void Invoke(std::string_view method, float delay);
    void InvokeRepeating(std::string_view method, float delay, float rate);
    void CancelInvoke();
    void CancelInvoke(std::string_view method);
    bool IsInvoking(std::string_view method) const;

    // Calls a method of this type's table by name now. False (with an error
    // logged) when there is no such method or the argument does not fit.
    bool CallMethod(std::string_view method, const MethodArg& arg = {});

    bool hasStarted() const { return started_; }

    // kWillRender runs from the cameras, not from a frame list: it only tells them a hook is worth calling.
    enum FrameCallback : unsigned { kUpdate = 1, kFixedUpdate = 2, kLateUpdate = 4, kWillRender = 8 };
    static constexpr unsigned kAllCallbacks = kUpdate | kFixedUpdate | kLateUpdate | kWillRender;
    // True unless this behaviour's type is known to leave OnWillRenderObject as it is here.
    bool hasWillRenderHook() const { return (frameCallbacks_ & kWillRender) != 0; }
    // The FrameCallback bits of the callbacks T or a base of T below Behaviour declares. A
    // declaration this code cannot see (a private override) counts as one.
    template <class T>
    static constexpr unsigned OverriddenFrameCallbacks() {
        unsigned bits = 0;
        if constexpr (requires { &T::Update; }) {
            if constexpr (!std::is_same_v<decltype(&T::Update), void (Behaviour::*)()>) bits |= kUpdate;
        } else {
            bits |= kUpdate;
        }
        if constexpr (requires { &T::FixedUpdate; }) {
            if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Behaviour::*)()>) bits |= kFixedUpdate;
        } else {
            bits |= kFixedUpdate;
        }
        if constexpr (requires { &T::LateUpdate; }) {
            if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Behaviour::*)()>) bits |= kLateUpdate;
        } else {
            bits |= kLateUpdate;
        }
        if constexpr (requires { &T::OnWillRenderObject; }) {
            if constexpr (!std::is_same_v<decltype(&T::OnWillRenderObject), void (Behaviour::*)()>) bits |= kWillRender;
        } else {
            bits |= kWillRender;
        }
        return bits;
    }

private:
    friend class World;
    bool enabled_ = true;
    bool started_ = false;
    unsigned frameCallbacks_ = kAllCallbacks;
};
