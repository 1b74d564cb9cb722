#pragma once

#include <functional>
#include <string>

#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

class Button;
class GameObject;
class Text;

// A shown interstitial or rewarded video: a card over the whole screen with the network's name and a
// countdown, closed with its button (mouse, touch), Escape, Return, Space or a pad's A/B button. An
// interstitial can be closed once its countdown ends; a rewarded video can be skipped at any time and
// counts as watched only when its countdown ran out. Like a real ad it is modal: while it shows, the game
// hears no keys, pad or tilt, its clock holds and its sound pauses; a time scale the game sets meanwhile
// (a scene that starts under the ad, say) is what it gets back on close.
class AdOverlay : public Behaviour {
    PITLANE_OBJECT(AdOverlay, Behaviour)
public:
    // The overlay on screen, if any.
    static inline Ref<AdOverlay> current;

    // `onClose` hears whether the ad was watched to its end; `onWatched` fires as a rewarded video ends.
    static AdOverlay* Open(const std::string& network, bool rewarded, float seconds, std::function<void()> onWatched,
                           std::function<void(bool)> onClose);

    bool rewarded() const { return rewarded_; }
    bool watched() const { return watched_; }
    bool canClose() const { return rewarded_ || remaining_ <= 0; }
    float remaining() const { return remaining_; }
    // As the close button: ignored while an interstitial still counts down.
    void Close();

    // The input step of the frame, before any behaviour runs: the overlay takes its close keys, then hides
    // this frame's input from the game.
    static void PollInput();

    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    void Build(const std::string& network);
    void Refresh();
    void Finish();
    void HoldClock();
    void HandBack();

    bool rewarded_ = false;
    bool watched_ = false;
    bool closed_ = false;
    float remaining_ = 0;
    float savedTimeScale_ = 1;
    bool savedAudioPause_ = false;
    std::function<void()> onWatched_;
    std::function<void(bool)> onClose_;
    Ref<Text> countdown_;
    Ref<Text> closeLabel_;
    Ref<Button> closeButton_;
};
