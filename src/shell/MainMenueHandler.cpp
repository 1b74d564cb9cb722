/*
 * Drives the main menu: button operations show and hide panels and write the player's choices into
 * Gdata, the session or PlayerPrefs. Start resets what a race may have left behind, opens the menu
 * and, when the session asks for it, runs straight on to the track choice. checkCar is the garage
 * position that PressedPlayButton, Next, Privious and BackPlayerSelection share. Race choices must
 * be stored before RaceStartFreeMode or EnvoirmentSelect changes to the "Loading" scene. Each
 * frame Update turns Escape or "Cancel" into a press of the topmost back button, using the
 * open-list state that LateUpdate noted the frame before.
 */
#include "shell/MainMenueHandler.h"

#include <array>
#include <string>

#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioMixer.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/render/ParticleSystem.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/system/Application.h"
#include "platform/system/Settings.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "race/RaceEnums.h"
#include "shell/AdController.h"
#include "shell/GameManager.h"

PITLANE_DEFINE_TYPE(MainMenueHandler)

void MainMenueHandler::Reflect(TypeBuilder<MainMenueHandler>& type) {
    // The strings are the names by which members are known outside the code. "Des" and
    // "HideNotices" are also passed to Invoke as text in this file, so renaming either method
    // means changing those calls too.
    type.Field("Gdata", &MainMenueHandler::Gdata)
        .Field("EverythingPanal", &MainMenueHandler::EverythingPanal)
        .Field("LessMoney", &MainMenueHandler::LessMoney)
        .Field("SettingPanal", &MainMenueHandler::SettingPanal)
        .Field("PlayerSelection", &MainMenueHandler::PlayerSelection)
        .Field("MainPanal", &MainMenueHandler::MainPanal)
        .Field("SOn", &MainMenueHandler::SOn)
        .Field("SOf", &MainMenueHandler::SOf)
        .Field("MOn", &MainMenueHandler::MOn)
        .Field("MOf", &MainMenueHandler::MOf)
        .Field("ExitPanal", &MainMenueHandler::ExitPanal)
        .Field("next", &MainMenueHandler::next)
        .Field("priv", &MainMenueHandler::priv)
        .Field("ModePanal", &MainMenueHandler::ModePanal)
        .Field("stearingOn", &MainMenueHandler::stearingOn)
        .Field("ButtonOn", &MainMenueHandler::ButtonOn)
        .Field("TiltOn", &MainMenueHandler::TiltOn)
        .Field("Laps", &MainMenueHandler::Laps)
        .Field("AiCount", &MainMenueHandler::AiCount)
        .Field("difficulty", &MainMenueHandler::difficulty)
        .Field("CarUnlock", &MainMenueHandler::CarUnlock)
        .Field("Car", &MainMenueHandler::Car)
        .Field("CarMesh", &MainMenueHandler::CarMesh)
        .Field("checkCar", &MainMenueHandler::checkCar)
        .Field("ChangeCar", &MainMenueHandler::ChangeCar)
        .Field("Coin", &MainMenueHandler::Coin)
        .Field("CarPrice", &MainMenueHandler::CarPrice)
        .Field("PredefinePos", &MainMenueHandler::PredefinePos)
        .Field("TrackPanel", &MainMenueHandler::TrackPanel)
        .Field("sound", &MainMenueHandler::sound)
        .Field("ComingSoon", &MainMenueHandler::ComingSoon)
        .Field("NoVideo", &MainMenueHandler::NoVideo)
        .Field("RaceTypeMarks", &MainMenueHandler::RaceTypeMarks)
        .Field("BackButtons", &MainMenueHandler::BackButtons)
        .Field("FocusButtons", &MainMenueHandler::FocusButtons)
        .Method("CarUlocking", &MainMenueHandler::CarUlocking)
        .Method("PressedPlayButton", &MainMenueHandler::PressedPlayButton)
        .Method("Next", &MainMenueHandler::Next)
        .Method("Privious", &MainMenueHandler::Privious)
        .Method("CarBuy", &MainMenueHandler::CarBuy)
        .Method("Des", &MainMenueHandler::Des)
        .Method("playerselect", &MainMenueHandler::playerselect)
        .Method("BackPlayerSelection", &MainMenueHandler::BackPlayerSelection)
        .Method("BackGameModeSelect", &MainMenueHandler::BackGameModeSelect)
        .Method("ActiveEverythingPanal", &MainMenueHandler::ActiveEverythingPanal)
        .Method("BackEverythingPanal", &MainMenueHandler::BackEverythingPanal)
        .Method("GameModeSelect", &MainMenueHandler::GameModeSelect)
        .Method("TrackSelect", &MainMenueHandler::TrackSelect)
        .Method("RaceTypeSelect", &MainMenueHandler::RaceTypeSelect)
        .Method("RaceStartFreeMode", &MainMenueHandler::RaceStartFreeMode)
        .Method("EnvoirmentSelect", &MainMenueHandler::EnvoirmentSelect)
        .Method("Setting", &MainMenueHandler::Setting)
        .Method("SettingCancel", &MainMenueHandler::SettingCancel)
        .Method("SoundOn", &MainMenueHandler::SoundOn)
        .Method("SoundOf", &MainMenueHandler::SoundOf)
        .Method("MusicOn", &MainMenueHandler::MusicOn)
        .Method("MusicOf", &MainMenueHandler::MusicOf)
        .Method("Controller", &MainMenueHandler::Controller)
        .Method("WatchVideoGetCoin", &MainMenueHandler::WatchVideoGetCoin)
        .Method("PrivacyPolicy", &MainMenueHandler::PrivacyPolicy)
        .Method("MoreGames", &MainMenueHandler::MoreGames)
        .Method("RateUs", &MainMenueHandler::RateUs)
        .Method("Exit", &MainMenueHandler::Exit)
        .Method("ExitCancel", &MainMenueHandler::ExitCancel)
        .Method("ExitYes", &MainMenueHandler::ExitYes)
        .Method("ShowComingSoon", &MainMenueHandler::ShowComingSoon)
        .Method("HideNotices", &MainMenueHandler::HideNotices);
}

namespace {

// The set-up's race-type list: the session's own menu race types first, then those that reach the race
// through the stored "RaceType" preference.
constexpr std::array<RaceType, 7> kSetupRaceTypes = {kMenuRaceTypes[0], kMenuRaceTypes[1],   kMenuRaceTypes[2],
                                                     kMenuRaceTypes[3], RaceType::TimeTrial, RaceType::SpeedTrap,
                                                     RaceType::Drift};
// The list above spells out entries 0 to 3 by hand. A fifth menu race type would otherwise be left
// out silently, so the build stops here instead.
static_assert(kMenuRaceTypes.size() == 4, "the set-up list starts with every menu race type");

// The level for "on", shared by "Ui", "Sfx" and "BG". At -3 dB the amplitude is about 0.71 of full
// level.
constexpr float kSoundOnDb = -3;

}  // namespace

// --- helpers ----------------------------------------------------------------------

void MainMenueHandler::Show(const Ref<GameObject>& object, bool on) {
    // An unassigned object is skipped, so a scene without one of the panels still gets the rest of
    // a button's steps.
    if (object) object->SetActive(on);
}

void MainMenueHandler::ShowCoins() {
    if (Coin && Gdata) Coin->text = std::to_string(Gdata->Coins);
}

// Moves the mesh of one car to the display spot, taking over position and rotation but not scale.
// An index outside CarMesh, an empty entry or a missing spot leaves everything where it is, so
// callers need not check first.
void MainMenueHandler::PlaceOnDisplay(int car) {
    if (car < 0 || car >= static_cast<int>(CarMesh.size()) || !CarMesh[car] || !PredefinePos) return;
    Transform* spot = PredefinePos->transform();
    CarMesh[car]->transform()->SetPosition(spot->position());
    CarMesh[car]->transform()->SetRotation(spot->rotation());
}

void MainMenueHandler::SetMixer(const char* parameter, float decibels) {
    if (sound) sound->SetFloat(parameter, decibels);
}

// The fields hold the object rather than the Dropdown, so the component is looked up at each call.
// A missing object or component counts as entry 0, the same as the first choice.
int MainMenueHandler::DropdownIndex(const Ref<GameObject>& object) const {
    const Dropdown* list = object ? object->GetComponent<Dropdown>() : nullptr;
    return list ? list->value() : 0;
}

// Valid entries run from 0 to 6: entry 4 gives the name of TimeTrial, while -1 and 7 are outside
// the list. RaceTypeSelect relies on the empty result to leave the stored preference alone.
std::string MainMenueHandler::RaceTypeNameOf(int type) {
    if (type < 0 || type >= static_cast<int>(kSetupRaceTypes.size())) return "";
    return std::string(RaceTypeName(kSetupRaceTypes[type]));
}

// --- lifecycle --------------------------------------------------------------------

void MainMenueHandler::Awake() {
    // The first handler to wake keeps the role; a later one does not displace it.
    if (!Instance) Instance = this;
}

void MainMenueHandler::OnDestroy() {
    // Only the handler that holds the role clears it, so destroying a second one does not take
    // Instance away from the first.
    if (Instance.get() == this) Instance = nullptr;
}

void MainMenueHandler::Start() {
    // A race left from its pause screen may have stopped the clock and the sound.
    Time::timeScale = 1;
    AudioListener::pause = false;
    Show(EverythingPanal, true);
    ShowCoins();
    // The garage starts at car 0, and this must be set before PressedPlayButton below uses it to
    // pick the mesh.
    checkCar = 0;
    CarUlocking();
    GameManager* session = GameManager::Instance;
    // Replays the steps a player would take, so that the menu opens at the track choice. The order
    // matters: PressedPlayButton shows PlayerSelection and playerselect hides it again, so
    // swapping them would leave the garage panel open.
    if (session && session->LvlCompleteCheckNext) {
        PressedPlayButton();
        // Passes the stored car back in, so the selection does not change; without a profile it is
        // car 0.
        playerselect(Gdata ? Gdata->CharacterSelected : 0);
        GameModeSelect(0);
        Show(TrackPanel, true);
        // The request is used up here, so the next visit to the menu starts at the main panel.
        session->LvlCompleteCheckNext = false;
    }
}

// The order of BackButtons decides which panel counts as topmost: with entry 0 hidden and entries
// 1 and 3 on screen, the result is 1. activeInHierarchy also takes hidden parents into account, so
// hiding a panel removes its back button from the search.
int MainMenueHandler::TopPanel() const {
    for (size_t i = 0; i < BackButtons.size(); ++i)
        if (BackButtons[i] && BackButtons[i]->gameObject()->activeInHierarchy()) return static_cast<int>(i);
    return -1;
}

// listWasOpen_ still holds what LateUpdate saw in the previous frame. The list may already have
// closed on this same key press, so asking it now could come too late.
void MainMenueHandler::Update() {
    // The escape that closes an open list is not also a step back.
    if (listWasOpen_) return;
    if (!Input::GetKeyDown(KeyCode::Escape) && !Input::GetButtonDown("Cancel")) return;
    int top = TopPanel();
    // Goes through the button itself, so the key does whatever that button is bound to.
    if (top >= 0) BackButtons[top]->Press();
}

void MainMenueHandler::LateUpdate() {
    // The loop below can only set the flag, so it has to be cleared first in each frame.
    listWasOpen_ = false;
    for (Dropdown* list : Object::FindObjectsOfType<Dropdown>())
        if (list->IsExpanded()) listWasOpen_ = true;

    // Keyboard and pad players always see where they are: a panel that opens takes the focus, and so does
    // the panel under one that closes.
    EventSystem* events = EventSystem::current();
    int top = TopPanel();
    // The focus is left alone while a list is open or no panel is up, but the panel is still
    // recorded. When the list closes, top equals focusedPanel_ and the player's selection stays
    // put instead of jumping back to the panel's start.
    if (!events || top < 0 || listWasOpen_) {
        focusedPanel_ = top;
        return;
    }
    GameObject* selected = events->currentSelectedGameObject();
    // A selected object whose panel was closed still exists but is no longer active, so it counts
    // as lost just like no selection.
    bool lost = !selected || !selected->activeInHierarchy();
    if (lost || top != focusedPanel_) {
        // FocusButtons may be shorter than BackButtons; a panel without an entry falls through to
        // the search below.
        Selectable* focus = top < static_cast<int>(FocusButtons.size()) ? FocusButtons[top].get() : nullptr;
        // The panel's own start may be hidden (the garage's forward arrow on the last car).
        if (!focus || !focus->gameObject()->activeInHierarchy()) focus = Selectable::FindFirst();
        if (focus) events->SetSelectedGameObject(focus->gameObject());
    }
    // Recorded even when nothing could take the focus. If nothing is selected, the lost test above
    // tries again in the next frame.
    focusedPanel_ = top;
}

// --- start-up and garage ----------------------------------------------------------

void MainMenueHandler::CarUlocking() {
    // Hides the lock of each bought car and never shows one again, so it can run at start-up and
    // after each purchase. Car 0 is skipped because it needs no buying, and a car beyond the end
    // of CharacterCompleted keeps its lock.
    if (Gdata)
        for (size_t i = 1; i < CarUnlock.size(); ++i)
            if (i < Gdata->CharacterCompleted.size() && Gdata->CharacterCompleted[i]) Show(CarUnlock[i], false);
    ShowCoins();
}

// Opens the garage at checkCar, which is still the last car looked at when the player went back
// earlier. With no mesh for that index the panels have already changed and only the model is left
// out.
void MainMenueHandler::PressedPlayButton() {
    Show(MainPanal, false);
    Show(PlayerSelection, true);
    if (checkCar < 0 || checkCar >= static_cast<int>(CarMesh.size())) return;
    PlaceOnDisplay(checkCar);
    Show(CarMesh[checkCar], true);
}

// Car sets how far the garage goes, and CarMesh may be shorter. checkCar is raised only after the
// swaps, so until then it names the car being left.
void MainMenueHandler::Next() {
    if (checkCar + 1 >= static_cast<int>(Car.size())) return;  // the arrow is hidden on the last car
    if (ChangeCar) ChangeCar->Play();
    // After a step forward there is a car to go back to, so the back arrow returns even if car 0
    // had hidden it.
    Show(priv, true);
    Show(Car[checkCar], false);
    Show(Car[checkCar + 1], true);
    // Without a mesh for the next car, the current one stays on show rather than leaving the
    // display empty.
    if (checkCar + 1 < static_cast<int>(CarMesh.size())) {
        Show(CarMesh[checkCar], false);
        PlaceOnDisplay(checkCar);
        Show(CarMesh[checkCar + 1], true);
    }
    ++checkCar;
    // With three cars, the step from 1 to 2 reaches the last one and hides the forward arrow.
    if (checkCar == static_cast<int>(Car.size()) - 1) Show(next, false);
}

// The mirror of Next: it brings back the forward arrow and hides the back arrow on reaching car 0.
void MainMenueHandler::Privious() {
    if (checkCar <= 0 || checkCar >= static_cast<int>(Car.size())) return;  // the arrow is hidden on car 0
    if (ChangeCar) ChangeCar->Play();
    Show(next, true);
    Show(Car[checkCar], false);
    Show(Car[checkCar - 1], true);
    // Matches the case where Next kept the old mesh. With three cars and two meshes, car 2 is
    // shown with mesh 1, so stepping back to car 1 has nothing to swap.
    if (checkCar < static_cast<int>(CarMesh.size())) {
        Show(CarMesh[checkCar], false);
        PlaceOnDisplay(checkCar);
        Show(CarMesh[checkCar - 1], true);
    }
    --checkCar;
    if (checkCar == 0) Show(priv, false);
}

// Buy is a car number and indexes CarPrice directly, so that list needs an entry for car 0
// although car 0 is refused here. Nothing is charged until the price and the coins have been
// checked.
void MainMenueHandler::CarBuy(int Buy) {
    if (Buy < 1 || !Gdata) return;
    if (Buy >= static_cast<int>(CarPrice.size())) {
        Log::Warning("CarBuy: car " + std::to_string(Buy) + " has no price.");
        return;
    }
    // Having exactly the price is enough: 500 coins buy a car for 500 and leave 0.
    if (Gdata->Coins < CarPrice[Buy]) {
        Show(LessMoney, true);
        Invoke("Des", 2);
        return;
    }
    Gdata->Coins -= CarPrice[Buy];
    // The list may be shorter than the garage. Buying car 5 with three entries grows it to six,
    // with cars 3 and 4 added as locked.
    if (static_cast<int>(Gdata->CharacterCompleted.size()) <= Buy) Gdata->CharacterCompleted.resize(Buy + 1, false);
    Gdata->CharacterCompleted[Buy] = true;
    // Takes the lock off the bought car and refreshes the coin text; the purchase itself is so far
    // only in Gdata.
    CarUlocking();
}

void MainMenueHandler::Des() { Show(LessMoney, false); }

// Stores the number unchecked, so the caller must pass a car that the garage has.
void MainMenueHandler::playerselect(int player) {
    if (Gdata) Gdata->CharacterSelected = player;
    Show(ModePanal, true);
    Show(PlayerSelection, false);
    // The profile decides whether an ad is shown here. The result is ignored, since the panels
    // have already changed and the menu goes on either way.
    if (Gdata && Gdata->PlayButtonInstertial) AdController::Call("ShowInterstitialMainMenuToLevel");
}

void MainMenueHandler::BackPlayerSelection() {
    Show(PlayerSelection, false);
    Show(MainPanal, true);
    // The mesh is hidden separately from the panel, and checkCar is kept so that PressedPlayButton
    // can show the same car again.
    if (checkCar >= 0 && checkCar < static_cast<int>(CarMesh.size())) Show(CarMesh[checkCar], false);
}

void MainMenueHandler::BackGameModeSelect() {
    Show(ModePanal, false);
    Show(PlayerSelection, true);
}

void MainMenueHandler::ActiveEverythingPanal() { Show(EverythingPanal, true); }

void MainMenueHandler::BackEverythingPanal() { Show(EverythingPanal, false); }

// --- race set-up ------------------------------------------------------------------

void MainMenueHandler::GameModeSelect(int mode) {
    if (GameManager* session = GameManager::Instance) session->GMode = mode;
}

void MainMenueHandler::TrackSelect(int track) {
    if (GameManager* session = GameManager::Instance) session->track = track;
}

// The session gets the bare list index, while the preference gets the race type's name. A number
// outside the list still reaches the session, leaves the preference as it was and turns all the
// marks off.
void MainMenueHandler::RaceTypeSelect(int type) {
    if (GameManager* session = GameManager::Instance) session->RType = type;
    std::string name = RaceTypeNameOf(type);
    if (!name.empty()) PlayerPrefs::SetString("RaceType", name);
    for (size_t i = 0; i < RaceTypeMarks.size(); ++i) Show(RaceTypeMarks[i], static_cast<int>(i) == type);
}

void MainMenueHandler::RaceStartFreeMode() {
    GameManager* session = GameManager::Instance;
    if (!session) {
        Log::Error("MainMenueHandler: no session to start the race with.");
        return;
    }
    // What is stored is the position in each list, not the text shown: the third entry arrives as
    // 2. All three are read before the scene change, because the dropdowns belong to this menu.
    session->Laps = DropdownIndex(Laps);
    session->AICount = DropdownIndex(AiCount);
    session->Difficulty = DropdownIndex(difficulty);
    session->ChangeScene("Loading");
}

// The other way to the "Loading" scene. It leaves the session's Laps, AICount and Difficulty as
// they are.
void MainMenueHandler::EnvoirmentSelect(int envoirment) {
    GameManager* session = GameManager::Instance;
    if (!session) return;
    session->Enovrment = envoirment;
    session->ChangeScene("Loading");
}

// --- settings, links and other actions -------------------------------------------

void MainMenueHandler::Setting() { Show(SettingPanal, true); }

void MainMenueHandler::SettingCancel() { Show(SettingPanal, false); }

void MainMenueHandler::SoundOn() {
    SetMixer("Ui", kSoundOnDb);
    SetMixer("Sfx", kSoundOnDb);
    // In this class SoundStop is true while sound is on and false while it is off, so readers must
    // go by that and not by the name.
    if (GameManager* session = GameManager::Instance) session->SoundStop = true;
    Show(SOn, true);
    Show(SOf, false);
}

void MainMenueHandler::SoundOf() {
    // Silences only these two parameters, so the music on "BG" plays on.
    SetMixer("Ui", AudioMixer::kSilentDb);
    SetMixer("Sfx", AudioMixer::kSilentDb);
    if (GameManager* session = GameManager::Instance) session->SoundStop = false;
    Show(SOn, false);
    Show(SOf, true);
}

// Unlike SoundOn, this leaves nothing in the session; the mixer and the two objects are all that
// change.
void MainMenueHandler::MusicOn() {
    SetMixer("BG", kSoundOnDb);
    Show(MOn, true);
    Show(MOf, false);
}

void MainMenueHandler::MusicOf() {
    SetMixer("BG", AudioMixer::kSilentDb);
    Show(MOn, false);
    Show(MOf, true);
}

// Shows one of the three control schemes and hides the other two: 0 is ButtonOn, 1 is TiltOn and 2
// is stearingOn. Other numbers leave the display as it was, but the session still receives them.
void MainMenueHandler::Controller(int controll) {
    switch (controll) {
        case 0:
            Show(ButtonOn, true);
            Show(stearingOn, false);
            Show(TiltOn, false);
            break;
        case 1:
            Show(TiltOn, true);
            Show(stearingOn, false);
            Show(ButtonOn, false);
            break;
        case 2:
            Show(stearingOn, true);
            Show(TiltOn, false);
            Show(ButtonOn, false);
            break;
        default:
            break;
    }
    if (GameManager* session = GameManager::Instance) session->Controll = controll;
}

void MainMenueHandler::WatchVideoGetCoin() {
    // Set before the call, so that the session already knows what the video is for when the ad
    // starts.
    if (GameManager* session = GameManager::Instance) session->WatchVideoCoin = true;
    if (AdController::Call("ShowRewardedVideoMediation")) return;
    Show(NoVideo, true);
    Invoke("HideNotices", 2);
}

bool MainMenueHandler::IsWebAddress(const std::string& address) {
    size_t scheme = address.rfind("https://", 0) == 0 ? 8 : address.rfind("http://", 0) == 0 ? 7 : 0;
    if (scheme == 0 || address.size() == scheme) return false;
    // Refuses spaces, control characters and DEL. The cast matters where char is signed: bytes of
    // UTF-8 letters would be negative there and would pass for control characters.
    for (char c : address)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return false;
    return true;
}

// The address comes from the settings and may be absent or mistyped, so it is checked before the
// platform gets it. The three link buttons below ignore the result, as a refusal has already been
// logged here.
bool MainMenueHandler::OpenLink(const std::string& key) {
    std::string address = Settings::GetString(key);
    if (!IsWebAddress(address)) {
        Log::Warning("The link " + key + " is not an http or https address ('" + address + "'): not opened.");
        return false;
    }
    return Application::OpenURL(address);
}

void MainMenueHandler::PrivacyPolicy() { OpenLink("privacyPolicyUrl"); }

void MainMenueHandler::MoreGames() { OpenLink("moreGamesUrl"); }

void MainMenueHandler::RateUs() { OpenLink("rateUsUrl"); }

void MainMenueHandler::Exit() { Show(ExitPanal, true); }

void MainMenueHandler::ExitCancel() { Show(ExitPanal, false); }

// Quitting also leads to PersistentDataManager's OnApplicationQuit, which saves the profile.
void MainMenueHandler::ExitYes() { Application::Quit(); }

void MainMenueHandler::ShowComingSoon() {
    Show(ComingSoon, true);
    Invoke("HideNotices", 2);
}

// Serves both notices, so whichever timer fires first hides the two together.
void MainMenueHandler::HideNotices() {
    Show(ComingSoon, false);
    Show(NoVideo, false);
}
