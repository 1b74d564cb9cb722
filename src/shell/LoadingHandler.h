#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/scene/AsyncOperation.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Routine.h"
#include "shell/GameData.h"

class Image;
class Text;

// The screen between the menu and a race: shows the banner and loads "GamePlay2" behind a bar that fills
// over the loading time; as it leaves, the interstitial is asked for, then the banner goes.
class LoadingHandler : public Behaviour {
    PITLANE_OBJECT(LoadingHandler, Behaviour)
public:
    Ref<GameData> Gdata;
    Ref<Image> LoadingLine;
    Ref<Text> ProgressText;
    // One card per track (picture and name), in track order: the session's track is shown.
    std::vector<Ref<GameObject>> TrackCards;

    // The scene the next "Loading" screen leads to instead of "GamePlay2", once: the level select asks for
    // "GamePlay" this way, so career levels come through the same loading screen as free races.
    static inline std::string nextScene;

    void Start() override;
    void Update() override;
    Routine LoadGamePlay();

    const std::shared_ptr<AsyncOperation>& operation() const { return operation_; }

private:
    std::shared_ptr<AsyncOperation> operation_;
};
