/*
 * Passes a cancel that reaches the open list on to its drop-down, then hands the selection back to
 * it.
 */
#include "platform/ui/DropdownList.h"

#include "platform/reflect/TypeBuilder.h"
#include "platform/ui/Dropdown.h"

PITLANE_DEFINE_TYPE(DropdownList)

void DropdownList::Reflect(TypeBuilder<DropdownList>& type) { type.Field("owner", &DropdownList::owner); }

void DropdownList::OnCancel() {
    if (Dropdown* dropdown = owner.get()) {
        dropdown->Hide();
        dropdown->Select();
    }
}
