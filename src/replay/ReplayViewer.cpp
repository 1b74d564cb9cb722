#include "replay/ReplayViewer.h"

#include "platform/core/Log.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/system/Application.h"
#include "platform/system/Settings.h"
#include "race/RaceManager.h"
#include "replay/ReplayManager.h"

PITLANE_DEFINE_TYPE(ReplayViewer)

void ReplayViewer::Reflect(TypeBuilder<ReplayViewer>& type) {
    type.Field("shown", &ReplayViewer::shown).Field("speedSet", &ReplayViewer::speedSet);
}

void ReplayViewer::Update() {
    ReplayManager* replay = ReplayManager::instance;
    if (!replay) return;
    if (shown) {
        // Playback within its first frames drops to normal speed (the end of a rewind), so the speed asked
        // for (--set replaySpeed=4) waits until it is past them.
        if (!speedSet && replay->replayState == ReplayState::Playing && replay->CurrentFrame > 2) {
            speedSet = true;
            if (const int speed = Settings::GetInt("replaySpeed", 1); speed != 1) replay->AdjustPlaybackSpeed(speed);
        }
        return;
    }
    if (!RaceManager::instance || replay->replayState != ReplayState::Recording) return;
    shown = true;
    std::string error = file.CheckTrack(RaceManager::BestTimeKeySuffix());
    if (error.empty() && !file.ApplyTo(*replay, error)) error = "does not fit this race: " + error;
    if (!error.empty()) {
        Log::Error("The replay " + error + ".");
        Application::Quit();
        return;
    }
    replay->ViewReplay();
}
