#pragma once

#include "platform/reflect/TypeInfo.h"
#include "platform/scene/Ref.h"
#include "platform/ui/NamedEnumCodec.h"

class Selectable;

// Automatic finds the nearest selectable in the pressed direction;
// Horizontal and Vertical do so along one axis only; Explicit follows the
// four references; None never leaves (or enters) this selectable.
enum class NavigationMode { None, Horizontal, Vertical, Automatic, Explicit };

template <>
struct EnumNames<NavigationMode> {
    static constexpr std::pair<NavigationMode, const char*> names[] = {{NavigationMode::None, "None"},
                                                                       {NavigationMode::Horizontal, "Horizontal"},
                                                                       {NavigationMode::Vertical, "Vertical"},
                                                                       {NavigationMode::Automatic, "Automatic"},
                                                                       {NavigationMode::Explicit, "Explicit"}};
};
template <>
struct FieldCodec<NavigationMode> : NamedEnumCodec<NavigationMode> {};

// How arrows and the d-pad leave a selectable.
struct Navigation {
    PITLANE_RECORD(Navigation)
    NavigationMode mode = NavigationMode::Automatic;
    Ref<Selectable> selectOnUp;
    Ref<Selectable> selectOnDown;
    Ref<Selectable> selectOnLeft;
    Ref<Selectable> selectOnRight;
};
