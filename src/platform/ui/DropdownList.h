#pragma once

#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"
#include "platform/ui/ICancelHandler.h"

class Dropdown;

// The root of an open drop-down's list: closes it on cancel from any of
// its items. Made and removed by the drop-down itself.
class DropdownList : public Behaviour, public ICancelHandler {
    PITLANE_OBJECT(DropdownList, Behaviour)
public:
    Ref<Dropdown> owner;

    void OnCancel() override;
};
