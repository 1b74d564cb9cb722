#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"
#include "shell/GameData.h"

class AudioMixer;
class Button;
class ParticleSystem;
class Selectable;
class Text;

// The one controller of the main menu: the garage, buying and choosing cars, the race set-up, settings,
// outside links, the rewarded video and quitting. Its operations are bound to the menu's buttons; every
// choice goes into the session or the profile.
class MainMenueHandler : public Behaviour {
    PITLANE_OBJECT(MainMenueHandler, Behaviour)
public:
    static inline Ref<MainMenueHandler> Instance;

    Ref<GameData> Gdata;
    Ref<GameObject> EverythingPanal;
    Ref<GameObject> LessMoney;
    Ref<GameObject> SettingPanal;
    Ref<GameObject> PlayerSelection;
    Ref<GameObject> MainPanal;
    Ref<GameObject> SOn, SOf;
    Ref<GameObject> MOn, MOf;
    Ref<GameObject> ExitPanal;
    Ref<GameObject> next, priv;
    Ref<GameObject> ModePanal;
    Ref<GameObject> stearingOn, ButtonOn, TiltOn;
    Ref<GameObject> Laps, AiCount, difficulty;
    std::vector<Ref<GameObject>> CarUnlock;
    std::vector<Ref<GameObject>> Car;
    std::vector<Ref<GameObject>> CarMesh;
    int checkCar = 0;
    Ref<ParticleSystem> ChangeCar;
    Ref<Text> Coin;
    std::vector<int> CarPrice;
    Ref<GameObject> PredefinePos;
    Ref<GameObject> TrackPanel;
    std::shared_ptr<AudioMixer> sound;

    // Notices for what has nothing behind it yet: the career modes, a video with no ad controller.
    Ref<GameObject> ComingSoon;
    Ref<GameObject> NoVideo;
    // One mark per race type of the set-up, shown on the chosen one.
    std::vector<Ref<GameObject>> RaceTypeMarks;
    // Escape and the pad's B press the first of these that is on screen: the back button of the topmost
    // panel. The same entry of FocusButtons is where the keyboard starts when that panel opens.
    std::vector<Ref<Button>> BackButtons;
    std::vector<Ref<Selectable>> FocusButtons;

    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

    // Start-up and garage
    void CarUlocking();
    void PressedPlayButton();
    void Next();
    void Privious();
    void CarBuy(int Buy);
    void Des();
    void playerselect(int player);
    void BackPlayerSelection();
    void BackGameModeSelect();
    void ActiveEverythingPanal();
    void BackEverythingPanal();

    // Race set-up
    void GameModeSelect(int mode);
    void TrackSelect(int track);
    void RaceTypeSelect(int type);
    void RaceStartFreeMode();
    void EnvoirmentSelect(int envoirment);

    // Settings, links and other actions
    void Setting();
    void SettingCancel();
    void SoundOn();
    void SoundOf();
    void MusicOn();
    void MusicOf();
    void Controller(int controll);
    void WatchVideoGetCoin();
    void PrivacyPolicy();
    void MoreGames();
    void RateUs();
    void Exit();
    void ExitCancel();
    void ExitYes();
    void ShowComingSoon();
    void HideNotices();

    // Opens the address held by setting `key` when it is an http or https address; anything else is
    // refused with a warning. False when nothing was opened.
    static bool OpenLink(const std::string& key);
    static bool IsWebAddress(const std::string& address);

    // The race type that entry `type` of the set-up's race-type list stands for, by its name; empty for an
    // entry the list does not have.
    static std::string RaceTypeNameOf(int type);

private:
    void ShowCoins();
    void Show(const Ref<GameObject>& object, bool on);
    void PlaceOnDisplay(int car);
    void SetMixer(const char* parameter, float decibels);
    int DropdownIndex(const Ref<GameObject>& object) const;
    int TopPanel() const;

    int focusedPanel_ = -1;
    bool listWasOpen_ = false;
};
