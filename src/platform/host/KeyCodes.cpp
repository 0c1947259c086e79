/*
 * Translates key names to key codes, and key codes to the characters they type. Letters, digits,
 * number pad digits and function keys form unbroken ranges and are handled by arithmetic; the
 * irregular keys come from constant tables. Both lookups depend on nothing but their arguments and
 * those tables, so they can be called in any order.
 */
#include "platform/host/KeyCodes.h"

#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace platform::keys {

namespace {
// Names must be in upper case, because codeByName compares them with an upper-cased word. The last
// four are second names for codes already listed.
constexpr std::array<std::pair<std::string_view, uint32_t>, 41> kNamed{{
    {"BACKSPACE", BACKSPACE},     {"TAB", TAB},
    {"ENTER", ENTER},             {"SHIFT", SHIFT},
    {"CONTROL", CONTROL},         {"ALTERNATE", ALTERNATE},
    {"PAUSE", PAUSE},             {"CAPS_LOCK", CAPS_LOCK},
    {"ESCAPE", ESCAPE},           {"SPACE", SPACE},
    {"PAGE_UP", PAGE_UP},         {"PAGE_DOWN", PAGE_DOWN},
    {"END", END},                 {"HOME", HOME},
    {"LEFT", LEFT},               {"UP", UP},
    {"RIGHT", RIGHT},             {"DOWN", DOWN},
    {"INSERT", INSERT},           {"DELETE", DELETE},
    {"NUMPAD_MULTIPLY", NUMPAD_MULTIPLY}, {"NUMPAD_ADD", NUMPAD_ADD},
    {"NUMPAD_SUBTRACT", NUMPAD_SUBTRACT}, {"NUMPAD_DECIMAL", NUMPAD_DECIMAL},
    {"NUMPAD_DIVIDE", NUMPAD_DIVIDE},     {"NUM_LOCK", NUM_LOCK},
    {"SEMICOLON", SEMICOLON},     {"EQUAL", EQUAL},
    {"COMMA", COMMA},             {"MINUS", MINUS},
    {"PERIOD", PERIOD},           {"SLASH", SLASH},
    {"BACKQUOTE", BACKQUOTE},     {"LEFTBRACKET", LEFTBRACKET},
    {"BACKSLASH", BACKSLASH},     {"RIGHTBRACKET", RIGHTBRACKET},
    {"QUOTE", QUOTE},             {"CTRL", CONTROL},
    {"ALT", ALTERNATE},           {"ESC", ESCAPE},
    {"RETURN", ENTER},
}};

// Digits, then the punctuation keys: what they type without and with shift.
constexpr std::string_view kDigits = "0123456789";
// Indexed by the digit, in step with kDigits: index 2 holds '@', which shift and 2 type.
constexpr std::string_view kShiftedDigits = ")!@#$%^&*(";
// Each row holds the key code, the plain character and the shifted one.
constexpr std::array<std::array<uint32_t, 3>, 11> kPunctuation{{
    {SEMICOLON, ';', ':'},
    {EQUAL, '=', '+'},
    {COMMA, ',', '<'},
    {MINUS, '-', '_'},
    {PERIOD, '.', '>'},
    {SLASH, '/', '?'},
    {BACKQUOTE, '`', '~'},
    {LEFTBRACKET, '[', '{'},
    {BACKSLASH, '\\', '|'},
    {RIGHTBRACKET, ']', '}'},
    {QUOTE, '\'', '"'},
}};

// Reads the digits after prefix; no result just means that the caller tries its next rule, so
// "NUMPAD_ADD" fails here and is found in kNamed. The name must be longer than the prefix.
std::optional<uint32_t> numberAfter(std::string_view name, std::string_view prefix, uint32_t low, uint32_t high) {
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return std::nullopt;
    uint32_t n = 0;
    for (char c : name.substr(prefix.size())) {
        // Testing n before it grows keeps it at 1009 or less, so a long run of digits cannot wrap
        // round into the range.
        if (c < '0' || c > '9' || n > 100) return std::nullopt;
        n = n * 10 + static_cast<uint32_t>(c - '0');
    }
    if (n < low || n > high) return std::nullopt;
    return n;
}
}  // namespace

std::optional<uint32_t> codeByName(std::string_view name) {
    std::string upper(name);
    // toupper is undefined for negative values other than EOF, which a plain char may hold; hence
    // the cast.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Letter and digit key codes equal their ASCII codes, so the character is the answer.
    if (upper.size() == 1 && upper[0] >= 'A' && upper[0] <= 'Z') return static_cast<uint32_t>(upper[0]);
    if (upper.size() == 1 && upper[0] >= '0' && upper[0] <= '9') return static_cast<uint32_t>(upper[0]);
    // NUMPAD_7 gives 96 + 7 = 103.
    if (auto n = numberAfter(upper, "NUMPAD_", 0, 9)) return NUMPAD_0 + *n;
    // Counts from 1, hence the - 1: F5 gives 112 + 5 - 1 = 116.
    if (auto n = numberAfter(upper, "F", 1, 15)) return F1 + *n - 1;
    for (const auto& [key, code] : kNamed)
        if (key == upper) return code;
    return std::nullopt;
}

uint32_t charCodeOf(uint32_t keyCode, bool shift) {
    // Lower case lies 32 above upper case in ASCII: A is 65, a is 97.
    if (keyCode >= A && keyCode <= A + 25) return shift ? keyCode : keyCode + 32;
    if (keyCode >= NUMBER_0 && keyCode <= NUMBER_0 + 9) {
        const size_t i = keyCode - NUMBER_0;
        return static_cast<uint32_t>(shift ? kShiftedDigits[i] : kDigits[i]);
    }
    // Shift makes no difference on the number pad: 103 gives '7' either way.
    if (keyCode >= NUMPAD_0 && keyCode <= NUMPAD_0 + 9) return '0' + (keyCode - NUMPAD_0);
    for (const auto& [code, plain, shifted] : kPunctuation)
        if (code == keyCode) return shift ? shifted : plain;
    switch (keyCode) {
        // For these five the key code is also the character code.
        case BACKSPACE:
        case TAB:
        case ENTER:
        case ESCAPE:
        case SPACE: return keyCode;
        // Needs a case of its own: the key code 46 would be '.' as a character.
        case DELETE: return 127;
        case NUMPAD_MULTIPLY: return '*';
        case NUMPAD_ADD: return '+';
        case NUMPAD_SUBTRACT: return '-';
        case NUMPAD_DECIMAL: return '.';
        case NUMPAD_DIVIDE: return '/';
        default: return 0;
    }
}

}  // namespace platform::keys
