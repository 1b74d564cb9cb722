#pragma once

#include "platform/ui/IPointerClickHandler.h"
#include "platform/ui/ISubmitHandler.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UIEvent.h"

// Calls its onClick when clicked, tapped, or submitted while selected.
class Button : public Selectable, public IPointerClickHandler, public ISubmitHandler {
    PITLANE_OBJECT(Button, Selectable)
public:
    UIEvent<> onClick;

    void OnPointerClick(PointerEventData& event) override;
    void OnSubmit() override;
    // As if clicked: nothing happens while it is inactive or not interactable.
    void Press();
};
