/*
 * Registers the text for reflection, which the codec's object form reads through.
 */
#include "platform/ui/DropdownOption.h"

#include "platform/reflect/TypeBuilder.h"

void DropdownOption::Reflect(TypeBuilder<DropdownOption>& type) { type.Field("text", &DropdownOption::text); }
