/*
 * Gives a colour's channels access by index and a text form.
 */
#include "platform/core/Color.h"

#include <cassert>

#include "platform/core/TextFormat.h"

float& Color::operator[](int index) {
    assert(index >= 0 && index < 4);
    switch (index) {
        case 0:
            return r;
        case 1:
            return g;
        case 2:
            return b;
        // Index 3 lands here. So does a bad index once NDEBUG removes the assert, which then
        // reaches alpha rather than memory outside the struct.
        default:
            return a;
    }
}

float Color::operator[](int index) const {
    assert(index >= 0 && index < 4);
    switch (index) {
        case 0:
            return r;
        case 1:
            return g;
        case 2:
            return b;
        default:
            return a;
    }
}

std::string Color::ToString() const { return TextFormat::Format("RGBA({0:F3}, {1:F3}, {2:F3}, {3:F3})", r, g, b, a); }
