/*
 * Converts float colours to bytes, with one rounding helper shared by all channels, and blends by
 * going through Color.
 */
#include "platform/core/Color32.h"

#include "platform/core/TextFormat.h"

namespace {

// Clamping first keeps the product within a byte, so the cast cannot wrap. 0.5 gives 127.5, which
// rounds to the even 128.
uint8_t ToByte(float channel) { return static_cast<uint8_t>(Mathf::RoundToInt(Mathf::Clamp01(channel) * 255.0f)); }

}  // namespace

Color32::Color32(const Color& color) : r(ToByte(color.r)), g(ToByte(color.g)), b(ToByte(color.b)), a(ToByte(color.a)) {}

Color32 Color32::Lerp(const Color32& a, const Color32& b, float t) {
    return Color32(Color::Lerp(Color(a), Color(b), t));
}

std::string Color32::ToString() const { return TextFormat::Format("RGBA({0}, {1}, {2}, {3})", r, g, b, a); }
