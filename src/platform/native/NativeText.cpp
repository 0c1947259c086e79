/*
 * Turns plain or HTML text into measured lines and draws them, glyph by glyph, into a bitmap. The
 * setters that influence line breaking or the box run layout() at once; it fetches the font face
 * and rebuilds the lines and the text size, which drawing only reads. draw() works out which part
 * of the field can be seen, renders that part unscaled into a layer of its own, filters the layer
 * and then puts it on the target through the matrix.
 */
#include "platform/native/NativeText.h"

#include <algorithm>
#include <cmath>

#include "platform/image/BitmapData.h"
#include "platform/core/Error.h"
#include "platform/image/PixelBlend.h"
#include "platform/core/Unicode.h"

namespace platform {

namespace {

// The entity's character, or 0 for a name the subset does not know.
char32_t decodeEntity(std::string_view name) {
    if (name == "lt") return U'<';
    if (name == "gt") return U'>';
    if (name == "amp") return U'&';
    if (name == "quot") return U'"';
    if (name == "apos") return U'\'';
    // A numeric reference needs "#" and at least one more character, which also makes reading
    // name[1] valid.
    if (name.size() < 2 || name[0] != '#') return 0;
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty()) return 0;
    char32_t value = 0;
    for (char c : digits) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return 0;
        value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
        // Checked after each digit, so the next multiplication cannot overflow 32 bits however
        // many digits follow. "#x41" goes 4, then 4 * 16 + 1 = 65, the letter A.
        if (value > 0x10FFFF) return 0;
    }
    return value;
}

}  // namespace

void NativeTextField::setText(std::string text) {
    mText = std::move(text);
    layout();
}

// Decodes the markup in one pass and hands the result to setText(), so text() returns the plain
// text and not the HTML.
void NativeTextField::setHtmlText(std::string_view html) {
    std::u32string text;
    const std::u32string source = utf8ToUtf32(html);
    for (size_t i = 0; i < source.size(); ++i) {
        const char32_t c = source[i];
        if (c == U'<') {
            const size_t end = source.find(U'>', i);
            // A "<" that is never closed drops the rest of the text.
            if (end == std::u32string::npos) break;
            std::string tag;
            // Characters outside ASCII become "?", which none of the tag names below contains.
            // With case folded and spaces removed, "<BR />" is compared as "br/".
            for (size_t k = i + 1; k < end; ++k) tag += source[k] < 0x80 ? static_cast<char>(source[k]) : '?';
            tag = asciiLowerCase(tag);
            tag.erase(std::remove(tag.begin(), tag.end(), ' '), tag.end());
            if (tag == "br" || tag == "br/" || tag == "/p") text += U'\n';
            i = end;
        } else if (c == U'&') {
            const size_t end = source.find(U';', i);
            std::string name;
            // Looks at most 9 characters ahead for a name, so a lone "&" does not swallow text up
            // to some distant semicolon. The longest code point, "#x10FFFF", has 8.
            if (end != std::u32string::npos && end - i <= 10)
                for (size_t k = i + 1; k < end; ++k) name += source[k] < 0x80 ? static_cast<char>(source[k]) : '?';
            const char32_t decoded = name.empty() ? 0 : decodeEntity(name);
            if (decoded) {
                text += decoded;
                i = end;
            } else {
                // Not an entity: the "&" is kept as it is, and the characters after it are scanned
                // as ordinary text because i has not moved.
                text += c;
            }
        } else {
            text += c;
        }
    }
    // The last paragraph's end is no line of its own.
    if (!text.empty() && text.back() == U'\n') text.pop_back();
    setText(utf32ToUtf8(text));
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
    // Checked before anything is stored, so a wrong value leaves the field as it was.
    if (v != "none" && v != "left" && v != "center" && v != "right") throw ArgumentError("Invalid autoSize: " + v);
    mAutoSize = v;
    layout();
}

void NativeTextField::setEmbedFonts(bool v) {
    mEmbedFonts = v;
    layout();
}

void NativeTextField::setAntiAliasType(const std::string& v) {
    if (v != "normal" && v != "advanced") throw ArgumentError("Invalid antiAliasType: " + v);
    mAntiAliasType = v;
}

// Needs a face, so layout() calls it only when mFace is set. drawText() moves its pen by the same
// kerning and advances; the two must stay alike, or alignment and underlines no longer fit the
// glyphs.
double NativeTextField::measure(std::u32string_view text) const {
    double width = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (mFormat.kerning && i > 0) width += mFace->kerning(text[i - 1], text[i]);
        width += mFace->advance(text[i]);
    }
    return width;
}

// Rebuilds everything derived from the text, the format and the box. Without a face there are no
// lines and the text size is 0.
void NativeTextField::layout() {
    mFace = TextEngine::current().face(mFormat.font, mFormat.size, mFormat.bold, mFormat.italic, mEmbedFonts);
    mLayout.clear();
    mLines.clear();

    // Paragraphs end at "\n", "\r\n" or "\r".
    std::vector<std::u32string> paragraphs(1);
    // There is one paragraph from the start, so an empty text still has one empty line. "a\r\nb"
    // gives two paragraphs, and a break at the very end adds an empty one.
    const std::u32string text = utf8ToUtf32(mText);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == U'\r' || text[i] == U'\n') {
            if (text[i] == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') ++i;
            paragraphs.emplace_back();
        } else {
            paragraphs.back() += text[i];
        }
    }

    if (mFace) {
        const double room = mWidth - 2 * GUTTER;
        auto push = [&](std::u32string line) {
            // Measured first, because the text is moved away in the next step.
            const double width = measure(line);
            mLayout.push_back({std::move(line), width});
        };
        for (const std::u32string& paragraph : paragraphs) {
            if (!mWordWrap) {
                push(paragraph);
                continue;
            }
            // Break at the last space that keeps the line within the room; a word longer than a
            // line is cut.
            std::u32string line;
            size_t pos = 0;
            while (pos < paragraph.size()) {
                // Words end at a single space. Two spaces in a row give an empty word between
                // them, which keeps the second space inside a line: "a", "a ", then "a  b".
                size_t wordEnd = paragraph.find(U' ', pos);
                if (wordEnd == std::u32string::npos) wordEnd = paragraph.size();
                const std::u32string word = paragraph.substr(pos, wordEnd - pos);
                std::u32string candidate = line.empty() ? word : line + U" " + word;
                if (measure(candidate) <= room) {
                    line = std::move(candidate);
                } else {
                    if (!line.empty()) push(std::move(line));
                    // The space at the break belongs to neither line.
                    line = word;
                }
                // Cuts off as many characters as fit but at least one, so the loop ends even when
                // the room is narrower than a character or negative. With 10 pixels a character
                // and a room of 25, "abcde" becomes "ab" and "cd", while "e" stays in line for the
                // next word to join.
                while (line.size() > 1 && measure(line) > room) {
                    size_t cut = 1;
                    while (cut + 1 < line.size() && measure(std::u32string_view(line).substr(0, cut + 1)) <= room)
                        ++cut;
                    push(line.substr(0, cut));
                    line.erase(0, cut);
                }
                pos = wordEnd + 1;
            }
            // Also reached with an empty line, so that a blank paragraph takes up its height.
            push(std::move(line));
        }
    }

    mTextWidth = 0;
    for (const Line& line : mLayout) {
        mLines.push_back(utf32ToUtf8(line.text));
        mTextWidth = std::max(mTextWidth, line.width);
    }
    const double count = static_cast<double>(mLayout.size());
    // Leading counts only between lines: 3 lines with ascent 10, descent 3 and leading 2 make 3 *
    // 13 + 2 * 2 = 43.
    mTextHeight = mText.empty() || !mFace ? 0
                                          : count * (mFace->ascent() + mFace->descent()) + (count - 1) * mFormat.leading;

    if (mAutoSize == "none") return;
    mHeight = mTextHeight + 2 * GUTTER;
    // With word wrap the width decides the line breaks, so it is kept and only the height follows
    // the text.
    if (mWordWrap) return;
    // Needs the old mWidth to move the field before it is replaced: shrinking from 100 to 60 moves
    // x by 20 for "center", by 40 for "right" and not at all for "left".
    const double newWidth = mTextWidth + 2 * GUTTER;
    if (mAutoSize == "center")
        setX(x() + (mWidth - newWidth) / 2);
    else if (mAutoSize == "right")
        setX(x() + mWidth - newWidth);
    mWidth = newWidth;
}

// The layer's pixel (0, 0) is the field's pixel (originX, originY). An origin of -3 puts the
// field's left edge at layer column 3 and leaves columns 0 to 2 to the filters.
void NativeTextField::drawText(BitmapData& layer, int originX, int originY) const {
    if (!mFace) return;
    // Text is cut at the field's box.
    const int clipLeft = std::max(0, -originX);
    const int clipTop = std::max(0, -originY);
    const int clipRight = std::min(layer.width(), static_cast<int>(std::ceil(mWidth)) - originX);
    const int clipBottom = std::min(layer.height(), static_cast<int>(std::ceil(mHeight)) - originY);
    if (clipLeft >= clipRight || clipTop >= clipBottom) return;
    uint32_t* pixels = layer.pixels();
    const int stride = layer.width();
    const uint32_t rgb = mFormat.color & 0xFFFFFF;
    auto fill = [&](int x0, int y0, int x1, int y1, unsigned coverage) {
        for (int y = std::max(y0, clipTop); y < std::min(y1, clipBottom); ++y)
            for (int x = std::max(x0, clipLeft); x < std::min(x1, clipRight); ++x)
                blendPixel(pixels[y * stride + x], rgb, coverage / 255.0);
    };

    const double room = mWidth - 2 * GUTTER;
    // The same step that layout() uses for the text height.
    const double lineStep = mFace->ascent() + mFace->descent() + mFormat.leading;
    for (size_t l = 0; l < mLayout.size(); ++l) {
        const Line& line = mLayout[l];
        double x = GUTTER;
        if (mFormat.align == "center")
            x += (room - line.width) / 2;
        else if (mFormat.align == "right")
            x += room - line.width;
        // x moves on with the glyphs; the underline needs the start of the line.
        const double lineX = x;
        // Rounded for each line from the exact position, so rounding errors do not add up: with
        // ascent 10 and a step of 13.4 the baselines are 12, 25 and 39.
        const int baseline =
            static_cast<int>(std::lround(GUTTER + mFace->ascent() + static_cast<double>(l) * lineStep)) - originY;
        for (size_t i = 0; i < line.text.size(); ++i) {
            const char32_t c = line.text[i];
            if (mFormat.kerning && i > 0) x += mFace->kerning(line.text[i - 1], c);
            // Splits the pen into a whole pixel and a fraction that the glyph is drawn for: 7.25
            // gives 7 and 0.25, and floor makes -0.25 into -1 and 0.75.
            const double penX = std::floor(x);
            const FontFace::Glyph glyph = mFace->glyph(c, x - penX);
            const int left = static_cast<int>(penX) + glyph.left - originX;
            const int top = baseline + glyph.top;
            for (int row = 0; row < glyph.rows; ++row) {
                const int y = top + row;
                if (y < clipTop || y >= clipBottom) continue;
                const uint8_t* coverage = glyph.coverage + row * glyph.pitch;
                // Starts at the first column inside the clip: a glyph at -3 with clipLeft 0 starts
                // at column 3.
                for (int col = std::max(0, clipLeft - left); col < glyph.width && left + col < clipRight; ++col)
                    blendPixel(pixels[y * stride + left + col], rgb, coverage[col] / 255.0);
            }
            x += mFace->advance(c);
        }
        if (mFormat.underline && line.width > 0) {
            const double thickness = mFace->underlineThickness();
            // The font's underline position is taken as the middle of the stroke, which is at
            // least one pixel thick.
            const int top = baseline + static_cast<int>(std::lround(mFace->underlinePosition() - thickness / 2));
            const int left = static_cast<int>(std::lround(lineX)) - originX;
            fill(left, top, left + static_cast<int>(std::lround(line.width)),
                 top + std::max(1, static_cast<int>(std::lround(thickness))), 255);
        }
    }
}

void NativeTextField::draw(BitmapData& target, const Matrix& matrix) const {
    // The reaches add up because each filter spreads the result of the one before: 4 and 6 need 10
    // pixels around the field.
    int reach = 0;
    for (const NativeBitmapFilter& filter : mFilters) reach += filter.reach();

    // The part of the field (and of what its filters add around it) that can land on the target.
    Matrix inverse = matrix;
    inverse.invert();
    // The target's corners in field coordinates. Taking the bounds of all four covers a matrix
    // that rotates or mirrors as well.
    const Point corners[4] = {inverse.transformPoint({0, 0}),
                              inverse.transformPoint({static_cast<double>(target.width()), 0}),
                              inverse.transformPoint({0, static_cast<double>(target.height())}),
                              inverse.transformPoint({static_cast<double>(target.width()),
                                                      static_cast<double>(target.height())})};
    double minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Point& p : corners) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    const double r = reach;
    // Overlaps those bounds with the field grown by the reach, rounded outwards. For a field 100
    // wide, a reach of 10 and visible columns -50 to 40, the layer spans -10 to 40.
    const int x0 = static_cast<int>(std::floor(std::max(minX, -r)));
    const int y0 = static_cast<int>(std::floor(std::max(minY, -r)));
    const int x1 = static_cast<int>(std::ceil(std::min(maxX, mWidth + r)));
    const int y1 = static_cast<int>(std::ceil(std::min(maxY, mHeight + r)));
    if (!(x1 > x0 && y1 > y0)) return;

    BitmapData layer(x1 - x0, y1 - y0, true, 0);
    // The field's corner lies at (-x0, -y0) in the layer. The stored colour has no alpha bits, so
    // they are set here to make it opaque.
    if (mBackground)
        layer.fillRect(Rectangle(-x0, -y0, mWidth, mHeight), 0xFF000000u | mBackgroundColor);
    drawText(layer, x0, y0);
    // Runs after the background and the text, so that it filters both as one picture.
    applyFilters(layer, mFilters);

    // Moves the layer back to its place in the field before the caller's matrix applies.
    Matrix placed(1, 0, 0, 1, x0, y0);
    placed.concat(matrix);
    target.draw(layer, &placed, false);
}

}  // namespace platform
