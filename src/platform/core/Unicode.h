#pragma once
// Conversions between UTF-8, the encoding of every string here, and the code units or code points
// that text layout works with. A malformed byte sequence becomes one U+FFFD per bad byte.

#include <string>
#include <string_view>

namespace platform {

// UTF-16 code units: a character beyond U+FFFF becomes a surrogate pair, as in the original
// runtime's strings. The result replaces out's content (its capacity is reused).
void utf8ToUtf16(std::string_view text, std::u16string& out);
std::u16string utf8ToUtf16(std::string_view text);
// Code points.
std::u32string utf8ToUtf32(std::string_view text);
std::string utf32ToUtf8(std::u32string_view text);

// The text with A–Z turned into a–z, everything else kept: names compared without regard to case.
std::string asciiLowerCase(std::string_view text);

}  // namespace platform
