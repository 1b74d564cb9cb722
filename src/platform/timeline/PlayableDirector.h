#pragma once

#include <vector>

#include "platform/scene/Behaviour.h"
#include "platform/timeline/ActivationTrack.h"
#include "platform/timeline/TransformTrack.h"
#include "platform/ui/NamedEnumCodec.h"
#include "platform/ui/UIEvent.h"

// What happens when playback reaches the end: Hold stays on the last
// moment (still playing), Loop starts over, None stops.
enum class DirectorWrapMode { Hold, Loop, None };
enum class DirectorUpdateMode { GameTime, UnscaledGameTime };
enum class PlayState { Stopped, Paused, Playing };

template <>
struct EnumNames<DirectorWrapMode> {
    static constexpr std::pair<DirectorWrapMode, const char*> names[] = {
        {DirectorWrapMode::Hold, "Hold"}, {DirectorWrapMode::Loop, "Loop"}, {DirectorWrapMode::None, "None"}};
};
template <>
struct FieldCodec<DirectorWrapMode> : NamedEnumCodec<DirectorWrapMode> {};

template <>
struct EnumNames<DirectorUpdateMode> {
    static constexpr std::pair<DirectorUpdateMode, const char*> names[] = {
        {DirectorUpdateMode::GameTime, "GameTime"}, {DirectorUpdateMode::UnscaledGameTime, "UnscaledGameTime"}};
};
template <>
struct FieldCodec<DirectorUpdateMode> : NamedEnumCodec<DirectorUpdateMode> {};

// Plays a cut-scene: a length of time during which its tracks move
// transforms and show and hide objects. Time runs in scaled game time
// (frozen while the time scale is 0) unless told otherwise.
class PlayableDirector : public Behaviour {
    PITLANE_OBJECT(PlayableDirector, Behaviour)
public:
    // Seconds; left at 0 it becomes the end of the last track when the
    // director wakes up.
    float duration = 0;
    // Starts playing each time the object becomes active.
    bool playOnAwake = true;
    DirectorWrapMode wrapMode = DirectorWrapMode::None;
    DirectorUpdateMode timeUpdateMode = DirectorUpdateMode::GameTime;
    float initialTime = 0;
    std::vector<TransformTrack> transformTracks;
    std::vector<ActivationTrack> activationTracks;
    // Told when playback stops: by Stop(), at the end with wrap mode None,
    // or when the director is disabled while playing.
    UIEvent<> stopped;

    PlayState state() const { return state_; }
    float time() const { return time_; }
    // Jumps to a moment and shows it.
    void SetTime(float seconds);

    // From initialTime when stopped; a paused director goes on.
    void Play();
    void Pause();
    void Resume();
    void Stop();
    // Applies the tracks at the current time.
    void Evaluate();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void End(bool applyPostPlayback);
    std::vector<bool> activeBefore_;  // per activation track, for Revert
    PlayState state_ = PlayState::Stopped;
    float time_ = 0;
};
