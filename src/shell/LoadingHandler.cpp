/*
 * Starts loading the next scene in the background and holds its activation until a fixed display
 * time has passed. Start picks the track card, asks for the banner and launches the routine, while
 * Update refreshes the progress display.
 */
#include "shell/LoadingHandler.h"

#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "shell/AdController.h"
#include "shell/GameManager.h"
#include "shell/StartLoadingHandler.h"

PITLANE_DEFINE_TYPE(LoadingHandler)

void LoadingHandler::Reflect(TypeBuilder<LoadingHandler>& type) {
    type.Field("Gdata", &LoadingHandler::Gdata)
        .Field("LoadingLine", &LoadingHandler::LoadingLine)
        .Field("ProgressText", &LoadingHandler::ProgressText)
        .Field("TrackCards", &LoadingHandler::TrackCards)
        .Method("LoadGamePlay", &LoadingHandler::LoadGamePlay);
}

void LoadingHandler::Start() {
    // Without a session, -1 matches no index, so all the cards are hidden.
    int track = GameManager::Instance ? GameManager::Instance->track : -1;
    for (size_t i = 0; i < TrackCards.size(); ++i)
        if (TrackCards[i]) TrackCards[i]->SetActive(static_cast<int>(i) == track);
    AdController::Call("ShowBanner", Gdata ? Gdata->MainBanner : false);
    StartRoutine(LoadGamePlay());
}

void LoadingHandler::Update() { StartLoadingHandler::ShowProgress(LoadingLine, ProgressText); }

Routine LoadingHandler::LoadGamePlay() {
    float seconds = StartLoadingHandler::LoadingSeconds();
    StartLoadingHandler::FillBar(LoadingLine, seconds);
    // Copied before clearing, so the request serves once: "GamePlay" is loaded this time, and the
    // next screen falls back to "GamePlay2".
    const std::string scene = nextScene.empty() ? "GamePlay2" : nextScene;
    nextScene.clear();
    operation_ = SceneManager::LoadSceneAsync(scene);
    // Held back so that a quick load does not cut the bar short.
    operation_->allowSceneActivation = false;
    co_await Wait::RealSeconds(seconds);
    if (Gdata && Gdata->LevelButtonInstertitial) AdController::Call("ShowInterstitialLevelToLoading");
    AdController::Call("DestroyBanner");
    operation_->allowSceneActivation = true;
}
