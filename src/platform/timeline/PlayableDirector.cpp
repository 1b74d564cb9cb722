/*
 * Runs a cut-scene as a small state machine over one clock. Play records which objects were active
 * and shows the first moment; Update advances the clock, applies the tracks, and lets the wrap
 * mode decide what happens at the end. Stopping goes through End, which resets the clock, applies
 * the post-playback choices if asked, and tells the listeners last. Awake derives a missing
 * duration, so the tracks must be filled in before it.
 */
#include "platform/timeline/PlayableDirector.h"

#include <cmath>

#include "platform/core/Time.h"
#include "platform/reflect/TypeBuilder.h"

PITLANE_DEFINE_TYPE(PlayableDirector)

void PlayableDirector::Reflect(TypeBuilder<PlayableDirector>& type) {
    type.Field("duration", &PlayableDirector::duration)
        .Field("playOnAwake", &PlayableDirector::playOnAwake)
        .Field("wrapMode", &PlayableDirector::wrapMode)
        .Field("timeUpdateMode", &PlayableDirector::timeUpdateMode)
        .Field("initialTime", &PlayableDirector::initialTime)
        .Field("transformTracks", &PlayableDirector::transformTracks)
        .Field("activationTracks", &PlayableDirector::activationTracks)
        .Field("stopped", &PlayableDirector::stopped)
        .Method("Play", &PlayableDirector::Play)
        .Method("Pause", &PlayableDirector::Pause)
        .Method("Resume", &PlayableDirector::Resume)
        .Method("Stop", &PlayableDirector::Stop);
}

void PlayableDirector::Awake() {
    // A positive duration is kept even if tracks run longer. Otherwise tracks ending at 4 and 6.5
    // give 6.5.
    if (duration > 0) return;
    for (const TransformTrack& track : transformTracks) duration = Mathf::Max(duration, track.end());
    for (const ActivationTrack& track : activationTracks) duration = Mathf::Max(duration, track.end);
}

void PlayableDirector::OnEnable() {
    if (playOnAwake) Play();
}

void PlayableDirector::OnDisable() {
    // Objects are going off around us; leave the tracks' objects alone.
    if (state_ != PlayState::Stopped) End(false);
}

void PlayableDirector::SetTime(float seconds) {
    // Only the lower side is clamped, and the play state does not change, so a stopped director
    // can show a moment too.
    time_ = Mathf::Max(0.0f, seconds);
    Evaluate();
}

void PlayableDirector::Play() {
    if (state_ == PlayState::Playing) return;
    // Going on keeps the clock and the recorded active states of the first start.
    if (state_ == PlayState::Paused) {
        state_ = PlayState::Playing;
        return;
    }
    // Recorded before Evaluate switches anything, one entry per track so that indices match; an
    // empty target records false.
    activeBefore_.clear();
    for (const ActivationTrack& track : activationTracks)
        activeBefore_.push_back(track.target && track.target->activeSelf());
    state_ = PlayState::Playing;
    time_ = Mathf::Max(0.0f, initialTime);
    Evaluate();
}

void PlayableDirector::Pause() {
    if (state_ == PlayState::Playing) state_ = PlayState::Paused;
}

void PlayableDirector::Resume() {
    if (state_ == PlayState::Paused) state_ = PlayState::Playing;
}

void PlayableDirector::Stop() {
    if (state_ != PlayState::Stopped) End(true);
}

void PlayableDirector::End(bool applyPostPlayback) {
    // Set before any object or listener is touched, so a Stop called from one of them finds
    // nothing left to do.
    state_ = PlayState::Stopped;
    time_ = 0;
    if (applyPostPlayback)
        for (size_t i = 0; i < activationTracks.size(); ++i) {
            const ActivationTrack& track = activationTracks[i];
            GameObject* object = track.target.get();
            if (!object) continue;
            switch (track.postPlayback) {
                case PostPlayback::Active:
                    object->SetActive(true);
                    break;
                case PostPlayback::Inactive:
                    object->SetActive(false);
                    break;
                case PostPlayback::Revert:
                    // Tracks added since Play have no recorded state and are left alone.
                    if (i < activeBefore_.size()) object->SetActive(activeBefore_[i]);
                    break;
                case PostPlayback::LeaveAsIs:
                    break;
            }
        }
    // Comes last, so listeners see the final object states and may call Play again.
    stopped.Invoke();
}

void PlayableDirector::Evaluate() {
    for (const TransformTrack& track : transformTracks) track.Evaluate(time_);
    for (const ActivationTrack& track : activationTracks) track.Evaluate(time_);
}

void PlayableDirector::Update() {
    if (state_ != PlayState::Playing) return;
    time_ += timeUpdateMode == DirectorUpdateMode::GameTime ? Time::deltaTime : Time::unscaledDeltaTime;
    if (time_ < duration) {
        Evaluate();
        return;
    }
    switch (wrapMode) {
        case DirectorWrapMode::Loop:
            // The overshoot carries over: with a duration of 5, a time of 5.25 becomes 0.25. The
            // test avoids fmod by zero, which gives NaN.
            time_ = duration > 0 ? std::fmod(time_, duration) : 0;
            Evaluate();
            break;
        case DirectorWrapMode::Hold:
            // The state stays Playing, so each later Update applies this last moment again.
            time_ = duration;
            Evaluate();
            break;
        case DirectorWrapMode::None:
            time_ = duration;
            // Applied at exactly the duration before End, so a frame that overshoots still leaves
            // transforms at their final place.
            Evaluate();
            End(true);
            break;
    }
}
