#pragma once

#include "platform/ui/IPointerClickHandler.h"
#include "platform/ui/ISubmitHandler.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UIEvent.h"

// An on/off switch: a click or submit flips it and shows or hides its
// check graphic.
class Toggle : public Selectable, public IPointerClickHandler, public ISubmitHandler {
    PITLANE_OBJECT(Toggle, Selectable)
public:
    Ref<Graphic> graphic;  // shown while on
    UIEvent<bool> onValueChanged;

    bool isOn() const { return isOn_; }
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);

    void OnEnable() override;
    void OnPointerClick(PointerEventData& event) override;
    void OnSubmit() override;

private:
    void ShowCheck();
    bool isOn_ = true;
};
