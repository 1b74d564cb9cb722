#pragma once

#include <string>

#include "platform/core/Color.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

// The race screen controller, as far as the race core talks to it: state
// changes, the countdown, messages, the fail and finish screens and the
// reward lines. The screens themselves come with the HUD; until then these
// calls show nothing. They are virtual so a test can listen to them.
class RaceUI : public Behaviour {
    PITLANE_OBJECT(RaceUI, Behaviour)
public:
    static inline Ref<RaceUI> instance;

    void Awake() override { instance = this; }

    virtual void UpdateUIPanels() {}
    virtual void RefreshInRaceStandings() {}
    virtual void SetCountDownText(std::string value) { (void)value; }
    // Starts the RaceInfo routine on this object.
    void ShowRaceInfo(const std::string& info, float time, const Color& c);
    virtual Routine RaceInfo(std::string info, float time, Color c);
    virtual void SetFailRace(std::string title, std::string reason) { (void)title, (void)reason; }
    virtual void DisableRacePanelChildren() {}
    virtual void SetFinishedText(std::string word) { (void)word; }
    virtual void SetRewardText(std::string currency, std::string vehicleUnlock, std::string trackUnlock) {
        (void)currency, (void)vehicleUnlock, (void)trackUnlock;
    }
    virtual Routine ScreenFadeOut(float speed);
};
