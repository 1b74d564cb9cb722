#include "replay/ReplayViewer.h"

#include "platform/core/Log.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/system/Application.h"
#include "race/RaceManager.h"
#include "replay/ReplayManager.h"

PITLANE_DEFINE_TYPE(ReplayViewer)

void ReplayViewer::Reflect(TypeBuilder<ReplayViewer>& type) { type.Field("shown", &ReplayViewer::shown); }

void ReplayViewer::Update() {
    ReplayManager* replay = ReplayManager::instance;
    if (shown || !replay || !RaceManager::instance || replay->replayState != ReplayState::Recording) return;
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
