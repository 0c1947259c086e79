#pragma once
// Fonts for the native text fields: measuring characters and rasterising glyphs.
//
// The engine in use is process-wide. The program's main() installs its default, the FreeType
// engine (text/FreeTypeTextEngine.h) that finds device fonts through fontconfig; without one it is
// FixedTextEngine, which measures every character alike and draws boxes, so that tests never
// depend on the fonts installed.
//
//   TextEngine::setDefaultFactory([] { return Ref<TextEngine>(makeRef<FreeTypeTextEngine>()); });
//   TextEngineScope scope(makeRef<FixedTextEngine>());   // for the rest of this test
//   Ref<FontFace> face = TextEngine::current().face("Verdana", 12, false, false, false);
//
// Embedded fonts are the application's own font files, registered by family name. A text field
// asking for embedded fonts finds only those; device fonts are whatever the system has, and a
// family the system lacks falls back to its default face.

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>

#include "platform/core/Object.h"

namespace platform {

// One font at one pixel size. Lengths are pixels; y grows downwards from the baseline.
class FontFace : public Object {
public:
    // A glyph's coverage, 0 to 255 per pixel: rows of `pitch` bytes, the top-left pixel at
    // (left, top) from the pen position on the baseline. Valid until the face's next call.
    struct Glyph {
        int left = 0;
        int top = 0;
        int width = 0;
        int rows = 0;
        int pitch = 0;
        const uint8_t* coverage = nullptr;
    };

    // Above and below the baseline; a line takes their sum.
    virtual double ascent() const = 0;
    virtual double descent() const = 0;
    virtual double advance(char32_t c) = 0;
    // Added to the pen between left and right when kerning is on.
    virtual double kerning(char32_t left, char32_t right) = 0;
    // Below the baseline, and the line's thickness.
    virtual double underlinePosition() const = 0;
    virtual double underlineThickness() const = 0;
    // The glyph drawn with the pen at x + fraction, where fraction is in [0, 1).
    virtual Glyph glyph(char32_t c, double fraction) = 0;
};

class TextEngine : public Object {
public:
    // The face for a family at a size in pixels, or null when embedded is asked for and no such
    // font was registered. Bold and italic are made up from the regular face when the family has
    // no such style.
    virtual Ref<FontFace> face(const std::string& family, double size, bool bold, bool italic, bool embedded) = 0;
    // Makes the font file a known embedded font under the family name (and style). IOError when
    // the engine cannot read it.
    virtual void registerEmbeddedFont(const std::string& family, const std::string& path, bool bold = false,
                                      bool italic = false) = 0;

    // The engine in use: the one set, else a new default engine (kept from then on).
    static TextEngine& current();
    // Null goes back to a default engine.
    static void setCurrent(Ref<TextEngine> engine);
    // How the default engine is made; an empty function: a FixedTextEngine.
    static void setDefaultFactory(std::function<Ref<TextEngine>()> make);
};

// Makes an engine current while it lives, then restores the previous one.
class TextEngineScope {
public:
    explicit TextEngineScope(Ref<TextEngine> engine);
    ~TextEngineScope();
    TextEngineScope(const TextEngineScope&) = delete;
    TextEngineScope& operator=(const TextEngineScope&) = delete;

private:
    Ref<TextEngine> mPrevious;
};

// Every character advances 0.6 × size, a line is 1.2 × size (0.9 above the baseline), and a glyph
// is a filled box; white space draws nothing. It has every device font; "registering" an
// embedded family only records its name.
class FixedTextEngine : public TextEngine {
public:
    Ref<FontFace> face(const std::string& family, double size, bool bold, bool italic, bool embedded) override;
    void registerEmbeddedFont(const std::string& family, const std::string& path, bool bold = false,
                              bool italic = false) override;

private:
    std::unordered_set<std::string> mEmbedded;
};

}  // namespace platform
