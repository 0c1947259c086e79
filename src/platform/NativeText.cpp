/*
 * Holds a text field's settings and works out its lines and size from them. Each setter here
 * stores its value and runs layout again, so the lines and measurements match the settings on
 * return. With an automatic size, layout also rewrites the box and may move the field.
 */
#include "platform/NativeText.h"

#include <algorithm>

#include "platform/Error.h"

namespace platform {

namespace {
// Characters, not bytes: continuation bytes of UTF-8 take no room of their own.
size_t characters(const std::string& s) {
    return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}
}  // namespace

void NativeTextField::setText(std::string text) {
    mText = std::move(text);
    layout();
}

void NativeTextField::setDefaultTextFormat(NativeTextFormat format) {
    mFormat = std::move(format);
    layout();
}

void NativeTextField::setWidth(double v) {
    mWidth = v;
    layout();
}

void NativeTextField::setHeight(double v) {
    mHeight = v;
    layout();
}

void NativeTextField::setWordWrap(bool v) {
    mWordWrap = v;
    layout();
}

void NativeTextField::setAutoSize(const std::string& v) {
    if (v != "none" && v != "left" && v != "center" && v != "right") throw ArgumentError("Invalid autoSize: " + v);
    mAutoSize = v;
    layout();
}

void NativeTextField::layout() {
    const double advance = mFormat.size * 0.6;
    const double lineHeight = mFormat.size * 1.2;
    const double room = mWidth - 2 * GUTTER;
    // At least one character per line, or the cutting loop below would never end. At size 12 and
    // width 100: 96 / 7.2 gives 13.
    const size_t perLine = advance > 0 && room >= advance ? static_cast<size_t>(room / advance) : 1;

    mLines.clear();
    size_t start = 0;
    // The <= lets the empty rest after a final newline count as a line: "a\n" gives "a" and "",
    // and an empty text gives one empty line.
    while (start <= mText.size()) {
        size_t end = mText.find('\n', start);
        if (end == std::string::npos) end = mText.size();
        std::string paragraph = mText.substr(start, end - start);
        if (!mWordWrap) {
            mLines.push_back(paragraph);
        } else {
            // Break at the last space that keeps the line within the room; a word longer than a
            // line is cut.
            std::string line;
            size_t pos = 0;
            while (pos < paragraph.size()) {
                size_t wordEnd = paragraph.find(' ', pos);
                if (wordEnd == std::string::npos) wordEnd = paragraph.size();
                std::string word = paragraph.substr(pos, wordEnd - pos);
                std::string candidate = line.empty() ? word : line + " " + word;
                if (characters(candidate) <= perLine) {
                    line = std::move(candidate);
                } else if (!line.empty()) {
                    mLines.push_back(std::move(line));
                    line = word;
                } else {
                    line = word;
                }
                // With room for 5, "ab cdefghi" gives "ab", "cdefg" and "hi"; the rest stays in
                // line, and the next word may join it.
                while (characters(line) > perLine) {
                    size_t cut = 0;
                    for (size_t n = 0; n < perLine; ++n) {
                        // One step takes a lead byte and its continuation bytes, so a cut never
                        // splits a UTF-8 character.
                        ++cut;
                        while (cut < line.size() && (line[cut] & 0xC0) == 0x80) ++cut;
                    }
                    mLines.push_back(line.substr(0, cut));
                    line.erase(0, cut);
                }
                pos = wordEnd + 1;
            }
            mLines.push_back(std::move(line));
        }
        start = end + 1;
    }

    size_t longest = 0;
    for (const std::string& l : mLines) longest = std::max(longest, characters(l));
    mTextWidth = static_cast<double>(longest) * advance;
    // An empty text still has one line but measures 0 high.
    mTextHeight = mText.empty() ? 0 : static_cast<double>(mLines.size()) * lineHeight;

    if (mAutoSize == "none") return;
    mHeight = mTextHeight + 2 * GUTTER;
    if (mWordWrap) return;
    const double newWidth = mTextWidth + 2 * GUTTER;
    // This needs the old mWidth, so it comes before the assignment. Shrinking from 100 to 60 moves
    // x by 20 for "center" and by 40 for "right"; "left" keeps x.
    if (mAutoSize == "center")
        setX(x() + (mWidth - newWidth) / 2);
    else if (mAutoSize == "right")
        setX(x() + mWidth - newWidth);
    mWidth = newWidth;
}

}  // namespace platform
