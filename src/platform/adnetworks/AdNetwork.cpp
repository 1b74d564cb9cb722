/*
 * Plays the part of ad networks inside the game: loads end by clock and by chance, full-screen ads
 * are overlays, and banners are canvas objects. A full-screen unit passes from Idle through
 * Loading and Ready to Showing and back, by way of Load, Fire, Show and Closed. Tick has to be
 * called regularly, since it polls the overlay's input and completes due loads. Networks are
 * shared by name, and listeners in events may call back into them.
 */
#include "platform/adnetworks/AdNetwork.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/adnetworks/AdOverlay.h"
#include "platform/core/Color.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Ref.h"
#include "platform/system/Settings.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace {

// These names get settings of their own, such as "adAdmobFillRate"; Get accepts other names too,
// which use the shared settings.
constexpr const char* kNetworks[] = {"Admob", "AppLovin", "Unity"};
// Over the game's UI, under a shown ad.
constexpr int kBannerSortingOrder = 31000;

// Built on first use. The transparent comparison lets find take a string_view without making a
// string.
std::map<std::string, std::unique_ptr<AdNetwork>, std::less<>>& Networks() {
    static std::map<std::string, std::unique_ptr<AdNetwork>, std::less<>> networks;
    return networks;
}

const char* KindName(AdKind kind) {
    switch (kind) {
        case AdKind::Interstitial:
            return "interstitial";
        case AdKind::Rewarded:
            return "rewarded";
        case AdKind::Banner:
            return "banner";
    }
    return "ad";
}

// Anchor (and pivot) of a banner at `position`, in fractions of the screen.
Vector2 AnchorOf(BannerPosition position) {
    // Fractions run from the left and bottom edges, so TopRight is {1, 1} and Bottom is {0.5, 0}.
    switch (position) {
        case BannerPosition::Top:
            return {0.5f, 1};
        case BannerPosition::Bottom:
            return {0.5f, 0};
        case BannerPosition::TopLeft:
            return {0, 1};
        case BannerPosition::TopCenter:
            return {0.5f, 1};
        case BannerPosition::TopRight:
            return {1, 1};
        case BannerPosition::BottomLeft:
            return {0, 0};
        case BannerPosition::BottomCenter:
            return {0.5f, 0};
        case BannerPosition::BottomRight:
            return {1, 0};
    }
    return {0.5f, 0};
}

// A number setting, or none while it is unset or null.
std::optional<float> NumberSetting(const std::string& key) {
    // The text is tested first because 0 is a meaningful value: a fill rate of 0 must not look
    // unset.
    if (Settings::GetString(key).empty()) return std::nullopt;
    return Settings::GetFloat(key);
}

}  // namespace

// A banner is visible when it is both loaded and wanted. The two are kept apart so that showing a
// banner during its load is remembered and takes effect on completion.
struct AdNetwork::Banner {
    std::string unit;
    BannerPosition position = BannerPosition::Bottom;
    // A width of 0 or less spans the whole screen.
    Vector2 size;
    bool loaded = false;
    bool loading = false;
    bool wanted = false;
    double dueAt = 0;
    // The outcome is drawn when the load starts and revealed at dueAt.
    bool fills = true;
    Ref<GameObject> view;
};

AdNetwork::AdNetwork(std::string name)
    : name_(std::move(name)), random_(static_cast<unsigned>(std::hash<std::string>{}(name_))) {}

// Banner views survive scene loads, so they have to be destroyed together with their network.
AdNetwork::~AdNetwork() {
    for (auto& [id, banner] : banners_)
        if (GameObject* view = banner->view.get()) Object::Destroy(view);
}

// Creates the network on first request. The reference holds until ResetAll, because the map owns
// networks through pointers.
AdNetwork& AdNetwork::Get(std::string_view name) {
    auto& networks = Networks();
    auto found = networks.find(name);
    if (found == networks.end())
        found = networks.emplace(std::string(name), std::make_unique<AdNetwork>(std::string(name))).first;
    return *found->second;
}

void AdNetwork::Tick() {
    AdOverlay::PollInput();
    // A listener may add a network during this walk, since inserting into a map keeps its
    // iterators valid, but it must not call ResetAll.
    for (auto& [name, network] : Networks()) network->Fire();
}

// Ends the open ad and deletes the networks, so references from Get dangle afterwards. Clearing
// current keeps the next Show from reporting an ad as still open.
void AdNetwork::ResetAll() {
    if (AdOverlay* overlay = AdOverlay::current.get()) Object::Destroy(overlay->gameObject());
    AdOverlay::current = nullptr;
    Networks().clear();
}

void AdNetwork::DeclareSettings() {
    auto number = [](std::string key, double low, double high, std::string help, std::string unit) {
        SettingDecl decl;
        decl.key = std::move(key);
        decl.kind = SettingDecl::Kind::Number;
        decl.low = low;
        decl.high = high;
        // A null setting counts as absent in NumberSetting, which lets the fallbacks apply.
        decl.nullable = true;
        decl.help = std::move(help);
        decl.unit = std::move(unit);
        decl.placeholder = "X";
        return decl;
    };
    Settings::Declare(number("adFillRate", 0, 1, "chance that a stand-in ad network fills a load (default 1)", ""));
    Settings::Declare(number("adLoadSeconds", 0, 600, "game seconds a stand-in ad load takes (default 1 to 2)", "s"));
    Settings::Declare(number("adShowSeconds", 0.1, 120, "length of a shown ad's countdown (default 5)", "s"));
    for (const char* network : kNetworks) {
        std::string name = network;
        Settings::Declare(number("ad" + name + "FillRate", 0, 1, "adFillRate for the " + name + " network", ""));
        Settings::Declare(
            number("ad" + name + "LoadSeconds", 0, 600, "adLoadSeconds for the " + name + " network", "s"));
    }
}

void AdNetwork::Log(AdKind kind, std::string_view event) const {
    // The method shares its name with the logging class, but a name before :: is looked up among
    // types and namespaces, so this still reaches the class.
    Log::Info("Ads: " + name_ + " " + KindName(kind) + " " + std::string(event));
}

// The network's own setting wins over the shared one. With "adAdmobFillRate" unset and
// "adFillRate" at 0.25, Admob fills a quarter of its loads.
float AdNetwork::FillRate() const {
    std::optional<float> rate = NumberSetting("ad" + name_ + "FillRate");
    if (!rate) rate = NumberSetting("adFillRate");
    return std::clamp(rate.value_or(1.0f), 0.0f, 1.0f);
}

// Draws from random_ when neither setting is present, so setting a delay also shifts the later
// fill draws.
float AdNetwork::LoadDelay() {
    std::optional<float> seconds = NumberSetting("ad" + name_ + "LoadSeconds");
    if (!seconds) seconds = NumberSetting("adLoadSeconds");
    if (seconds) return std::max(0.0f, *seconds);
    return std::uniform_real_distribution<float>(1, 2)(random_);
}

void AdNetwork::Initialize(const std::string& key) {
    key_ = key;
    // A repeated call replaces the key but raises no second event. The flag is set before the
    // listener runs, so a nested call stops here as well.
    if (initialized_) return;
    initialized_ = true;
    Log::Info("Ads: " + name_ + " sdk initialised");
    if (events.initialized) events.initialized();
}

// Closed reads the flag and loads the unit again after a showing. A failed load is not retried by
// it and waits for another Load.
void AdNetwork::KeepLoaded(AdKind kind, const std::string& unit) {
    UnitOf(kind, unit).keepLoaded = true;
    Load(kind, unit);
}

// Creates a missing entry, whereas FindUnit leaves the map untouched, so queries add no units.
AdNetwork::Unit& AdNetwork::UnitOf(AdKind kind, const std::string& unit) { return units_[{kind, unit}]; }

const AdNetwork::Unit* AdNetwork::FindUnit(AdKind kind, const std::string& unit) const {
    auto found = units_.find({kind, unit});
    return found == units_.end() ? nullptr : &found->second;
}

void AdNetwork::Load(AdKind kind, const std::string& unit) {
    Unit& entry = UnitOf(kind, unit);
    // A unit that is loading, ready or showing keeps its state, so repeated calls neither restart
    // the wait nor discard a ready ad.
    if (entry.state != State::Idle) return;
    entry.state = State::Loading;
    entry.dueAt = Time::time + LoadDelay();
    // At rate 0.25 a draw of 0.2 fills and 0.6 fails; rate 0 cannot fill. The second test makes
    // rate 1 certain even if rounding yields a draw of 1.
    entry.fills = std::uniform_real_distribution<float>(0, 1)(random_) < FillRate() || FillRate() >= 1;
    ++loadsStarted_;
    Log(kind, "loading");
}

bool AdNetwork::IsLoading(AdKind kind, const std::string& unit) const {
    const Unit* entry = FindUnit(kind, unit);
    return entry && entry->state == State::Loading;
}

bool AdNetwork::IsReady(AdKind kind, const std::string& unit) const {
    const Unit* entry = FindUnit(kind, unit);
    return entry && entry->state == State::Ready;
}

void AdNetwork::Fire() {
    // Listeners may start loads; collect first so the map is not walked while it changes.
    std::vector<std::pair<AdKind, std::string>> due;
    for (auto& [key, entry] : units_)
        if (entry.state == State::Loading && Time::time >= entry.dueAt) due.push_back(key);
    // A listener that loads again after a failure joins a later tick even with a delay of 0,
    // because the list is already fixed.
    for (const auto& [kind, unit] : due) {
        Unit& entry = UnitOf(kind, unit);
        if (entry.fills) {
            // The state changes before the event, so a listener can show the ad from inside its
            // callback.
            entry.state = State::Ready;
            Log(kind, "loaded");
            if (events.loaded) events.loaded(kind, unit);
        } else {
            entry.state = State::Idle;
            Log(kind, "load failed");
            if (events.loadFailed) events.loadFailed(kind, unit, kNoFill);
        }
    }
    std::vector<int> banners;
    for (auto& [id, banner] : banners_)
        if (banner->loading && Time::time >= banner->dueAt) banners.push_back(id);
    for (int id : banners) {
        auto found = banners_.find(id);
        // An earlier listener in this loop may have destroyed the banner, which is why ids are
        // collected and looked up afresh.
        if (found == banners_.end()) continue;
        Banner& banner = *found->second;
        banner.loading = false;
        if (banner.fills) {
            banner.loaded = true;
            Log(AdKind::Banner, "loaded");
            // Updated ahead of the event, since a listener may destroy the banner and free this
            // record.
            UpdateBannerView(banner);
            if (events.loaded) events.loaded(AdKind::Banner, banner.unit);
        } else {
            Log(AdKind::Banner, "load failed");
            if (events.loadFailed) events.loadFailed(AdKind::Banner, banner.unit, kNoFill);
        }
    }
}

// Refusals are reported through both displayFailed and onEnd before false is returned, so a caller
// handling onEnd needs no second path. Banners are refused as not ready, and that code takes
// precedence over an ad already showing.
bool AdNetwork::Show(AdKind kind, const std::string& unit, std::function<void(AdShowResult)> onEnd) {
    int code = 0;
    if (kind == AdKind::Banner || !IsReady(kind, unit))
        code = kNotReady;
    else if (AdOverlay::current)
        code = kAlreadyShowing;
    if (code != 0) {
        Log(kind, "display failed");
        if (events.displayFailed) events.displayFailed(kind, unit, code);
        if (onEnd) onEnd(AdShowResult::Failed);
        return false;
    }
    // Set before the overlay opens, so the unit no longer counts as ready and Load leaves it
    // alone.
    UnitOf(kind, unit).state = State::Showing;
    bool rewarded = kind == AdKind::Rewarded;
    float seconds = NumberSetting("adShowSeconds").value_or(5.0f);
    std::string network = name_;
    // The callbacks keep the network's name instead of this, because ResetAll may delete the
    // object while an ad is open.
    auto onWatched = [network, unit, rewarded] {
        if (!rewarded) return;
        AdNetwork& self = Get(network);
        self.Log(AdKind::Rewarded, "reward");
        if (self.events.rewarded) self.events.rewarded(unit, 1, "coins");
    };
    // Mutable so that onEnd can be moved out, which makes this callback good for a single call.
    auto onClose = [network, kind, unit, onEnd = std::move(onEnd)](bool watched) mutable {
        Get(network).Closed(kind, unit, watched, std::move(onEnd));
    };
    AdOverlay::Open(name_, rewarded, seconds, onWatched, std::move(onClose));
    Log(kind, "shown");
    if (events.displayed) events.displayed(kind, unit);
    return true;
}

void AdNetwork::Closed(AdKind kind, const std::string& unit, bool watchedToEnd,
                       std::function<void(AdShowResult)> onEnd) {
    Unit& entry = UnitOf(kind, unit);
    // Idle comes first, so hidden and onEnd listeners may already load the unit again.
    entry.state = State::Idle;
    // Leaving early counts as skipped for rewarded ads; an interstitial closed early still ends as
    // Finished.
    bool skipped = kind == AdKind::Rewarded && !watchedToEnd;
    Log(kind, skipped ? "skipped" : "closed");
    if (events.hidden) events.hidden(kind, unit);
    if (onEnd) onEnd(skipped ? AdShowResult::Skipped : AdShowResult::Finished);
    // Does nothing if a listener has started a load in the meantime.
    if (UnitOf(kind, unit).keepLoaded) Load(kind, unit);
}

// With loaded true the banner is usable at once and raises no loaded event. Otherwise it waits for
// Fire, with the same delay and fill draw as a full-screen unit.
int AdNetwork::CreateBanner(const std::string& unit, BannerPosition position, Vector2 size, bool loaded) {
    auto banner = std::make_unique<Banner>();
    banner->unit = unit;
    banner->position = position;
    banner->size = size;
    banner->loaded = loaded;
    if (!loaded) {
        banner->loading = true;
        banner->dueAt = Time::time + LoadDelay();
        banner->fills = std::uniform_real_distribution<float>(0, 1)(random_) < FillRate() || FillRate() >= 1;
        ++loadsStarted_;
        Log(AdKind::Banner, "loading");
    }
    // Ids go up and are not handed back, so an id kept after DestroyBanner finds nothing.
    int id = nextBanner_++;
    banners_[id] = std::move(banner);
    return id;
}

void AdNetwork::ShowBanner(int id) {
    auto found = banners_.find(id);
    if (found == banners_.end()) return;
    Banner& banner = *found->second;
    // Logged on a change, so repeated calls stay quiet.
    if (!banner.wanted) Log(AdKind::Banner, "shown");
    banner.wanted = true;
    UpdateBannerView(banner);
}

void AdNetwork::HideBanner(int id) {
    auto found = banners_.find(id);
    if (found == banners_.end()) return;
    Banner& banner = *found->second;
    if (banner.wanted) Log(AdKind::Banner, "hidden");
    banner.wanted = false;
    // The view is switched off but kept, and a later ShowBanner reuses it.
    UpdateBannerView(banner);
}

void AdNetwork::DestroyBanner(int id) {
    auto found = banners_.find(id);
    if (found == banners_.end()) return;
    // The view goes first, because erasing the entry frees the record that refers to it.
    if (GameObject* view = found->second->view.get()) Object::Destroy(view);
    banners_.erase(found);
    Log(AdKind::Banner, "destroyed");
}

bool AdNetwork::BannerExists(int id) const { return banners_.count(id) > 0; }

bool AdNetwork::BannerLoaded(int id) const {
    auto found = banners_.find(id);
    return found != banners_.end() && found->second->loaded;
}

bool AdNetwork::BannerVisible(int id) const {
    auto found = banners_.find(id);
    return found != banners_.end() && found->second->loaded && found->second->wanted;
}

// Builds the view the first time the banner becomes visible and afterwards just switches it on or
// off. Position and size are read during that build, so later changes to them would not show.
void AdNetwork::UpdateBannerView(Banner& banner) {
    bool visible = banner.loaded && banner.wanted;
    GameObject* view = banner.view.get();
    if (!view && visible) {
        view = GameObject::Create("Ad Banner: " + name_ + " " + banner.unit);
        // Keeps the banner across scene changes; DestroyBanner or the network's destructor removes
        // it.
        Object::DontDestroyOnLoad(view);
        auto* canvas = view->AddComponent<Canvas>();
        canvas->sortingOrder = kBannerSortingOrder;
        // A banner's size is in the units the game lays its own screens out in, so it keeps the same share
        // of the screen as the buttons around it at any window size.
        canvas->referenceResolution = {1920, 1080};
        canvas->matchWidthOrHeight = 0.5f;
        view->AddComponent<RectTransform>();
        GameObject* frame = GameObject::Create("Frame");
        frame->transform()->SetParent(view->transform(), false);
        auto* rect = frame->AddComponent<RectTransform>();
        Vector2 anchor = AnchorOf(banner.position);
        bool fullWidth = banner.size.x <= 0;
        // Full width stretches the anchors from 0 to 1 and adds no width of its own, while a fixed
        // width puts both anchors at one point.
        rect->anchorMin = fullWidth ? Vector2{0, anchor.y} : anchor;
        rect->anchorMax = fullWidth ? Vector2{1, anchor.y} : anchor;
        // Sharing the anchor's fractions keeps the banner inside the screen: at TopRight its own
        // top right corner meets the screen's.
        rect->pivot = anchor;
        rect->sizeDelta = {fullWidth ? 0 : banner.size.x, banner.size.y};
        auto* image = frame->AddComponent<Image>();
        image->color = Color(0.98f, 0.78f, 0.18f, 0.96f);
        GameObject* labelObject = GameObject::Create("Label");
        labelObject->transform()->SetParent(frame->transform(), false);
        labelObject->AddComponent<RectTransform>()->Stretch(4);
        auto* label = labelObject->AddComponent<Text>();
        // A banner 320 wide and 50 high on Admob reads "Admob ad 320x50"; a full-width one reads
        // "Admob ad banner".
        label->text = name_ + " ad " +
                      (fullWidth ? "banner"
                                 : std::to_string(static_cast<int>(banner.size.x)) + "x" +
                                       std::to_string(static_cast<int>(banner.size.y)));
        label->font = "DejaVuSans-Bold";
        // Height 50 gives size 20; height 90 would give 36 and is held at 24.
        label->fontSize = std::min(24.0f, banner.size.y * 0.4f);
        label->alignment = TextAnchor::MiddleCenter;
        label->color = Color(0.1f, 0.1f, 0.1f, 1);
        label->raycastTarget = false;
        banner.view = view;
    }
    // There is no view yet for a banner that has not been visible.
    if (view) view->SetActive(visible);
}
