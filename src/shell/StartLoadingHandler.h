#pragma once

#include <memory>

#include "platform/scene/AsyncOperation.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Routine.h"
#include "shell/GameData.h"

class Image;
class Text;

// The start-up screen: prepares the ads, shows the small banner and loads the menu behind a bar that fills
// over the loading time (9 s of real time; the "loadingSeconds" setting shortens it for development).
class StartLoadingHandler : public Behaviour {
    PITLANE_OBJECT(StartLoadingHandler, Behaviour)
public:
    Ref<GameData> Gdata;
    Ref<Image> LoadingLine;
    // "Loading 40%" under the bar; optional.
    Ref<Text> ProgressText;

    void Start() override;
    void Update() override;

    // At 2 s: every kind of ad is loaded ahead of its first use.
    void PrepareAds();
    // At 3 s: the small banner as the configuration says.
    void SmallBanner();
    Routine LoadMenu();

    // The "loadingSeconds" setting; 9 when it is absent or not a positive number.
    static float LoadingSeconds();
    // Fills `bar` from empty to full over `seconds` of real time.
    static void FillBar(Image* bar, float seconds);
    static void ShowProgress(const Image* bar, Text* text);

    const std::shared_ptr<AsyncOperation>& operation() const { return operation_; }

private:
    std::shared_ptr<AsyncOperation> operation_;
};
