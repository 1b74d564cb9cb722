/*
 * Keeps every tween in one shared list and moves them all forward on each Advance. Run adds a
 * tween and the chained setters adjust it; Step then counts down the delay, reads the start value
 * through Begin, applies the eased progress and ends with Finish. Ending a tween marks it dead,
 * and dead tweens leave the list only while no Advance is under way, because callbacks may start
 * or kill tweens in the middle of the round.
 */
#include "platform/ui/Tween.h"

#include <algorithm>
#include <vector>

#include "platform/scene/Object.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace {

struct Running {
    std::vector<std::unique_ptr<Tween>> tweens;
    Tween::Id nextId = 1;
    // Depth of running Advance calls, not a flag: a nested call must not remove entries that the
    // outer loop still indexes.
    int advancing = 0;
};

Running& All() {
    static Running running;
    return running;
}

void Sweep(std::vector<std::unique_ptr<Tween>>& tweens, const std::vector<Tween::Id>& dead) {
    std::erase_if(tweens, [&](const std::unique_ptr<Tween>& tween) {
        return std::find(dead.begin(), dead.end(), tween->id()) != dead.end();
    });
}

}  // namespace

Tween& Tween::Run(const Object* target, float duration, std::function<void(float)> apply) {
    Running& all = All();
    auto tween = std::make_unique<Tween>(Key{});
    tween->id_ = all.nextId++;
    tween->target_ = target;
    // The shared handle lets Advance see that the target is gone without touching target_. Without
    // a target alive_ stays empty, and the tween runs until it finishes or is killed by id or
    // KillAll.
    if (target) tween->alive_ = target->handle();
    tween->duration_ = duration;
    tween->apply_ = std::move(apply);
    all.tweens.push_back(std::move(tween));
    // The tween lives on the heap, so this reference survives growth of the vector, but not the
    // tween's removal.
    return *all.tweens.back();
}

Tween& Tween::To(const Object* target, std::function<float()> get, std::function<void(float)> set, float to,
                 float duration) {
    // Shared by both lambdas: begin_ fills it when the tween starts and apply reads it on each
    // step.
    auto from = std::make_shared<float>(0);
    // Unclamped, so an ease that passes 1 carries the value past the end: from 2 to 10, progress
    // 1.1 gives 10.8.
    Tween& tween = Run(target, duration, [from, set, to](float t) { set(Mathf::LerpUnclamped(*from, to, t)); });
    tween.begin_ = [from, get] { *from = get(); };
    return tween;
}

Tween& Tween::To(const Object* target, std::function<Vector2()> get, std::function<void(Vector2)> set, Vector2 to,
                 float duration) {
    auto from = std::make_shared<Vector2>();
    Tween& tween = Run(target, duration, [from, set, to](float t) { set(Vector2::LerpUnclamped(*from, to, t)); });
    tween.begin_ = [from, get] { *from = get(); };
    return tween;
}

Tween& Tween::FillAmount(Image* image, float to, float duration) {
    return To(
        image, [image] { return image->fillAmount(); }, [image](float v) { image->SetFillAmount(v); }, to, duration);
}

Tween& Tween::Alpha(Graphic* graphic, float to, float duration) {
    return To(
        graphic, [graphic] { return graphic->color.a; }, [graphic](float v) { graphic->color.a = v; }, to, duration);
}

Tween& Tween::Alpha(CanvasGroup* group, float to, float duration) {
    return To(
        group, [group] { return group->alpha; }, [group](float v) { group->alpha = v; }, to, duration);
}

Tween& Tween::AnchoredPosition(RectTransform* rect, Vector2 to, float duration) {
    return To(
        rect, [rect] { return rect->anchoredPosition; }, [rect](Vector2 v) { rect->anchoredPosition = v; }, to,
        duration);
}

Tween& Tween::SetEase(Ease ease) {
    ease_ = ease;
    return *this;
}

Tween& Tween::SetUnscaled(bool unscaled) {
    unscaled_ = unscaled;
    return *this;
}

Tween& Tween::SetDelay(float seconds) {
    delay_ = Mathf::Max(seconds, 0.0f);
    return *this;
}

Tween& Tween::OnStart(std::function<void()> callback) {
    onStart_ = std::move(callback);
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
    onComplete_ = std::move(callback);
    return *this;
}

void Tween::Begin() {
    started_ = true;
    // The start value is read before onStart_ runs, so a change made by that callback does not
    // move the starting point.
    if (begin_) begin_();
    if (onStart_) onStart_();
}

void Tween::Finish() {
    // Marked first, so that during the callbacks below IsRunning already answers false and a Kill
    // of this id finds nothing to finish twice.
    dead_ = true;
    if (apply_) apply_(Easing::Evaluate(ease_, 1));
    if (onComplete_) onComplete_();
}

void Tween::Step(float delta) {
    if (delay_ > 0) {
        delay_ -= delta;
        if (delay_ > 0) return;
        // Time left over from the delay counts towards the animation: a delay of 0.05 with a delta
        // of 0.08 starts the tween 0.03 s in.
        delta = -delay_;
        delay_ = 0;
    }
    if (!started_) Begin();
    elapsed_ += delta;
    // Frame times rarely add up to the duration exactly; a hair short is the end.
    if (duration_ <= 0 || elapsed_ >= duration_ - 1e-5 * Mathf::Max(1.0f, duration_)) {
        // A duration of zero or less ends here on the first step after the delay, which also keeps
        // it out of the division below.
        Finish();
        return;
    }
    if (apply_) apply_(Easing::Evaluate(ease_, static_cast<float>(elapsed_ / duration_)));
}

void Tween::Advance(float scaledDelta, float unscaledDelta) {
    Running& all = All();
    ++all.advancing;
    // Tweens started by a callback during this round wait for the next frame.
    size_t count = all.tweens.size();
    for (size_t i = 0; i < count; ++i) {
        // Fetched anew each round, since a callback that starts a tween may reallocate the vector.
        Tween* tween = all.tweens[i].get();
        if (tween->dead_) continue;
        if (tween->alive_ && !tween->alive_->alive) {
            // A destroyed target gets no last apply and no completion callback.
            tween->dead_ = true;
            continue;
        }
        tween->Step(tween->unscaled_ ? unscaledDelta : scaledDelta);
    }
    --all.advancing;
    if (all.advancing == 0) std::erase_if(all.tweens, [](const std::unique_ptr<Tween>& tween) { return tween->dead_; });
}

int Tween::Kill(const Object* target, bool complete) {
    // Ids are gathered first because Kill changes the list and its callbacks may too. Tweens
    // started by those callbacks are not killed, and a null target matches nothing.
    std::vector<Id> ids;
    for (const auto& tween : All().tweens)
        if (!tween->dead_ && tween->target_ == target && target) ids.push_back(tween->id_);
    int killed = 0;
    for (Id id : ids) killed += Kill(id, complete) ? 1 : 0;
    return killed;
}

bool Tween::Kill(Id id, bool complete) {
    Running& all = All();
    for (size_t i = 0; i < all.tweens.size(); ++i) {
        Tween* tween = all.tweens[i].get();
        if (tween->id_ != id || tween->dead_) continue;
        bool targetGone = tween->alive_ && !tween->alive_->alive;
        if (complete && !targetGone) {
            // A tween completed while still in its delay reads its start value and calls onStart_
            // before it finishes.
            if (!tween->started_) tween->Begin();
            tween->Finish();
        }
        tween->dead_ = true;
        if (all.advancing == 0) Sweep(all.tweens, {id});
        return true;
    }
    return false;
}

void Tween::KillAll() {
    Running& all = All();
    // No end values are applied and no callbacks run.
    for (const auto& tween : all.tweens) tween->dead_ = true;
    if (all.advancing == 0) all.tweens.clear();
}

bool Tween::IsRunning(Id id) {
    for (const auto& tween : All().tweens)
        if (tween->id_ == id) return !tween->dead_;
    return false;
}

bool Tween::IsTweening(const Object* target) {
    for (const auto& tween : All().tweens)
        if (!tween->dead_ && target && tween->target_ == target) return true;
    return false;
}

size_t Tween::runningCount() {
    size_t count = 0;
    for (const auto& tween : All().tweens) count += tween->dead_ ? 0 : 1;
    return count;
}
