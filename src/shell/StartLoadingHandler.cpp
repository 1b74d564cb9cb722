/*
 * Runs the start-up screen: Start schedules the ad calls, begins loading the menu scene and starts
 * the bar. LoadMenu and FillBar both take their length from LoadingSeconds, which keeps the bar
 * and the wait in step. Update copies the bar's fill into the text each frame.
 */
#include "shell/StartLoadingHandler.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/core/Log.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/SceneManager.h"
#include "platform/system/Settings.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/Tween.h"
#include "shell/AdController.h"

PITLANE_DEFINE_TYPE(StartLoadingHandler)

void StartLoadingHandler::Reflect(TypeBuilder<StartLoadingHandler>& type) {
    type.Field("Gdata", &StartLoadingHandler::Gdata)
        .Field("LoadingLine", &StartLoadingHandler::LoadingLine)
        .Field("ProgressText", &StartLoadingHandler::ProgressText)
        .Method("PrepareAds", &StartLoadingHandler::PrepareAds)
        .Method("SmallBanner", &StartLoadingHandler::SmallBanner)
        .Method("LoadMenu", &StartLoadingHandler::LoadMenu);
}

float StartLoadingHandler::LoadingSeconds() {
    constexpr float kDefault = 9;
    std::string text = Settings::GetString("loadingSeconds");
    if (text.empty()) return kDefault;
    char* end = nullptr;
    float seconds = std::strtof(text.c_str(), &end);
    // "5s" fails because text is left after the number, "abc" because nothing was read, and "inf"
    // or "nan" because they are not finite.
    if (*end != '\0' || !std::isfinite(seconds) || seconds <= 0) {
        Log::Warning("setting loadingSeconds needs a number above 0, got '" + text + "': loading screens last 9 s");
        return kDefault;
    }
    return seconds;
}

void StartLoadingHandler::FillBar(Image* bar, float seconds) {
    if (!bar) return;
    bar->SetFillAmount(0);
    // Runs on unscaled time because LoadMenu waits in real seconds; with scaled time the two would
    // drift apart whenever timeScale is not 1.
    Tween::FillAmount(bar, 1, seconds).SetEase(Ease::Linear).SetUnscaled();
}

void StartLoadingHandler::ShowProgress(const Image* bar, Text* text) {
    if (!bar || !text) return;
    // Rounds to the nearest percent, so a fill of 0.996 already reads 100%.
    text->text = "Loading " + std::to_string(static_cast<int>(std::lround(bar->fillAmount() * 100))) + "%";
}

void StartLoadingHandler::Start() {
    Invoke("PrepareAds", 2);
    Invoke("SmallBanner", 3);
    StartRoutine(LoadMenu());
    FillBar(LoadingLine, LoadingSeconds());
}

void StartLoadingHandler::Update() { ShowProgress(LoadingLine, ProgressText); }

void StartLoadingHandler::PrepareAds() {
    if (!AdController::Exists()) return;
    AdController::Call("LoadInterstitialMediation");
    AdController::Call("LoadBanner");
    AdController::Call("LoadSmallBanner");
    AdController::Call("LoadRewardedVideoMediation");
}

void StartLoadingHandler::SmallBanner() {
    if (!AdController::Exists()) return;
    // Without a profile the banner call is still made, with false.
    AdController::Call("ShowSmallBanner", Gdata ? Gdata->SmallBanner : false);
}

Routine StartLoadingHandler::LoadMenu() {
    operation_ = SceneManager::LoadSceneAsync("MainManu");
    // Holds the loaded scene back; otherwise the menu could appear before the bar is full.
    operation_->allowSceneActivation = false;
    co_await Wait::RealSeconds(LoadingSeconds());
    operation_->allowSceneActivation = true;
}
