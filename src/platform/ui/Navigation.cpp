/*
 * Registers the navigation mode and the four neighbour references for reflection; the strings are
 * the member names that scene files use.
 */
#include "platform/ui/Navigation.h"

#include "platform/reflect/TypeBuilder.h"
#include "platform/ui/Selectable.h"

void Navigation::Reflect(TypeBuilder<Navigation>& type) {
    type.Field("mode", &Navigation::mode)
        .Field("selectOnUp", &Navigation::selectOnUp)
        .Field("selectOnDown", &Navigation::selectOnDown)
        .Field("selectOnLeft", &Navigation::selectOnLeft)
        .Field("selectOnRight", &Navigation::selectOnRight);
}
