/*
 * Puts up a modal ad as a canvas of its own and holds the game's time scale and sound until it
 * goes. Open saves both values, freezes them, builds the widgets and registers the overlay as
 * current. From then on PollInput takes the frame's input, Update runs the countdown and
 * LateUpdate freezes the clock again if the game moved it. A close goes through Finish, which
 * hands the clock back before it tells the caller, while a bare teardown only hands it back. The
 * closed_ flag keeps these paths from acting twice.
 */
#include "platform/adnetworks/AdOverlay.h"

#include <cmath>
#include <utility>

#include "platform/audio/AudioListener.h"
#include "platform/core/Color.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

PITLANE_DEFINE_TYPE(AdOverlay)

void AdOverlay::Reflect(TypeBuilder<AdOverlay>& type) { type.Method("Close", &AdOverlay::Close); }

namespace {

// Above every canvas the game authors, banners included.
constexpr int kOverlaySortingOrder = 32000;

GameObject* MakeChild(const std::string& name, Transform* parent) {
    GameObject* object = GameObject::Create(name);
    object->transform()->SetParent(parent, false);
    object->AddComponent<RectTransform>();
    return object;
}

// Both anchors sit on one point of the parent, so boxSize is the label's own size. Labels refuse
// raycasts, so a tap on the close button's text lands on the button under it.
Text* MakeText(const std::string& name, Transform* parent, const std::string& text, float size, Vector2 anchor,
               Vector2 boxSize) {
    GameObject* object = MakeChild(name, parent);
    auto* rect = object->GetComponent<RectTransform>();
    rect->anchorMin = rect->anchorMax = anchor;
    rect->sizeDelta = boxSize;
    Text* label = object->AddComponent<Text>();
    label->text = text;
    label->fontSize = size;
    label->font = "DejaVuSans-Bold";
    label->alignment = TextAnchor::MiddleCenter;
    label->color = Color::white;
    label->raycastTarget = false;
    return label;
}

}  // namespace

AdOverlay* AdOverlay::Open(const std::string& network, bool rewarded, float seconds, std::function<void()> onWatched,
                           std::function<void(bool)> onClose) {
    GameObject* root = GameObject::Create("Ad Overlay: " + network);
    // The ad has to outlive a scene load that happens while it shows.
    Object::DontDestroyOnLoad(root);
    auto* canvas = root->AddComponent<Canvas>();
    canvas->sortingOrder = kOverlaySortingOrder;
    canvas->referenceResolution = {1280, 720};
    canvas->matchWidthOrHeight = 1;
    root->AddComponent<RectTransform>();
    AdOverlay* overlay = root->AddComponent<AdOverlay>();
    overlay->rewarded_ = rewarded;
    overlay->remaining_ = seconds;
    overlay->onWatched_ = std::move(onWatched);
    overlay->onClose_ = std::move(onClose);
    // Save before freezing: in the other order the saved values would be 0 and true, and HandBack
    // would leave the game stopped and silent.
    overlay->savedTimeScale_ = Time::timeScale;
    overlay->savedAudioPause_ = AudioListener::pause;
    Time::timeScale = 0;
    AudioListener::pause = true;
    // Build reads rewarded_ for colours and texts, and Refresh writes into the labels Build
    // creates, so the fields come first and Refresh last.
    overlay->Build(network);
    overlay->Refresh();
    current = overlay;
    return overlay;
}

void AdOverlay::Build(const std::string& network) {
    Transform* root = transform();
    // Blocks every pointer from reaching the game below.
    GameObject* backdrop = MakeChild("Backdrop", root);
    backdrop->GetComponent<RectTransform>()->Stretch();
    backdrop->AddComponent<Image>()->color = rewarded_ ? Color(0.09f, 0.05f, 0.16f, 1) : Color(0.05f, 0.08f, 0.14f, 1);

    GameObject* card = MakeChild("Card", root);
    auto* cardRect = card->GetComponent<RectTransform>();
    cardRect->sizeDelta = {760, 420};
    card->AddComponent<Image>()->color = rewarded_ ? Color(0.42f, 0.18f, 0.62f, 1) : Color(0.12f, 0.36f, 0.66f, 1);
    card->GetComponent<Image>()->raycastTarget = false;

    MakeText("Network", card->transform(), network, 64, {0.5f, 0.78f}, {700, 90});
    MakeText("Kind", card->transform(), rewarded_ ? "Rewarded video" : "Advertisement", 30, {0.5f, 0.58f}, {700, 50});
    countdown_ = MakeText("Countdown", card->transform(), "", 26, {0.5f, 0.40f}, {700, 44});

    GameObject* close = MakeChild("Close", root);
    auto* closeRect = close->GetComponent<RectTransform>();
    closeRect->anchorMin = closeRect->anchorMax = {1, 1};
    closeRect->pivot = {1, 1};
    closeRect->anchoredPosition = {-24, -24};
    closeRect->sizeDelta = {170, 60};
    close->AddComponent<Image>()->color = Color(0, 0, 0, 0.7f);
    auto* button = close->AddComponent<Button>();
    // The listener keeps a Ref and tests it on each click, so it does not rely on the overlay
    // still being there.
    Ref<AdOverlay> self = this;
    button->onClick.AddListener([self] {
        if (AdOverlay* overlay = self.get()) overlay->Close();
    });
    closeButton_ = button;
    closeLabel_ = MakeText("Label", close->transform(), "", 24, {0.5f, 0.5f}, {170, 60});
}

void AdOverlay::Refresh() {
    // Rounds up so that 0 appears only when the time is out: 4.2 s left reads 5, 0.1 s reads 1.
    // The clamp covers a long last frame, where -1.5 would otherwise read -1.
    int seconds = static_cast<int>(std::ceil(std::max(0.0f, remaining_)));
    if (Text* text = countdown_.get()) {
        if (rewarded_)
            text->text = watched_ ? "Reward earned" : "Reward in " + std::to_string(seconds) + " s";
        else
            text->text = seconds > 0 ? "Close in " + std::to_string(seconds) + " s" : "";
    }
    if (Text* label = closeLabel_.get()) label->text = rewarded_ && !watched_ ? "Skip" : canClose() ? "Close X" : "";
    if (Button* button = closeButton_.get()) button->interactable = canClose();
}

// The keys are read before ResetInputAxes, which would wipe them. An interstitial still counting
// down ignores the close key, but the game does not get it either.
void AdOverlay::PollInput() {
    AdOverlay* overlay = current.get();
    if (!overlay || overlay->closed_) return;
    overlay->HoldClock();
    bool close = false;
    for (KeyCode key :
         {KeyCode::Escape, KeyCode::Return, KeyCode::Space, KeyCode::JoystickButton0, KeyCode::JoystickButton1})
        close = close || Input::GetKeyDown(key);
    // Keys, pad and tilt of this frame are the ad's: the game under it never sees them. Pointers still reach
    // the close button, since the backdrop keeps them off the game's own UI.
    Input::ResetInputAxes();
    if (close) overlay->Close();
}

void AdOverlay::Update() {
    if (closed_) return;
    // Counts in unscaled time because the overlay itself holds the time scale at 0. The countdown
    // crosses zero once, and watched_ is set before the callback so that the callback already sees
    // the ad as watched.
    if (remaining_ > 0) {
        remaining_ -= Time::unscaledDeltaTime;
        if (remaining_ <= 0 && rewarded_ && !watched_) {
            watched_ = true;
            if (onWatched_) onWatched_();
        }
    }
    Refresh();
}

// Runs after the game's own frame work, so that a time scale it set this frame never reaches the next one.
void AdOverlay::LateUpdate() { HoldClock(); }

// A nonzero scale here means the game wrote one during the ad. With 1 saved and the game setting
// 0.5, 0.5 becomes the value to give back and the clock returns to 0. Sound works alike: an
// unpause by the game is remembered, then undone.
void AdOverlay::HoldClock() {
    if (closed_) return;
    if (Time::timeScale != 0) {
        savedTimeScale_ = Time::timeScale;
        Time::timeScale = 0;
    }
    if (!AudioListener::pause) {
        savedAudioPause_ = false;
        AudioListener::pause = true;
    }
}

// Setting closed_ stops HoldClock from freezing the game again in what remains of the frame. The
// pointer is cleared only if it still names this overlay, so a newer one stays registered.
void AdOverlay::HandBack() {
    closed_ = true;
    Time::timeScale = savedTimeScale_;
    AudioListener::pause = savedAudioPause_;
    if (current.get() == this) current = nullptr;
}

void AdOverlay::Close() {
    if (closed_ || !canClose()) return;
    Finish();
    Destroy(gameObject());
}

// The clock is restored and current released before onClose runs, so a callback that opens another
// ad saves the game's real time scale and not the frozen 0.
void AdOverlay::Finish() {
    HandBack();
    if (auto onClose = std::move(onClose_)) onClose(watched_);
}

// On this path onClose_ is not called. After a normal close closed_ is already set, so values the
// game has changed since are left alone.
void AdOverlay::OnDestroy() {
    // Torn down without a close (shutdown, a reset): still give the game its time and sound back.
    if (!closed_) HandBack();
}
