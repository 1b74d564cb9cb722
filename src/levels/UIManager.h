#pragma once

#include <vector>

#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Routine.h"
#include "platform/ui/Text.h"
#include "shell/GameData.h"

// A career level's panels: time-up, failed, complete and pause, and the on-screen driving buttons. The end
// panels pay the level's coins into the profile and save it; replay, next and home leave the level.
class UIManager : public Behaviour {
    PITLANE_OBJECT(UIManager, Behaviour)
public:
    static inline Ref<UIManager> Instance;

    Ref<Text> ERW;
    Ref<Text> ERL;
    Ref<Text> TotalW;
    Ref<Text> TotalL;
    Ref<GameObject> CompletePanal;  // has the next-level button as its child "Next"
    Ref<GameObject> TimesUP;
    Ref<GameObject> LevelFail;
    Ref<GameObject> PausePanal;
    Ref<GameObject> FirstFailPanal;
    Ref<GameObject> WatchFailPanal;
    Ref<GameObject> results;
    Ref<Text> PlayerPosition;
    bool WatchFlag = false;
    bool BostFlag = false;
    std::vector<Ref<GameObject>> GamePlayButtons;
    Ref<GameData> Gdata;
    bool InCoRoutineEnemy = false;
    bool InCoRoutineFail = false;
    int Total = 0;

    void Awake() override;
    void Start() override;

    void ActivateTimesUp();
    void CancelTimeUp();
    void LevelFailedActivate();
    void WinnigPanalActivate();
    // Several verdicts within the routine's 0.1 s open the failed panel, and pay, once.
    void Fail();
    void WatchVideo();
    void WatchVideoCoin2x();
    void Continue();
    void Replay();
    void Next();
    void Home();
    void Pause();
    void Resume();
    void DeActivateGamePlayButtons();
    void ActivateGamePlayButtons();

    Routine FailRoutine();

    // Coins a level pays: (level + 1) x 1000 won, x 500 failed.
    static int Payout(int level, bool won);

private:
    void Pay(int coins);
};
