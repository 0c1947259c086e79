/*
 * Turns a glyph texture and its XML description into glyph objects and lays strings out with them.
 * Construction reads the metrics and fills mChars; after that, both drawing calls go through
 * arrangeChars, which places glyphs in font units and hands back a scaled list. createSprite makes
 * one image per entry, while fillQuadBatch repaints a single helper image and adds it over and
 * over. The list is borrowed, not copied, so callers must be done with it before anything can
 * start another layout.
 */
#include "lumen/text/BitmapFont.h"

#include <algorithm>
#include <cmath>

#include "lumen/display/Image.h"
#include "lumen/display/QuadBatch.h"
#include "lumen/display/Sprite.h"
#include "lumen/text/MiniBitmapFont.h"
#include "lumen/textures/TextureSmoothing.h"
#include "lumen/utils/ScaleMode.h"
#include "platform/core/Error.h"
#include "platform/core/Numbers.h"
#include "platform/core/Trace.h"
#include "platform/core/Unicode.h"

namespace lumen {

using platform::Ref;

namespace {

constexpr int32_t CHAR_SPACE = 32;
constexpr int32_t CHAR_TAB = 9;
constexpr int32_t CHAR_NEWLINE = 10;
constexpr int32_t CHAR_CARRIAGE_RETURN = 13;
bool withinFontBounds(double v) { return v >= 0 && v <= BitmapFont::MAX_SIZE; }

int32_t readInt(const platform::XmlElement& element, std::string_view name) {
    return platform::toInt32(platform::parseInt(element.attribute(name)));
}
double readFloat(const platform::XmlElement& element, std::string_view name) {
    return platform::parseFloat(element.attribute(name));
}

}  // namespace

BitmapFont::BitmapFont(Ref<Texture> texture, Ref<platform::Xml> fontXml) {
    if (!texture && !fontXml) {
        texture = MiniBitmapFont::texture();
        fontXml = MiniBitmapFont::xml();
    } else if (texture && !fontXml) {
        throw platform::ArgumentError("fontXml cannot be null!");
    }
    mName = "unknown";
    mSize = mLineHeight = mBaseline = 14;
    mOffsetX = mOffsetY = 0;
    mTexture = texture;
    // Has to exist before parseFontXml, which may call setSmoothing and so write into this image.
    // Virtual calls made during construction, such as addChar, run the versions of this class, not
    // those of a subclass.
    mHelperImage = platform::makeRef<Image>(texture);
    parseFontXml(*fontXml);
}

BitmapFont::~BitmapFont() = default;

void BitmapFont::dispose() {
    if (mTexture) mTexture->dispose();
}

// Lengths are divided by the texture scale to get points: at scale 2, size="32" yields a font size
// of 16. Glyph rows are read before kernings, because a kerning amount is stored on a glyph that
// must already be in mChars.
void BitmapFont::parseFontXml(const platform::Xml& fontXml) {
    const double scale = mTexture->scale();
    const platform::Rectangle* frame = mTexture->frame();
    const double frameX = frame ? frame->x : 0.0;
    const double frameY = frame ? frame->y : 0.0;

    const platform::XmlElement root = fontXml.root();
    const platform::XmlElement info = root.child("info");
    const platform::XmlElement common = root.child("common");
    mName = info.attribute("face");
    mSize = readFloat(info, "size") / scale;
    mLineHeight = readFloat(common, "lineHeight") / scale;
    mBaseline = readFloat(common, "base") / scale;
    if (info.attribute("smooth") == "0") setSmoothing(TextureSmoothing::NONE);

    // A size that is not a number would turn every layout into NaN positions; an endless or
    // enormous one would never shrink to fit.
    if (!(mSize > 0) || !withinFontBounds(mSize)) {
        platform::trace("[Lumen] Warning: invalid font size in '" + mName + "' font.");
        // A negative size within bounds loses its sign, so -24 becomes 24; 0, NaN, -5000 and 5000
        // all become 16.
        mSize = mSize < 0 && withinFontBounds(-mSize) ? -mSize : 16.0;
    }
    // The repairs build on each other: the line height falls back to the size settled above, and
    // the baseline to the line height settled here, so the three checks keep this order.
    if (!withinFontBounds(mLineHeight)) {
        platform::trace("[Lumen] Warning: invalid line height in '" + mName + "' font.");
        mLineHeight = mSize;
    }
    if (!withinFontBounds(std::abs(mBaseline))) {
        platform::trace("[Lumen] Warning: invalid baseline in '" + mName + "' font.");
        mBaseline = mLineHeight;
    }

    for (const platform::XmlElement& element : root.child("chars").children("char")) {
        const int32_t id = readInt(element, "id");
        const double x = readFloat(element, "x") / scale + frameX;
        const double y = readFloat(element, "y") / scale + frameY;
        const double width = readFloat(element, "width") / scale;
        const double height = readFloat(element, "height") / scale;
        const double xOffset = readFloat(element, "xoffset") / scale;
        const double yOffset = readFloat(element, "yoffset") / scale;
        const double xAdvance = readFloat(element, "xadvance") / scale;
        // Outside input: a glyph without a place or advance would put NaN into every layout.
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(width) || !std::isfinite(height) ||
            !std::isfinite(xOffset) || !std::isfinite(yOffset) || !std::isfinite(xAdvance)) {
            platform::trace("[Lumen] Warning: ignoring char " + std::to_string(id) + " of '" + mName +
                            "' font: its geometry is not numeric.");
            continue;
        }
        const platform::Rectangle region(x, y, width, height);
        addChar(id, platform::makeRef<BitmapChar>(id, Texture::fromTexture(mTexture, &region), xOffset, yOffset,
                                                  xAdvance));
    }

    for (const platform::XmlElement& element : root.child("kernings").children("kerning")) {
        const int32_t first = readInt(element, "first");
        const int32_t second = readInt(element, "second");
        const double amount = readFloat(element, "amount") / scale;
        // The amount is kept on the second glyph under the code of the first, so arrangeChars can
        // ask the glyph it is placing about the one placed before it.
        BitmapChar* following = getChar(second);
        if (following && std::isfinite(amount)) following->addKerning(first, amount);
    }
}

BitmapChar* BitmapFont::getChar(int32_t charID) const {
    const auto it = mChars.find(charID);
    return it == mChars.end() ? nullptr : it->second.get();
}

void BitmapFont::addChar(int32_t charID, const Ref<BitmapChar>& bitmapChar) { mChars[charID] = bitmapChar; }

// What result held stays in front, unsorted; just the new codes are sorted, since mChars has no
// order of its own. {70, 3} with a font of 66 and 65 becomes {70, 3, 65, 66}, both in result and
// as the return value.
std::vector<int32_t> BitmapFont::getCharIDs(std::vector<int32_t>* result) const {
    std::vector<int32_t> ids = result ? std::move(*result) : std::vector<int32_t>();
    const auto start = static_cast<std::ptrdiff_t>(ids.size());
    for (const auto& entry : mChars) ids.push_back(entry.first);
    std::sort(ids.begin() + start, ids.end());
    if (result) *result = ids;
    return ids;
}

bool BitmapFont::hasChars(std::string_view text) const {
    for (char16_t unit : platform::utf8ToUtf16(text)) {
        const int32_t charID = unit;
        if (charID != CHAR_SPACE && charID != CHAR_TAB && charID != CHAR_NEWLINE && charID != CHAR_CARRIAGE_RETURN &&
            !getChar(charID))
            return false;
    }
    return true;
}

Ref<Sprite> BitmapFont::createSprite(double width, double height, std::string_view text, double fontSize,
                                     uint32_t color, std::string_view hAlign, std::string_view vAlign,
                                     bool autoScale, bool kerning) {
    const std::vector<CharLocation>& locations =
        arrangeChars(width, height, text, fontSize, hAlign, vAlign, autoScale, kerning, 0);
    // Every image is made before any is added: adding runs listeners, which may lay out text again.
    std::vector<Ref<Image>> images;
    images.reserve(locations.size());
    for (const CharLocation& location : locations) {
        Ref<Image> image = location.bitmapChar->createImage();
        image->setX(location.x);
        image->setY(location.y);
        image->setScaleX(location.scale);
        image->setScaleY(location.scale);
        image->setColor(color);
        images.push_back(std::move(image));
    }
    auto sprite = platform::makeRef<Sprite>();
    for (const Ref<Image>& image : images) sprite->addChild(image);
    return sprite;
}

void BitmapFont::fillQuadBatch(QuadBatch& quadBatch, double width, double height, std::string_view text,
                               double fontSize, uint32_t color, std::string_view hAlign, std::string_view vAlign,
                               bool autoScale, bool kerning, double leading) {
    const std::vector<CharLocation>& locations =
        arrangeChars(width, height, text, fontSize, hAlign, vAlign, autoScale, kerning, leading);
    // One image serves the whole text and is overwritten on the next turn, so the batch has to
    // take over its state within addImage.
    Image& image = *mHelperImage;
    image.setColor(color);
    for (const CharLocation& location : locations) {
        image.setTexture(location.bitmapChar->textureRef());
        image.readjustSize();
        image.setX(location.x);
        image.setY(location.y);
        image.setScaleY(location.scale);
        image.setScaleX(location.scale);
        quadBatch.addImage(&image);
    }
}

// Each pass lays out at the font's native size and divides the container by the scale instead: a
// width of 100 at size 32 with a native size of 16 gives scale 2 and a container of 50. If the
// text does not fit and autoScale is set, the next pass uses a smaller size, which makes the
// container larger in font units. Alignment and scaling follow once the passes are over. With
// autoScale off, the lines that fitted are returned and the rest is cut.
const std::vector<BitmapFont::CharLocation>& BitmapFont::arrangeChars(double width, double height,
                                                                      std::string_view text, double fontSize,
                                                                      std::string_view hAlign,
                                                                      std::string_view vAlign, bool autoScale,
                                                                      bool kerning, double leading) {
    // Shared by every font and reused from layout to layout, so that a steady text allocates
    // nothing. A layout's result is consumed before the next one starts.
    static std::u16string sText;
    static std::vector<std::vector<CharLocation>> sLines;
    static std::vector<CharLocation> sResult;

    sResult.clear();
    platform::utf8ToUtf16(text, sText);
    if (sText.empty()) return sResult;

    if (fontSize < 0) fontSize *= -mSize;
    // Shrinking goes by whole points from here, so the passes stay bounded.
    if (fontSize > MAX_SIZE) fontSize = MAX_SIZE;

    const int32_t numChars = static_cast<int32_t>(sText.size());
    // Counts completed lines. sLines keeps slots from earlier layouts and passes, so this count,
    // not sLines.size(), says which are valid.
    size_t numLines = 0;
    bool finished = false;
    double scale = 1;
    double containerWidth = 0;
    double containerHeight = 0;
    double currentY = 0;

    while (!finished) {
        numLines = 0;
        scale = fontSize / mSize;
        containerWidth = width / scale;
        containerHeight = height / scale;

        // When not even one line fits, this pass places nothing: the size shrinks if allowed, else
        // the result stays empty.
        if (mLineHeight <= containerHeight) {
            int32_t lastWhiteSpace = -1;
            int32_t lastCharID = -1;
            double currentX = 0;
            currentY = 0;
            // The line being filled is the slot after the appended ones.
            auto newLine = [&]() -> std::vector<CharLocation>& {
                if (sLines.size() <= numLines) sLines.emplace_back();
                sLines[numLines].clear();
                return sLines[numLines];
            };
            newLine();

            for (int32_t i = 0; i < numChars; ++i) {
                // Fetched anew for each character: newLine may grow sLines and move its elements,
                // which would leave an older reference dangling.
                std::vector<CharLocation>& currentLine = sLines[numLines];
                bool lineFull = false;
                const int32_t charID = sText[static_cast<size_t>(i)];
                BitmapChar* bitmapChar = getChar(charID);

                if (charID == CHAR_NEWLINE || charID == CHAR_CARRIAGE_RETURN) {
                    lineFull = true;
                } else if (!bitmapChar) {
                    // The pen and lastCharID stay as they are, so the next glyph follows, and is
                    // kerned against, the last one placed.
                    platform::trace("[Lumen] Missing character: " + std::to_string(charID));
                } else {
                    if (charID == CHAR_SPACE || charID == CHAR_TAB) lastWhiteSpace = i;
                    if (kerning) currentX += bitmapChar->getKerning(lastCharID);

                    const double x = currentX + bitmapChar->xOffset();
                    currentLine.push_back({bitmapChar, 1.0, x, currentY + bitmapChar->yOffset(), i});
                    currentX += bitmapChar->xAdvance();
                    lastCharID = charID;

                    if (x + bitmapChar->width() > containerWidth) {
                        // A word must not be split while shrinking may still make it fit.
                        if (autoScale && lastWhiteSpace == -1) break;
                        // Back to the last white space, or just the overflowing glyph. Only glyphs
                        // of that stretch of text go: characters without a glyph placed nothing.
                        const int32_t numCharsToRemove = lastWhiteSpace == -1 ? 1 : i - lastWhiteSpace;
                        // Take "ab cde" overflowing at e: i is 5 and lastWhiteSpace 2, so c, d and
                        // e go, i falls back to 2 and the loop resumes with c on the next line. If
                        // the white space itself overflows, nothing is removed here and it ends
                        // the line.
                        if (lastWhiteSpace == -1) {
                            currentLine.pop_back();
                        } else {
                            while (!currentLine.empty() && currentLine.back().index > lastWhiteSpace)
                                currentLine.pop_back();
                        }
                        // Happens when a lone glyph is wider than the container. Moving it to the
                        // next line would meet the same overflow without end, so the pass stops.
                        if (currentLine.empty()) break;
                        i -= numCharsToRemove;
                        lineFull = true;
                    }
                }

                // Reaching the last character closes the line and settles the pass. A break
                // character in that place adds no further line, so "a" followed by a newline
                // counts as one.
                if (i == numChars - 1) {
                    ++numLines;
                    finished = true;
                } else if (lineFull) {
                    ++numLines;
                    // The breaking space ends the line it broke, undrawn.
                    if (lastWhiteSpace == i) currentLine.pop_back();
                    // The next line needs its full height: its top is currentY + leading +
                    // mLineHeight and its bottom one mLineHeight lower. With a line height of 20,
                    // leading 2 and currentY 0, a container of 42 takes a second line and one of
                    // 41 does not.
                    if (currentY + leading + 2 * mLineHeight <= containerHeight) {
                        newLine();
                        currentX = 0;
                        currentY += mLineHeight + leading;
                        lastWhiteSpace = -1;
                        lastCharID = -1;
                    } else {
                        break;
                    }
                }
            }
        }

        // From size 5 the passes run at 5, 4 and 3; then the loop ends and keeps the lines that
        // fitted at the last size.
        if (autoScale && !finished && fontSize > 3)
            fontSize -= 1;
        else
            finished = true;
    }

    // Container and text height are both in font units here, and the shift is a whole number of
    // them that is scaled later: one line of 20 in a height of 50 is centred by 15, which is 30
    // points at scale 2.
    const double bottom = currentY + mLineHeight;
    int32_t yOffset = 0;
    if (vAlign == VAlign::BOTTOM)
        yOffset = platform::toInt32(containerHeight - bottom);
    else if (vAlign == VAlign::CENTER)
        yOffset = platform::toInt32((containerHeight - bottom) * 0.5);

    for (size_t l = 0; l < numLines; ++l) {
        const std::vector<CharLocation>& line = sLines[l];
        if (line.empty()) continue;
        const CharLocation& last = line.back();
        // The pen position after the last glyph, found by undoing the glyph's own offset: x 41,
        // offset 1 and advance 10 give 50. In a container of 60 the line then moves by 10 for
        // right and by 5 for centre.
        const double right = last.x - last.bitmapChar->xOffset() + last.bitmapChar->xAdvance();
        int32_t xOffset = 0;
        if (hAlign == HAlign::RIGHT)
            xOffset = platform::toInt32(containerWidth - right);
        else if (hAlign == HAlign::CENTER)
            xOffset = platform::toInt32((containerWidth - right) * 0.5);

        for (const CharLocation& location : line) {
            if (!(location.bitmapChar->width() > 0 && location.bitmapChar->height() > 0)) continue;
            sResult.push_back({location.bitmapChar, scale, scale * (location.x + xOffset + mOffsetX),
                               scale * (location.y + yOffset + mOffsetY), location.index});
        }
    }
    return sResult;
}

const std::string& BitmapFont::smoothing() const { return mHelperImage->smoothing(); }
void BitmapFont::setSmoothing(const std::string& value) { mHelperImage->setSmoothing(value); }

}  // namespace lumen
