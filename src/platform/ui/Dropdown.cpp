/*
 * Keeps a chosen index into a list of options and builds the game objects of the open list on
 * demand. Show places a blocker and then the list directly under the root canvas, not under the
 * drop-down itself. Item clicks come back through Choose and blocker clicks through Hide, which
 * removes both parts. The reference to the list doubles as the open flag. The stored index may lie
 * outside the options, so code reads it through value().
 */
#include "platform/ui/Dropdown.h"

#include "platform/core/Log.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/DropdownList.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

PITLANE_DEFINE_TYPE(Dropdown)

void Dropdown::Reflect(TypeBuilder<Dropdown>& type) {
    type.Field("captionText", &Dropdown::captionText)
        .Field("options", &Dropdown::options)
        // Kept as written while loading: the options may come later in the file.
        .Property("value", &Dropdown::value, &Dropdown::SetValueWithoutNotify)
        .Field("onValueChanged", &Dropdown::onValueChanged)
        .Field("itemHeight", &Dropdown::itemHeight)
        .Field("itemFontSize", &Dropdown::itemFontSize)
        .Field("listColor", &Dropdown::listColor)
        .Field("itemColor", &Dropdown::itemColor)
        .Field("currentItemColor", &Dropdown::currentItemColor)
        .Field("itemTextColor", &Dropdown::itemTextColor)
        .Method("Show", &Dropdown::Show)
        .Method("Hide", &Dropdown::Hide)
        .Method("SetValue", &Dropdown::SetValue)
        .Method("RefreshShownValue", &Dropdown::RefreshShownValue)
        .Method("ClearOptions", &Dropdown::ClearOptions);
}

// Clamps on reading: a stored 5 with three options reads as 2. With no options it returns 0, which
// is not a valid index then, so callers test for empty options before indexing.
int Dropdown::value() const {
    if (options.empty()) return 0;
    return Mathf::Clamp(value_, 0, static_cast<int>(options.size()) - 1);
}

// Stores the index unclamped, so one that is too large for now becomes valid once enough options
// are added.
void Dropdown::SetValueWithoutNotify(int index) {
    value_ = index;
    RefreshShownValue();
}

// Compares the values as read, before and after. With three options and 2 chosen, SetValue(7)
// stores 2 and raises no event.
void Dropdown::SetValue(int index) {
    int before = value();
    value_ = index;
    // Writes the clamped index back, so options added later do not shift the choice.
    value_ = value();
    RefreshShownValue();
    // Comes last, so listeners find the value and the caption already up to date.
    if (value_ != before) onValueChanged.Invoke(value_);
}

void Dropdown::RefreshShownValue() {
    if (Text* caption = captionText.get()) caption->text = options.empty() ? "" : options[value()].text;
}

void Dropdown::ClearOptions() {
    options.clear();
    value_ = 0;
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
    for (const std::string& text : texts) options.push_back({text});
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<DropdownOption>& added) {
    options.insert(options.end(), added.begin(), added.end());
    RefreshShownValue();
}

void Dropdown::OnEnable() {
    Selectable::OnEnable();
    RefreshShownValue();
}

void Dropdown::OnDisable() {
    // The list hangs under the canvas, so disabling the drop-down would not hide it by itself.
    Hide();
    Selectable::OnDisable();
}

void Dropdown::OnPointerClick(PointerEventData&) {
    if (IsExpanded())
        Hide();
    else
        Show();
}

// Show returns at once when the list is already open, so a repeated submit does not build a second
// one.
void Dropdown::OnSubmit() { Show(); }

void Dropdown::OnCancel() { Hide(); }

namespace {

GameObject* MakeChild(const std::string& name, Transform* parent) {
    GameObject* object = GameObject::Create(name);
    object->transform()->SetParent(parent, false);
    object->AddComponent<RectTransform>();
    return object;
}

}  // namespace

void Dropdown::Show() {
    // The test for empty options also protects the indexing of items at the end of this method.
    if (IsExpanded() || !isActiveAndEnabled() || !IsInteractable() || options.empty()) return;
    RectTransform* own = GetComponent<RectTransform>();
    Canvas* canvas = own ? own->rootCanvas() : nullptr;
    if (!canvas) {
        Log::Warning("Dropdown '" + gameObject()->name + "' is not on a canvas; its list cannot open");
        return;
    }
    Transform* layer = canvas->transform();
    // Screen pixels per canvas unit: at a scale of 2, a drop-down 300 pixels wide gets a list 150
    // units wide.
    float scale = canvas->scaleFactor();
    Rect anchor = own->screenRect();
    Rect area = RectTransform::Resolve(*canvas->gameObject()).rect;
    Text* caption = captionText.get();

    // A see-through cover over the whole canvas: a click anywhere off the
    // list lands on it and closes the list.
    GameObject* blocker = MakeChild("Blocker", layer);
    blocker->GetComponent<RectTransform>()->Stretch();
    blocker->AddComponent<Image>()->color = Color::clear;
    Button* close = blocker->AddComponent<Button>();
    close->transition = SelectableTransition::None;
    close->navigation.mode = NavigationMode::None;
    // The listeners hold a reference they can test instead of a bare this, as they may be called
    // when the drop-down is gone.
    Ref<Dropdown> self(this);
    close->onClick.AddListener([self] {
        if (self) self->Hide();
    });
    blocker_ = blocker;

    const float padding = 4;
    // Five options of 40 units with the padding make 208.
    float height = itemHeight * static_cast<float>(options.size()) + 2 * padding;
    float left = anchor.xMin() / scale;
    float width = anchor.width / scale;
    float below = anchor.yMin() / scale;
    float above = anchor.yMax() / scale;
    // Below the drop-down when it fits there, else above it, else as high as the canvas allows.
    float bottom = below - height;
    // Take a height of 208 and a drop-down spanning 100 to 140. Below would start at -108, so on a
    // canvas 600 high the list starts at 140 and ends at 348. On one 300 high that does not fit
    // either, and it starts at 92. A list taller than the canvas starts at 0 and runs past the
    // top.
    if (bottom < 0) bottom = above + height <= area.height ? above : Mathf::Max(0.0f, area.height - height);

    // Created after the blocker, so it comes later in child order, is drawn over it and is hit
    // first.
    GameObject* list = MakeChild("Dropdown List", layer);
    RectTransform* listRect = list->GetComponent<RectTransform>();
    // With anchors and pivot in the lower left corner, the position is measured from the canvas's
    // own corner, matching left and bottom above.
    listRect->anchorMin = listRect->anchorMax = Vector2::zero;
    listRect->pivot = Vector2::zero;
    listRect->anchoredPosition = {left, bottom};
    listRect->sizeDelta = {width, height};
    list->AddComponent<Image>()->color = listColor;
    list->AddComponent<DropdownList>()->owner = this;
    list_ = list;

    std::vector<Button*> items;
    for (size_t i = 0; i < options.size(); ++i) {
        GameObject* item = MakeChild("Item " + std::to_string(i) + ": " + options[i].text, list->transform());
        RectTransform* itemRect = item->GetComponent<RectTransform>();
        // Anchored along the list's top edge and stretched across its width; the negative size
        // delta leaves the padding free on both sides. At a height of 40, item 2 starts at -4 - 80
        // = -84.
        itemRect->anchorMin = {0, 1};
        itemRect->anchorMax = {1, 1};
        itemRect->pivot = {0.5f, 1};
        itemRect->anchoredPosition = {0, -padding - itemHeight * static_cast<float>(i)};
        itemRect->sizeDelta = {-2 * padding, itemHeight};
        item->AddComponent<Image>()->color = static_cast<int>(i) == value() ? currentItemColor : itemColor;
        Button* button = item->AddComponent<Button>();
        button->colors = colors;
        int index = static_cast<int>(i);
        button->onClick.AddListener([self, index] {
            if (self) self->Choose(index);
        });
        items.push_back(button);

        GameObject* label = MakeChild("Item Label", item->transform());
        label->GetComponent<RectTransform>()->Stretch(8);
        Text* text = label->AddComponent<Text>();
        text->text = options[i].text;
        text->color = itemTextColor;
        text->alignment = TextAnchor::MiddleLeft;
        // Keeps the text out of raycasts, so hits land on the item's own image.
        text->raycastTarget = false;
        if (caption) {
            text->font = caption->font;
            text->fontStyle = caption->fontStyle;
        }
        // Without a size of its own or a caption to copy from, the text falls back to 14.
        text->fontSize = itemFontSize > 0 ? itemFontSize : (caption ? caption->fontSize : 14);
    }
    // Up and down walk the list and stop at its ends; nothing else is reachable while it is open.
    for (size_t i = 0; i < items.size(); ++i) {
        // Needs a second loop because each item links to the one after it, which must exist by
        // now.
        items[i]->navigation.mode = NavigationMode::Explicit;
        items[i]->navigation.selectOnUp = i > 0 ? items[i - 1] : nullptr;
        items[i]->navigation.selectOnDown = i + 1 < items.size() ? items[i + 1] : nullptr;
    }
    // Starts the arrows at the current choice. The index is in range because there is one item per
    // option and at least one option.
    EventSystem::current()->SetSelectedGameObject(items[value()]->gameObject());
}

// May be called when nothing is open: empty references are passed over, and both are empty
// afterwards.
void Dropdown::Hide() {
    for (Ref<GameObject>* part : {&list_, &blocker_}) {
        if (GameObject* object = part->get(); object && !object->isDestroying()) {
            // Deactivating first takes the part out of drawing and raycasts at once, without
            // depending on when the destruction takes effect.
            object->SetActive(false);
            Object::Destroy(object);
        }
        *part = nullptr;
    }
}

// Returns the selection to the drop-down, since the selected item goes away with the list.
// Choosing the current option again just closes, as SetValue then sees no change.
void Dropdown::Choose(int index) {
    SetValue(index);
    Hide();
    Select();
}
