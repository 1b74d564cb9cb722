#include "shell/GameManager.h"

#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/SceneManager.h"

PITLANE_DEFINE_TYPE(GameManager)

void GameManager::Reflect(TypeBuilder<GameManager>& type) {
    type.Field("LevelSelected", &GameManager::LevelSelected)
        .Field("GMode", &GameManager::GMode)
        .Field("track", &GameManager::track)
        .Field("RType", &GameManager::RType)
        .Field("Laps", &GameManager::Laps)
        .Field("AICount", &GameManager::AICount)
        .Field("Difficulty", &GameManager::Difficulty)
        .Field("Enovrment", &GameManager::Enovrment)
        .Field("Fail", &GameManager::Fail)
        .Field("Controll", &GameManager::Controll)
        .Field("Score", &GameManager::Score)
        .Field("StoreData", &GameManager::StoreData)
        .Field("SoundStop", &GameManager::SoundStop)
        .Field("flag", &GameManager::flag)
        .Field("GamePlayToMainManu", &GameManager::GamePlayToMainManu)
        .Field("LvlCompleteCheckNext", &GameManager::LvlCompleteCheckNext)
        .Field("Continue", &GameManager::Continue)
        .Field("Hint", &GameManager::Hint)
        .Field("levelRewarded", &GameManager::levelRewarded)
        .Field("ObjectBuy", &GameManager::ObjectBuy)
        .Field("ContinueCheck", &GameManager::ContinueCheck)
        .Field("WatchF", &GameManager::WatchF)
        .Field("WatchVideoCoin", &GameManager::WatchVideoCoin)
        .Method("ChangeScene", &GameManager::ChangeScene)
        .ExecutionOrder(-100);
}

void GameManager::Awake() {
    // A later scene's copy must not replace the session of the run.
    if (Instance && Instance.get() != this) {
        Object::DestroyImmediate(gameObject());
        return;
    }
    Instance = this;
    Object::DontDestroyOnLoad(gameObject());
}

void GameManager::Start() { Controll = 0; }

void GameManager::ChangeScene(std::string SceneName) { SceneManager::LoadScene(SceneName); }
