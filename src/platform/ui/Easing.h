#pragma once

#include "platform/ui/NamedEnumCodec.h"

enum class Ease {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InSine,
    OutSine,
    InOutSine,
    OutBack,
    OutBounce
};

template <>
struct EnumNames<Ease> {
    static constexpr std::pair<Ease, const char*> names[] = {
        {Ease::Linear, "Linear"},         {Ease::InQuad, "InQuad"},   {Ease::OutQuad, "OutQuad"},
        {Ease::InOutQuad, "InOutQuad"},   {Ease::InCubic, "InCubic"}, {Ease::OutCubic, "OutCubic"},
        {Ease::InOutCubic, "InOutCubic"}, {Ease::InSine, "InSine"},   {Ease::OutSine, "OutSine"},
        {Ease::InOutSine, "InOutSine"},   {Ease::OutBack, "OutBack"}, {Ease::OutBounce, "OutBounce"}};
};
template <>
struct FieldCodec<Ease> : NamedEnumCodec<Ease> {};

// Easing curves: progress 0..1 in, eased progress out. Every curve starts
// at 0 and ends at 1; OutBack overshoots on the way.
class Easing {
public:
    static float Evaluate(Ease ease, float t);
};
