/*
 * Decodes UTF-8 into UTF-16 units or code points and encodes code points back; both decoding
 * directions share one decoder that checks each sequence. Bad input does not stop a conversion: it
 * yields a replacement character and decoding resumes at the next byte. The lower-casing works on
 * single bytes and needs no decoding.
 */
#include "platform/core/Unicode.h"

namespace platform {

namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

// Decodes the code point at text[i] and moves i past it.
char32_t next(std::string_view text, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    size_t length;
    char32_t cp;
    // The smallest code point that needs this length; a lower result was written in an overlong
    // form, such as C0 80 for zero.
    char32_t min;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, min = 0x10000;
    } else {
        ++i;
        return REPLACEMENT;
    }
    if (i + length > text.size()) {
        ++i;
        return REPLACEMENT;
    }
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            // Only the lead byte is skipped, so a valid character after a broken sequence is kept:
            // C3 41 gives U+FFFD and then A.
            ++i;
            return REPLACEMENT;
        }
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return REPLACEMENT;
    }
    i += length;
    return cp;
}

}  // namespace

void utf8ToUtf16(std::string_view text, std::u16string& out) {
    out.clear();
    for (size_t i = 0; i < text.size();) {
        const char32_t cp = next(text, i);
        if (cp < 0x10000) {
            out.push_back(static_cast<char16_t>(cp));
        } else {
            // The 20 bits left after subtracting 0x10000 are split into two halves: U+1F600 leaves
            // 0xF600, which gives D83D and DE00.
            out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        }
    }
}

std::u16string utf8ToUtf16(std::string_view text) {
    std::u16string out;
    utf8ToUtf16(text, out);
    return out;
}

std::u32string utf8ToUtf32(std::string_view text) {
    std::u32string out;
    for (size_t i = 0; i < text.size();) out.push_back(next(text, i));
    return out;
}

std::string utf32ToUtf8(std::u32string_view text) {
    std::string out;
    for (char32_t cp : text) {
        // Surrogates and values past U+10FFFF have no valid UTF-8 form, so they are written as
        // U+FFFD, which takes three bytes.
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = REPLACEMENT;
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::string asciiLowerCase(std::string_view text) {
    std::string out(text);
    // The bytes of multi-byte characters lie outside the ASCII range, so the test leaves them
    // unchanged.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace platform
