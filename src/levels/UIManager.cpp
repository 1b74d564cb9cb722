/*
 * Opens and closes the level's panels, pays its coins and changes scene. Failure reaches
 * LevelFailedActivate directly, through CancelTimeUp, or through Fail and its short routine; a win
 * goes to WinnigPanalActivate. Both end paths take the player off, show their panel, work out the
 * payout, and book it with Pay before writing the total. Pausing and time-up stop the global
 * timeScale, so the ways out of those panels set it back to 1.
 */
#include "levels/UIManager.h"

#include <string>

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "shell/GameManager.h"
#include "shell/GamePlayHandler.h"
#include "shell/PersistentDataManager.h"

PITLANE_DEFINE_TYPE(UIManager)

void UIManager::Reflect(TypeBuilder<UIManager>& type) {
    type.Field("ERW", &UIManager::ERW)
        .Field("ERL", &UIManager::ERL)
        .Field("TotalW", &UIManager::TotalW)
        .Field("TotalL", &UIManager::TotalL)
        .Field("CompletePanal", &UIManager::CompletePanal)
        .Field("TimesUP", &UIManager::TimesUP)
        .Field("LevelFail", &UIManager::LevelFail)
        .Field("PausePanal", &UIManager::PausePanal)
        .Field("FirstFailPanal", &UIManager::FirstFailPanal)
        .Field("WatchFailPanal", &UIManager::WatchFailPanal)
        .Field("results", &UIManager::results)
        .Field("PlayerPosition", &UIManager::PlayerPosition)
        .Field("WatchFlag", &UIManager::WatchFlag)
        .Field("BostFlag", &UIManager::BostFlag)
        .Field("GamePlayButtons", &UIManager::GamePlayButtons)
        .Field("Gdata", &UIManager::Gdata)
        .Field("InCoRoutineEnemy", &UIManager::InCoRoutineEnemy)
        .Field("InCoRoutineFail", &UIManager::InCoRoutineFail)
        .Field("Total", &UIManager::Total)
        .Method("ActivateTimesUp", &UIManager::ActivateTimesUp)
        .Method("CancelTimeUp", &UIManager::CancelTimeUp)
        .Method("LevelFailedActivate", &UIManager::LevelFailedActivate)
        .Method("WinnigPanalActivate", &UIManager::WinnigPanalActivate)
        .Method("Fail", &UIManager::Fail)
        .Method("WatchVideo", &UIManager::WatchVideo)
        .Method("WatchVideoCoin2x", &UIManager::WatchVideoCoin2x)
        .Method("Continue", &UIManager::Continue)
        .Method("Replay", &UIManager::Replay)
        .Method("Next", &UIManager::Next)
        .Method("Home", &UIManager::Home)
        .Method("Pause", &UIManager::Pause)
        .Method("Resume", &UIManager::Resume)
        .Method("DeActivateGamePlayButtons", &UIManager::DeActivateGamePlayButtons)
        .Method("ActivateGamePlayButtons", &UIManager::ActivateGamePlayButtons)
        .Method("FailRoutine", &UIManager::FailRoutine);
}

namespace {

// Panels and buttons are optional in a scene, so a null object is skipped.
void Show(GameObject* object, bool on) {
    if (object) object->SetActive(on);
}

void Write(Text* label, int value) {
    if (label) label->text = std::to_string(value);
}

// Without a session the level counts as index 0, which pays 1000 for a win and 500 for a failure.
int CurrentLevel() {
    GameManager* session = GameManager::Instance;
    return session ? session->LevelSelected : 0;
}

void DeactivatePlayer() {
    if (GamePlayHandler* gameplay = GamePlayHandler::Instance) gameplay->DeActivatePlayer();
}

// Pause and time-up leave timeScale at 0, and it is global, so it is restored before the change;
// otherwise the next scene could start frozen.
void LoadAtOnce(const std::string& scene) {
    Time::timeScale = 1;
    if (GameManager* session = GameManager::Instance)
        session->ChangeScene(scene);
    else
        Log::Warning("UIManager: no session, so \"" + scene + "\" cannot be loaded.");
}

}  // namespace

void UIManager::Awake() {
    if (!Instance) Instance = this;
}

void UIManager::Start() {
    Total = 0;
    GameManager* session = GameManager::Instance;
    // Shows first place until a PostionCheck line writes a counted one. With AICount 3 this reads
    // "1/ 5".
    if (PlayerPosition && session) PlayerPosition->text = "1/ " + std::to_string(session->AICount + 2);
}

// Levels count from 0, hence the + 1: index 3 pays 4000 when won and 2000 when failed.
int UIManager::Payout(int level, bool won) { return (level + 1) * (won ? 1000 : 500); }

// Total holds this level's coins, not the profile's balance, and is set even when there is no
// profile to pay into. Each call adds coins again, so an end panel must call it once per result.
void UIManager::Pay(int coins) {
    Total = coins;
    if (!Gdata) {
        Log::Warning("UIManager: no profile, so the level's coins are not paid.");
        return;
    }
    Gdata->Coins += coins;
    if (PersistentDataManager* store = PersistentDataManager::instance)
        store->SaveData();
    else
        Log::Warning("UIManager: no persistence component, so the coins are not saved.");
}

// Stopping time also holds TimeHandler, whose Update returns early while no game time passes.
void UIManager::ActivateTimesUp() {
    Show(TimesUP, true);
    Time::timeScale = 0;
}

// Time runs again before the failed panel opens, and the failure payout is made here rather than
// when time ran out.
void UIManager::CancelTimeUp() {
    Time::timeScale = 1;
    Show(TimesUP, false);
    LevelFailedActivate();
}

void UIManager::LevelFailedActivate() {
    if (GameManager* session = GameManager::Instance) session->Fail = 0;
    DeactivatePlayer();
    Show(LevelFail, true);
    Show(results, true);
    const int coins = Payout(CurrentLevel(), false);
    Write(ERL, coins);
    Pay(coins);
    // Pay sets Total, so the total is written after it.
    Write(TotalL, Total);
}

void UIManager::WinnigPanalActivate() {
    DeactivatePlayer();
    Show(CompletePanal, true);
    Show(results, true);
    const int coins = Payout(CurrentLevel(), true);
    Write(ERW, coins);
    Pay(coins);
    Write(TotalW, Total);

    GameManager* session = GameManager::Instance;
    // Without a session the coins are already shown and booked; just the handling of the
    // next-level button is left out.
    if (!session) return;
    const int level = session->LevelSelected;
    const bool rewardedMode = session->levelRewarded && (session->GMode == 1 || session->GMode == 2);
    // After level index 4 or 9, or a rewarded level in mode 1 or 2, the player cannot go straight
    // on: the flag is used up and the "Next" button hidden.
    if (level == 4 || level == 9 || rewardedMode) {
        session->levelRewarded = false;
        if (CompletePanal)
            if (Transform* next = CompletePanal->transform()->Find("Next")) next->gameObject()->SetActive(false);
    }
}

// The flag is the guard: a second call while the routine waits starts nothing, so one failure is
// not paid twice.
void UIManager::Fail() {
    if (!InCoRoutineFail) StartRoutine(FailRoutine());
    InCoRoutineFail = true;
}

Routine UIManager::FailRoutine() {
    InCoRoutineFail = true;
    co_await Wait::Seconds(0.1f);
    LevelFailedActivate();
    // Cleared after the panel has opened, so a later Fail can start a new routine.
    InCoRoutineFail = false;
}

void UIManager::WatchVideo() {
    if (GameManager* session = GameManager::Instance) {
        session->Fail = 2;
        session->WatchF = true;
    }
}

void UIManager::WatchVideoCoin2x() {
    if (GameManager* session = GameManager::Instance) session->WatchVideoCoin = true;
}

void UIManager::Continue() {
    if (GameManager* session = GameManager::Instance) session->Continue = true;
}

void UIManager::Replay() { LoadAtOnce("GamePlay"); }

void UIManager::Next() {
    // The index goes up before the load, so the reloaded scene finds the new level selected.
    if (GameManager* session = GameManager::Instance) session->LevelSelected += 1;
    LoadAtOnce("GamePlay");
}

void UIManager::Home() { LoadAtOnce("MainManu"); }

void UIManager::Pause() {
    Show(PausePanal, true);
    Time::timeScale = 0;
}

void UIManager::Resume() {
    Time::timeScale = 1;
    Show(PausePanal, false);
}

// Hides the driving buttons; null entries in the list are skipped by Show.
void UIManager::DeActivateGamePlayButtons() {
    for (const Ref<GameObject>& button : GamePlayButtons) Show(button, false);
}

void UIManager::ActivateGamePlayButtons() {
    for (const Ref<GameObject>& button : GamePlayButtons) Show(button, true);
}
