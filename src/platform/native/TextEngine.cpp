/*
 * Holds the process's current text engine and implements the one with fixed metrics. The current
 * engine and the factory for the default one are process-wide; current() builds an engine on first
 * need and keeps it until another is set. A scope object swaps an engine in and puts the earlier
 * one back, so nested scopes must end in reverse order.
 */
#include "platform/native/TextEngine.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/Unicode.h"

namespace platform {

namespace {

// A function-local static is built on first use, so the slot is ready even for static initialisers
// in other files.
Ref<TextEngine>& currentEngine() {
    static Ref<TextEngine> sEngine;
    return sEngine;
}

std::function<Ref<TextEngine>()>& defaultFactory() {
    static std::function<Ref<TextEngine>()> sFactory;
    return sFactory;
}

bool isWhiteSpace(char32_t c) { return c == U' ' || c == U'\t' || c == U'\u00A0' || c == U'\n' || c == U'\r'; }

class FixedFace : public FontFace {
public:
    explicit FixedFace(double size) : mSize(std::max(0.0, size)) {
        // One pixel narrower than the rounded advance, so that neighbouring boxes stay apart: size
        // 12 advances 7.2 and gives a box 6 wide and 8 high, its top at -8. The minimum of 1 keeps
        // tiny sizes from producing an empty buffer.
        const int width = std::max(1, static_cast<int>(std::lround(mSize * 0.6)) - 1);
        const int rows = std::max(1, static_cast<int>(std::lround(mSize * 0.7)));
        mBox.assign(static_cast<size_t>(width * rows), 255);
        mGlyph = {0, -rows, width, rows, width, mBox.data()};
    }
    double ascent() const override { return mSize * 0.9; }
    double descent() const override { return mSize * 0.3; }
    double advance(char32_t) override { return mSize * 0.6; }
    double kerning(char32_t, char32_t) override { return 0; }
    double underlinePosition() const override { return mSize * 0.1; }
    double underlineThickness() const override { return std::max(1.0, mSize * 0.05); }
    Glyph glyph(char32_t c, double) override { return isWhiteSpace(c) || mSize == 0 ? Glyph{} : mGlyph; }

private:
    double mSize;
    std::vector<uint8_t> mBox;
    Glyph mGlyph;
};

}  // namespace

TextEngine& TextEngine::current() {
    Ref<TextEngine>& engine = currentEngine();
    // A factory set later has no effect while an engine is held; setCurrent(nullptr) makes the
    // next call build anew.
    if (!engine) engine = defaultFactory() ? defaultFactory()() : Ref<TextEngine>(makeRef<FixedTextEngine>());
    return *engine;
}

void TextEngine::setCurrent(Ref<TextEngine> engine) { currentEngine() = std::move(engine); }

void TextEngine::setDefaultFactory(std::function<Ref<TextEngine>()> make) { defaultFactory() = std::move(make); }

// The previous engine may be null, and restoring null goes back to a default engine.
TextEngineScope::TextEngineScope(Ref<TextEngine> engine) : mPrevious(currentEngine()) {
    TextEngine::setCurrent(std::move(engine));
}

TextEngineScope::~TextEngineScope() { TextEngine::setCurrent(std::move(mPrevious)); }

Ref<FontFace> FixedTextEngine::face(const std::string& family, double size, bool, bool, bool embedded) {
    if (embedded && !mEmbedded.count(asciiLowerCase(family))) return nullptr;
    return makeRef<FixedFace>(size);
}

void FixedTextEngine::registerEmbeddedFont(const std::string& family, const std::string&, bool, bool) {
    mEmbedded.insert(asciiLowerCase(family));
}

}  // namespace platform
