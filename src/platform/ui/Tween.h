#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/core/Vector2.h"
#include "platform/ui/Easing.h"

class Object;
class CanvasGroup;
class Graphic;
class Image;
class RectTransform;
struct ObjectHandle;

// A value animated over a duration, one step per frame:
//     Tween::FillAmount(bar, 1, 9).SetEase(Ease::Linear).OnComplete([] { ... });
// Tweens run on game time (frozen while the time scale is 0) unless
// SetUnscaled is asked for. A tween belongs to its target object: it ends
// quietly when the target is destroyed, and Kill(target) ends them all.
// The returned reference is for setting the tween up right away; keep
// id() to reach it later.
class Tween {
    struct Key {};

public:
    using Id = uint64_t;

    // Calls `apply` with the eased progress, 0 to 1, each frame.
    static Tween& Run(const Object* target, float duration, std::function<void(float progress)> apply);
    // From what `get` reads when the tween starts (after its delay) to `to`.
    static Tween& To(const Object* target, std::function<float()> get, std::function<void(float)> set, float to,
                     float duration);
    static Tween& To(const Object* target, std::function<Vector2()> get, std::function<void(Vector2)> set, Vector2 to,
                     float duration);
    static Tween& FillAmount(Image* image, float to, float duration);
    static Tween& Alpha(Graphic* graphic, float to, float duration);
    static Tween& Alpha(CanvasGroup* group, float to, float duration);
    static Tween& AnchoredPosition(RectTransform* rect, Vector2 to, float duration);

    // Ends the target's tweens; with `complete` they jump to their end
    // values and call their completion callbacks first. Returns how many.
    static int Kill(const Object* target, bool complete = false);
    static bool Kill(Id id, bool complete = false);
    static void KillAll();
    static bool IsRunning(Id id);
    static bool IsTweening(const Object* target);
    static size_t runningCount();

    // One frame for every tween; called by the UI's frame hook.
    static void Advance(float scaledDelta, float unscaledDelta);

    Tween& SetEase(Ease ease);
    Tween& SetUnscaled(bool unscaled = true);
    Tween& SetDelay(float seconds);
    Tween& OnStart(std::function<void()> callback);
    Tween& OnComplete(std::function<void()> callback);

    Id id() const { return id_; }
    float duration() const { return duration_; }
    float elapsed() const { return static_cast<float>(elapsed_); }

    explicit Tween(Key) {}

private:
    void Step(float delta);
    void Begin();
    void Finish();

    Id id_ = 0;
    const Object* target_ = nullptr;
    std::shared_ptr<ObjectHandle> alive_;
    float duration_ = 0;
    double elapsed_ = 0;
    float delay_ = 0;
    Ease ease_ = Ease::OutQuad;
    bool unscaled_ = false;
    bool started_ = false;
    bool dead_ = false;
    std::function<void(float)> apply_;
    std::function<void()> onStart_;
    std::function<void()> begin_;  // reads the start value
    std::function<void()> onComplete_;
};
