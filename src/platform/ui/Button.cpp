/*
 * Turns clicks and submits into Press, which invokes onClick if the button is usable.
 */
#include "platform/ui/Button.h"

#include "platform/reflect/TypeBuilder.h"

PITLANE_DEFINE_TYPE(Button)

void Button::Reflect(TypeBuilder<Button>& type) {
    type.Field("onClick", &Button::onClick).Method("Press", &Button::Press);
}

void Button::Press() {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    onClick.Invoke();
}

void Button::OnPointerClick(PointerEventData&) { Press(); }

void Button::OnSubmit() {
    // Checked ahead of Press as well, so an unusable button does not flash.
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    FlashPressed();
    Press();
}
