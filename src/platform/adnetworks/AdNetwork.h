#pragma once

#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>

#include "platform/core/Vector2.h"

enum class AdKind { Interstitial, Rewarded, Banner };
// How a shown ad ended: watched to its end, closed before it, or never shown.
enum class AdShowResult { Finished, Skipped, Failed };
enum class BannerPosition { Top, Bottom, TopLeft, TopCenter, TopRight, BottomLeft, BottomCenter, BottomRight };

// A stand-in for an ad network's client library. Ads are units named by id; a load fills after a delay of
// game time, or fails, as the settings say:
//   ad<Name>FillRate (else adFillRate, default 1): the chance that a load fills, 0 to 1;
//   ad<Name>LoadSeconds (else adLoadSeconds): the fixed delay of a load; unset, 1 to 2 s at random;
//   adShowSeconds (default 5): an interstitial's countdown and a rewarded video's length, in real seconds.
// Events reach their listeners from Tick, at the start of a frame on the main thread. A shown ad is an
// overlay over everything; banners are drawn at their positions over the UI.
class AdNetwork {
public:
    static constexpr int kNoFill = 204;
    static constexpr int kAlreadyShowing = -23;
    static constexpr int kNotReady = -24;

    struct Events {
        std::function<void(AdKind, const std::string& unit)> loaded;
        std::function<void(AdKind, const std::string& unit, int code)> loadFailed;
        std::function<void(AdKind, const std::string& unit)> displayed;
        std::function<void(AdKind, const std::string& unit, int code)> displayFailed;
        std::function<void(AdKind, const std::string& unit)> hidden;
        std::function<void(const std::string& unit, int amount, const std::string& type)> rewarded;
        std::function<void(AdKind, const std::string& unit)> clicked;
        std::function<void(AdKind, const std::string& unit)> revenuePaid;
        std::function<void()> initialized;
    };

    // The network of that name ("Admob", "AppLovin", "Unity"), made on first use.
    static AdNetwork& Get(std::string_view name);
    // The input step of the frame: a shown ad takes the keys first, then due loads fire.
    static void Tick();
    // Forgets every network, ad, banner and overlay (shutdown, tests).
    static void ResetAll();
    static void DeclareSettings();

    const std::string& name() const { return name_; }
    Events events;

    void Initialize(const std::string& key);
    bool isInitialized() const { return initialized_; }
    const std::string& key() const { return key_; }
    // Loaded again after every close of that unit (networks that keep their placements filled).
    void KeepLoaded(AdKind kind, const std::string& unit);

    // A load while one is pending or filled does nothing.
    void Load(AdKind kind, const std::string& unit);
    bool IsLoading(AdKind kind, const std::string& unit) const;
    bool IsReady(AdKind kind, const std::string& unit) const;
    // False (with displayFailed) when the unit is not ready or another ad is showing. `onEnd` hears how it ended.
    bool Show(AdKind kind, const std::string& unit, std::function<void(AdShowResult)> onEnd = {});

    // Banners: a view of `size` (x 0: the full screen width) at `position`; it loads at once when
    // `loaded`, else as an ad does, and is drawn while shown and loaded.
    int CreateBanner(const std::string& unit, BannerPosition position, Vector2 size, bool loaded = false);
    void ShowBanner(int banner);
    void HideBanner(int banner);
    void DestroyBanner(int banner);
    bool BannerExists(int banner) const;
    bool BannerLoaded(int banner) const;
    bool BannerVisible(int banner) const;
    int bannerCount() const { return static_cast<int>(banners_.size()); }

    // Sum of loads started, for tests and the log.
    int loadsStarted() const { return loadsStarted_; }

    explicit AdNetwork(std::string name);
    ~AdNetwork();

private:
    enum class State { Idle, Loading, Ready, Showing };
    struct Unit {
        State state = State::Idle;
        double dueAt = 0;
        bool fills = true;
        bool keepLoaded = false;
    };
    struct Banner;

    Unit& UnitOf(AdKind kind, const std::string& unit);
    const Unit* FindUnit(AdKind kind, const std::string& unit) const;
    void Log(AdKind kind, std::string_view event) const;
    float FillRate() const;
    float LoadDelay();
    void Fire();
    void Closed(AdKind kind, const std::string& unit, bool watchedToEnd, std::function<void(AdShowResult)> onEnd);
    void UpdateBannerView(Banner& banner);

    std::string name_;
    std::string key_;
    bool initialized_ = false;
    int loadsStarted_ = 0;
    std::map<std::pair<AdKind, std::string>, Unit> units_;
    std::map<int, std::unique_ptr<Banner>> banners_;
    int nextBanner_ = 1;
    std::minstd_rand random_;
};
