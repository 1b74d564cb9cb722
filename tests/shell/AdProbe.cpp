/*
 * Records the ad calls made during a test, each with the scene active at that moment. Install
 * makes AdProbe the controller type by name and adds one to a lasting object; each method then
 * passes its name to Note, which fills the static lists that tests read.
 */
#include "AdProbe.h"

#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/SceneManager.h"
#include "shell/AdController.h"

PITLANE_DEFINE_TYPE(AdProbe)

void AdProbe::Reflect(TypeBuilder<AdProbe>& type) {
    // The names must match what callers ask for, so a new call needs an entry here besides its
    // method.
    type.Method("LoadInterstitialMediation", &AdProbe::LoadInterstitialMediation)
        .Method("LoadBanner", &AdProbe::LoadBanner)
        .Method("LoadSmallBanner", &AdProbe::LoadSmallBanner)
        .Method("LoadRewardedVideoMediation", &AdProbe::LoadRewardedVideoMediation)
        .Method("ShowSmallBanner", &AdProbe::ShowSmallBanner)
        .Method("ShowBanner", &AdProbe::ShowBanner)
        .Method("ShowInterstitialLevelToLoading", &AdProbe::ShowInterstitialLevelToLoading)
        .Method("ShowInterstitialMainMenuToLevel", &AdProbe::ShowInterstitialMainMenuToLevel)
        .Method("ShowRewardedVideoMediation", &AdProbe::ShowRewardedVideoMediation)
        .Method("DestroyBanner", &AdProbe::DestroyBanner);
}

AdProbe* AdProbe::Install() {
    // A static is initialised once per process, so later calls skip the registration but still
    // clear the lists.
    static bool registered = [] {
        RegisterType<AdProbe>();
        return true;
    }();
    (void)registered;
    AdController::typeName = "AdProbe";
    calls.clear();
    scenes.clear();
    GameObject* object = GameObject::Create("Ad Probe");
    Object::DontDestroyOnLoad(object);
    return object->AddComponent<AdProbe>();
}

void AdProbe::Note(const std::string& call) {
    // Both lists grow together, so scenes[i] belongs to calls[i].
    calls.push_back(call);
    scenes.push_back(SceneManager::GetActiveScene().name());
}
