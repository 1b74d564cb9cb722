/*
 * Keeps an on/off state and its check graphic in step. Clicks and submits go through SetIsOn,
 * which raises the event, while a value set through reflection takes the silent path.
 */
#include "platform/ui/Toggle.h"

#include "platform/reflect/TypeBuilder.h"
#include "platform/ui/Graphic.h"

PITLANE_DEFINE_TYPE(Toggle)

void Toggle::Reflect(TypeBuilder<Toggle>& type) {
    type.Field("graphic", &Toggle::graphic)
        .Property("isOn", &Toggle::isOn, &Toggle::SetIsOnWithoutNotify)
        .Field("onValueChanged", &Toggle::onValueChanged)
        .Method("SetIsOn", &Toggle::SetIsOn);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    isOn_ = on;
    ShowCheck();
}

void Toggle::SetIsOn(bool on) {
    // Setting the present value again raises no event, so a listener that writes it back does not
    // loop.
    if (on == isOn_) return;
    SetIsOnWithoutNotify(on);
    onValueChanged.Invoke(isOn_);
}

void Toggle::ShowCheck() {
    if (Graphic* check = graphic.get()) check->SetEnabled(isOn_);
}

void Toggle::OnEnable() {
    Selectable::OnEnable();
    // isOn_ starts true without passing through a setter, so the graphic is brought in line here.
    ShowCheck();
}

void Toggle::OnPointerClick(PointerEventData&) {
    if (isActiveAndEnabled() && IsInteractable()) SetIsOn(!isOn_);
}

void Toggle::OnSubmit() {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    FlashPressed();
    SetIsOn(!isOn_);
}
