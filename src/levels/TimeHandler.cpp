/*
 * Runs the level clock: Start takes the limit from the gameplay controller, and Update moves the
 * counters by the frame's game time and writes the texts. When the limit runs out, Update hands
 * over to UIManager, which opens either the failed panel or the time-up panel.
 */
#include "levels/TimeHandler.h"

#include <cmath>

#include "levels/UIManager.h"
#include "platform/core/Log.h"
#include "platform/core/TextFormat.h"
#include "platform/core/Time.h"
#include "platform/reflect/TypeBuilder.h"
#include "shell/GameManager.h"
#include "shell/GamePlayHandler.h"

PITLANE_DEFINE_TYPE(TimeHandler)

void TimeHandler::Reflect(TypeBuilder<TimeHandler>& type) {
    type.Field("Showtime", &TimeHandler::Showtime)
        .Field("timeLeft", &TimeHandler::timeLeft)
        .Field("WatchTimeLeft", &TimeHandler::WatchTimeLeft)
        .Field("timestart", &TimeHandler::timestart)
        .Field("TimeCompleteFlag", &TimeHandler::TimeCompleteFlag)
        .Field("time", &TimeHandler::time);
}

void TimeHandler::Awake() {
    if (!Instance) Instance = this;
}

void TimeHandler::Start() {
    timestart = 0;
    if (GamePlayHandler* gameplay = GamePlayHandler::Instance) {
        // A controller that gives no limit leaves timeLeft at its authored value.
        if (std::optional<float> limit = gameplay->LevelTime()) timeLeft = *limit;
    } else {
        Log::Warning("TimeHandler: no gameplay controller, so the level keeps its authored time limit.");
    }
}

std::string TimeHandler::Format(float seconds) {
    // The frame that runs out of time would otherwise freeze "-1:-00" on the time-up panel.
    if (seconds < 0) seconds = 0;
    // 125 s gives 2 minutes and a remainder of 5, shown as "02:05".
    const float minutes = std::floor(seconds / 60);
    return TextFormat::Format("{0:00}:{1:00}", static_cast<int>(minutes), std::fmod(seconds, 60.0f));
}

void TimeHandler::Update() {
    const float dt = Time::deltaTime;
    // Stopped time (pause, time-up) leaves both texts as they were, not showing the 999 s restart.
    if (dt <= 0) return;
    timeLeft -= dt;
    WatchTimeLeft -= dt;
    timestart += dt;
    if (Showtime) Showtime->text = Format(timeLeft);
    time = Format(timestart);
    if (timeLeft >= 0) return;
    // The failed panel does not stop time, so a value left below zero would end the level, and
    // pay, again on the next frame.
    timeLeft = 999;
    UIManager* ui = UIManager::Instance;
    if (!ui) {
        Log::Warning("TimeHandler: time is up but the scene has no level panels.");
        return;
    }
    GameManager* session = GameManager::Instance;
    // ContinueCheck goes straight to the failed panel; otherwise the time-up panel opens, and
    // failure follows through CancelTimeUp.
    if (session && session->ContinueCheck)
        ui->LevelFailedActivate();
    else
        ui->ActivateTimesUp();
}
