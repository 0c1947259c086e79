#pragma once
// The platform's key codes, as the keyboard events carry them: letters 65–90, digits 48–57, the
// number pad 96–111, F1–F15 112–126, and the named keys below. Window hosts map the window
// system's keys onto them; input scripts name them.

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform::keys {

inline constexpr uint32_t BACKSPACE = 8;
inline constexpr uint32_t TAB = 9;
inline constexpr uint32_t ENTER = 13;
inline constexpr uint32_t SHIFT = 16;
inline constexpr uint32_t CONTROL = 17;
inline constexpr uint32_t ALTERNATE = 18;
inline constexpr uint32_t PAUSE = 19;
inline constexpr uint32_t CAPS_LOCK = 20;
inline constexpr uint32_t ESCAPE = 27;
inline constexpr uint32_t SPACE = 32;
inline constexpr uint32_t PAGE_UP = 33;
inline constexpr uint32_t PAGE_DOWN = 34;
inline constexpr uint32_t END = 35;
inline constexpr uint32_t HOME = 36;
inline constexpr uint32_t LEFT = 37;
inline constexpr uint32_t UP = 38;
inline constexpr uint32_t RIGHT = 39;
inline constexpr uint32_t DOWN = 40;
inline constexpr uint32_t INSERT = 45;
inline constexpr uint32_t DELETE = 46;
inline constexpr uint32_t NUMBER_0 = 48;  // … NUMBER_9 = 57
inline constexpr uint32_t A = 65;         // … Z = 90
inline constexpr uint32_t NUMPAD_0 = 96;  // … NUMPAD_9 = 105
inline constexpr uint32_t NUMPAD_MULTIPLY = 106;
inline constexpr uint32_t NUMPAD_ADD = 107;
inline constexpr uint32_t NUMPAD_SUBTRACT = 109;
inline constexpr uint32_t NUMPAD_DECIMAL = 110;
inline constexpr uint32_t NUMPAD_DIVIDE = 111;
inline constexpr uint32_t F1 = 112;  // … F15 = 126
inline constexpr uint32_t NUM_LOCK = 144;
inline constexpr uint32_t SEMICOLON = 186;
inline constexpr uint32_t EQUAL = 187;
inline constexpr uint32_t COMMA = 188;
inline constexpr uint32_t MINUS = 189;
inline constexpr uint32_t PERIOD = 190;
inline constexpr uint32_t SLASH = 191;
inline constexpr uint32_t BACKQUOTE = 192;
inline constexpr uint32_t LEFTBRACKET = 219;
inline constexpr uint32_t BACKSLASH = 220;
inline constexpr uint32_t RIGHTBRACKET = 221;
inline constexpr uint32_t QUOTE = 222;

// keyLocation of a keyboard event.
inline constexpr uint32_t LOCATION_STANDARD = 0;
inline constexpr uint32_t LOCATION_LEFT = 1;
inline constexpr uint32_t LOCATION_RIGHT = 2;
inline constexpr uint32_t LOCATION_NUM_PAD = 3;

// "A" … "Z", "0" … "9", "F1" … "F15", "NUMPAD_0" … "NUMPAD_9" and the names of the constants
// above ("ENTER", "ESCAPE", "LEFT", …), in any letter case; nothing for an unknown name.
std::optional<uint32_t> codeByName(std::string_view name);

// The character a key types on a US layout (the charCode of its events): letters in lower case,
// or upper case with shift; digits and punctuation, or their shifted signs; 8, 9, 13, 27 and 127
// for backspace, tab, enter, escape and delete; the number pad's digits and signs. 0 for keys
// that type nothing.
uint32_t charCodeOf(uint32_t keyCode, bool shift);

}  // namespace platform::keys
