#pragma once

#include <optional>
#include <string_view>

// Keys by the numbers the game's data files use for them: letters are their
// lower-case ASCII codes (V is 118), Return 13, Escape 27, LeftShift 304.
// Mouse0..6 are the mouse buttons; JoystickButton0..19 are the buttons of
// any game controller in the usual pad order (A 0, B 1, X 2, Y 3, LB 4,
// RB 5, Back 6, Start 7, left stick 8, right stick 9, then guide and the pad).
// clang-format off
#define PITLANE_KEY_CODES(ENTRY) \
    ENTRY(None, 0) ENTRY(Backspace, 8) ENTRY(Tab, 9) ENTRY(Clear, 12) ENTRY(Return, 13) ENTRY(Pause, 19) \
    ENTRY(Escape, 27) ENTRY(Space, 32) ENTRY(Exclaim, 33) ENTRY(DoubleQuote, 34) ENTRY(Hash, 35) ENTRY(Dollar, 36) \
    ENTRY(Percent, 37) ENTRY(Ampersand, 38) ENTRY(Quote, 39) ENTRY(LeftParen, 40) ENTRY(RightParen, 41) \
    ENTRY(Asterisk, 42) ENTRY(Plus, 43) ENTRY(Comma, 44) ENTRY(Minus, 45) ENTRY(Period, 46) ENTRY(Slash, 47) \
    ENTRY(Alpha0, 48) ENTRY(Alpha1, 49) ENTRY(Alpha2, 50) ENTRY(Alpha3, 51) ENTRY(Alpha4, 52) ENTRY(Alpha5, 53) \
    ENTRY(Alpha6, 54) ENTRY(Alpha7, 55) ENTRY(Alpha8, 56) ENTRY(Alpha9, 57) ENTRY(Colon, 58) ENTRY(Semicolon, 59) \
    ENTRY(Less, 60) ENTRY(Equals, 61) ENTRY(Greater, 62) ENTRY(Question, 63) ENTRY(At, 64) ENTRY(LeftBracket, 91) \
    ENTRY(Backslash, 92) ENTRY(RightBracket, 93) ENTRY(Caret, 94) ENTRY(Underscore, 95) ENTRY(BackQuote, 96) \
    ENTRY(A, 97) ENTRY(B, 98) ENTRY(C, 99) ENTRY(D, 100) ENTRY(E, 101) ENTRY(F, 102) ENTRY(G, 103) ENTRY(H, 104) \
    ENTRY(I, 105) ENTRY(J, 106) ENTRY(K, 107) ENTRY(L, 108) ENTRY(M, 109) ENTRY(N, 110) ENTRY(O, 111) ENTRY(P, 112) \
    ENTRY(Q, 113) ENTRY(R, 114) ENTRY(S, 115) ENTRY(T, 116) ENTRY(U, 117) ENTRY(V, 118) ENTRY(W, 119) ENTRY(X, 120) \
    ENTRY(Y, 121) ENTRY(Z, 122) ENTRY(LeftCurlyBracket, 123) ENTRY(Pipe, 124) ENTRY(RightCurlyBracket, 125) \
    ENTRY(Tilde, 126) ENTRY(Delete, 127) ENTRY(Keypad0, 256) ENTRY(Keypad1, 257) ENTRY(Keypad2, 258) \
    ENTRY(Keypad3, 259) ENTRY(Keypad4, 260) ENTRY(Keypad5, 261) ENTRY(Keypad6, 262) ENTRY(Keypad7, 263) \
    ENTRY(Keypad8, 264) ENTRY(Keypad9, 265) ENTRY(KeypadPeriod, 266) ENTRY(KeypadDivide, 267) \
    ENTRY(KeypadMultiply, 268) ENTRY(KeypadMinus, 269) ENTRY(KeypadPlus, 270) ENTRY(KeypadEnter, 271) \
    ENTRY(KeypadEquals, 272) ENTRY(UpArrow, 273) ENTRY(DownArrow, 274) ENTRY(RightArrow, 275) ENTRY(LeftArrow, 276) \
    ENTRY(Insert, 277) ENTRY(Home, 278) ENTRY(End, 279) ENTRY(PageUp, 280) ENTRY(PageDown, 281) ENTRY(F1, 282) \
    ENTRY(F2, 283) ENTRY(F3, 284) ENTRY(F4, 285) ENTRY(F5, 286) ENTRY(F6, 287) ENTRY(F7, 288) ENTRY(F8, 289) \
    ENTRY(F9, 290) ENTRY(F10, 291) ENTRY(F11, 292) ENTRY(F12, 293) ENTRY(F13, 294) ENTRY(F14, 295) ENTRY(F15, 296) \
    ENTRY(Numlock, 300) ENTRY(CapsLock, 301) ENTRY(ScrollLock, 302) ENTRY(RightShift, 303) ENTRY(LeftShift, 304) \
    ENTRY(RightControl, 305) ENTRY(LeftControl, 306) ENTRY(RightAlt, 307) ENTRY(LeftAlt, 308) \
    ENTRY(RightCommand, 309) ENTRY(LeftCommand, 310) ENTRY(LeftWindows, 311) ENTRY(RightWindows, 312) \
    ENTRY(AltGr, 313) ENTRY(Help, 315) ENTRY(Print, 316) ENTRY(SysReq, 317) ENTRY(Break, 318) ENTRY(Menu, 319) \
    ENTRY(Mouse0, 323) ENTRY(Mouse1, 324) ENTRY(Mouse2, 325) ENTRY(Mouse3, 326) ENTRY(Mouse4, 327) \
    ENTRY(Mouse5, 328) ENTRY(Mouse6, 329) ENTRY(JoystickButton0, 330) ENTRY(JoystickButton1, 331) \
    ENTRY(JoystickButton2, 332) ENTRY(JoystickButton3, 333) ENTRY(JoystickButton4, 334) ENTRY(JoystickButton5, 335) \
    ENTRY(JoystickButton6, 336) ENTRY(JoystickButton7, 337) ENTRY(JoystickButton8, 338) ENTRY(JoystickButton9, 339) \
    ENTRY(JoystickButton10, 340) ENTRY(JoystickButton11, 341) ENTRY(JoystickButton12, 342) \
    ENTRY(JoystickButton13, 343) ENTRY(JoystickButton14, 344) ENTRY(JoystickButton15, 345) \
    ENTRY(JoystickButton16, 346) ENTRY(JoystickButton17, 347) ENTRY(JoystickButton18, 348) \
    ENTRY(JoystickButton19, 349)
// clang-format on

enum class KeyCode : int {
#define PITLANE_KEY_CODE_ENUM(name, value) name = value,
    PITLANE_KEY_CODES(PITLANE_KEY_CODE_ENUM)
#undef PITLANE_KEY_CODE_ENUM
};

// One above the largest key code: the size of a table indexed by key code.
inline constexpr int kKeyCodeLimit = 350;

// "UpArrow", "A", "Alpha1", "JoystickButton0": the enumerator's name.
std::string_view KeyCodeName(KeyCode key);
// By name, ignoring case; nothing for a name that is no key.
std::optional<KeyCode> KeyCodeFromName(std::string_view name);
inline constexpr KeyCode JoystickButton(int index) { return static_cast<KeyCode>(330 + index); }
inline constexpr KeyCode MouseButtonKey(int index) { return static_cast<KeyCode>(323 + index); }
