/*
 * Finds a font file for a family and style, opens it with FreeType, and measures and renders
 * single characters. Embedded fonts come from a table filled by registration, device fonts from
 * fontconfig, and opened faces are shared by file and index. Each face object puts its own size on
 * such a shared face and must activate it before using it. Bold or italic that the file lacks is
 * imitated on the outline. An unregistered embedded family gives null; otherwise, when no file can
 * be opened or the size is not positive, the fallback engine supplies the face.
 */
#include "platform/text/FreeTypeTextEngine.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_map>

#include "platform/core/Error.h"
#include "platform/core/Unicode.h"

namespace platform {

namespace {

// A font file and what it already offers of the style asked for.
struct FontFile {
    std::string path;
    int index = 0;
    bool bold = false;
    bool italic = false;
};

using StyleKey = std::tuple<std::string, bool, bool>;

// The local static makes FcInit run once, and a failure is remembered: device lookups then find
// nothing for the rest of the process.
bool fontconfigReady() {
    static const bool ready = [] {
        if (FcInit() != FcTrue) return false;
        // fontconfig's configuration and caches go with the process, not before.
        std::atexit([] { FcFini(); });
        return true;
    }();
    return ready;
}

std::optional<FontFile> matchDeviceFont(const std::string& family, bool bold, bool italic) {
    if (!fontconfigReady()) return std::nullopt;
    FcPattern* pattern = FcPatternCreate();
    if (!family.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitutions must come before FcFontMatch, which expects a completed pattern. The
    // match is the nearest font available, so an unknown family usually still yields a file.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return std::nullopt;

    std::optional<FontFile> file;
    FcChar8* path = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path) {
        file.emplace();
        // The string belongs to match, so it is copied before the pattern is destroyed below.
        file->path = reinterpret_cast<const char*>(path);
        int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) file->index = index;
        FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(match, FC_SLANT, 0, &slant);
        // This records the style of the file found, not the one asked for. When a bold request is
        // answered by a regular file, bold stays false and face() knows to embolden it.
        file->bold = weight >= FC_WEIGHT_DEMIBOLD;
        file->italic = slant != FC_SLANT_ROMAN;
    }
    FcPatternDestroy(match);
    return file;
}

}  // namespace

struct FreeTypeTextEngine::Impl {
    FT_Library library = nullptr;
    std::map<std::pair<std::string, int>, FT_Face> faces;
    std::map<StyleKey, FontFile> embedded;
    // An empty optional records a lookup that found nothing, so fontconfig is not asked again for
    // that style.
    std::map<StyleKey, std::optional<FontFile>> device;
    FixedTextEngine fallback;

    Impl() {
        if (FT_Init_FreeType(&library) != 0) library = nullptr;
    }
    // Faces go before the library that made them. Each FreeTypeFace holds a reference to this
    // object, so no size is still in use here.
    ~Impl() {
        for (auto& entry : faces) FT_Done_Face(entry.second);
        if (library) FT_Done_FreeType(library);
    }

    // Returns null for a file that cannot be opened or holds only bitmaps. Failures are not
    // remembered, so the next call tries again; a face that opens stays until the engine's data is
    // destroyed.
    FT_Face open(const FontFile& file) {
        const auto key = std::make_pair(file.path, file.index);
        const auto it = faces.find(key);
        if (it != faces.end()) return it->second;
        FT_Face face = nullptr;
        if (!library || FT_New_Face(library, file.path.c_str(), file.index, &face) != 0) return nullptr;
        if (!FT_IS_SCALABLE(face)) {
            FT_Done_Face(face);
            return nullptr;
        }
        faces.emplace(key, face);
        return face;
    }
};

namespace {

class FreeTypeFace : public FontFace {
public:
    FreeTypeFace(std::shared_ptr<FreeTypeTextEngine::Impl> engine, FT_Face face, double size, bool emboldened,
                 bool slanted)
        : mEngine(std::move(engine)), mFace(face), mEmboldened(emboldened), mSlanted(slanted) {
        FT_New_Size(mFace, &mSize);
        activate();
        // FreeType counts in 1/64 units, and at 72 dpi one point is one pixel: size 12 is passed
        // as 768. The zero width means the same as the height.
        FT_Set_Char_Size(mFace, 0, static_cast<FT_F26Dot6>(std::lround(size * 64)), 72, 72);
        const FT_Size_Metrics& metrics = mSize->metrics;
        mAscent = static_cast<double>(metrics.ascender) / 64.0;
        // FreeType measures upwards from the baseline, so the descender is normally negative. The
        // sign is turned to make depths below the baseline positive, here and for the underline.
        mDescent = -static_cast<double>(metrics.descender) / 64.0;
        mUnderlinePosition = -static_cast<double>(FT_MulFix(mFace->underline_position, metrics.y_scale)) / 64.0;
        mUnderlineThickness =
            std::max(1.0, static_cast<double>(FT_MulFix(mFace->underline_thickness, metrics.y_scale)) / 64.0);
        // Strong enough to show, as far as a bold face would differ from the regular one.
        mEmboldening = static_cast<FT_Pos>(std::lround(size * 64 / 24));
    }
    // The body runs before the members are destroyed, so mEngine still keeps the face alive while
    // its size is released.
    ~FreeTypeFace() override { FT_Done_Size(mSize); }

    double ascent() const override { return mAscent; }
    double descent() const override { return mDescent; }
    double underlinePosition() const override { return mUnderlinePosition; }
    double underlineThickness() const override { return mUnderlineThickness; }

    double advance(char32_t c) override {
        const auto it = mAdvances.find(c);
        if (it != mAdvances.end()) return it->second;
        double advance = 0;
        if (load(c)) {
            // The linear advance is a 16.16 fixed-point number free of hinting: 655360 is 10
            // pixels. The widened outline is not reflected in it, so the emboldening is added,
            // giving 11 at size 24. A character that fails to load is remembered with advance 0.
            advance = static_cast<double>(mFace->glyph->linearHoriAdvance) / 65536.0;
            if (mEmboldened) advance += static_cast<double>(mEmboldening) / 64.0;
        }
        mAdvances.emplace(c, advance);
        return advance;
    }

    double kerning(char32_t left, char32_t right) override {
        if (!FT_HAS_KERNING(mFace)) return 0;
        activate();
        FT_Vector delta{0, 0};
        // Unfitted kerning is not rounded to whole pixels: a delta of -32 gives -0.5.
        if (FT_Get_Kerning(mFace, FT_Get_Char_Index(mFace, left), FT_Get_Char_Index(mFace, right),
                           FT_KERNING_UNFITTED, &delta) != 0)
            return 0;
        return static_cast<double>(delta.x) / 64.0;
    }

    Glyph glyph(char32_t c, double fraction) override {
        if (!load(c)) return {};
        FT_GlyphSlot slot = mFace->glyph;
        if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return {};
        if (mEmboldened) FT_Outline_Embolden(&slot->outline, mEmboldening);
        if (mSlanted) {
            // The shear is 0x3800 / 0x10000 = 0.21875 of the height, so a point 16 pixels above
            // the baseline moves 3.5 pixels to the right, while the baseline stays put.
            FT_Matrix shear{0x10000, 0x3800, 0, 0x10000};
            FT_Outline_Transform(&slot->outline, &shear);
        }
        // Shifts the outline by part of a pixel before it becomes a bitmap, 0.5 being 32 units, so
        // that the antialiasing reflects the exact position.
        FT_Outline_Translate(&slot->outline, static_cast<FT_Pos>(std::lround(fraction * 64)), 0);
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return {};
        const FT_Bitmap& bitmap = slot->bitmap;
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.pitch < 0 || !bitmap.buffer) return {};
        // bitmap_top counts upwards from the baseline and is negated for a y axis that points
        // down. The buffer belongs to the glyph slot of the shared face; the next character loaded
        // through that face, at whatever size, reuses it.
        return {slot->bitmap_left, -slot->bitmap_top, static_cast<int>(bitmap.width), static_cast<int>(bitmap.rows),
                bitmap.pitch, bitmap.buffer};
    }

private:
    void activate() { FT_Activate_Size(mSize); }

    // A character the font lacks has index 0 and loads the font's missing-glyph shape, which
    // counts as success. Embedded bitmaps are skipped because the styling in glyph() needs an
    // outline.
    bool load(char32_t c) {
        activate();
        const FT_UInt index = FT_Get_Char_Index(mFace, c);
        return FT_Load_Glyph(mFace, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) == 0;
    }

    // The engine owns the library and the shared face.
    std::shared_ptr<FreeTypeTextEngine::Impl> mEngine;
    FT_Face mFace;
    FT_Size mSize = nullptr;
    bool mEmboldened;
    bool mSlanted;
    FT_Pos mEmboldening = 0;
    double mAscent = 0, mDescent = 0, mUnderlinePosition = 0, mUnderlineThickness = 1;
    std::unordered_map<char32_t, double> mAdvances;
};

}  // namespace

FreeTypeTextEngine::FreeTypeTextEngine() : mImpl(std::make_shared<Impl>()) {}

FreeTypeTextEngine::~FreeTypeTextEngine() = default;

Ref<FontFace> FreeTypeTextEngine::face(const std::string& family, double size, bool bold, bool italic,
                                       bool embedded) {
    const FontFile* file = nullptr;
    if (embedded) {
        // The exact style, or another style of the family to embolden or slant.
        const std::string name = asciiLowerCase(family);
        // For bold italic the order is the exact style, italic, bold, plain. The fallbacks only
        // drop a style, which can be imitated; a plain request is not answered by a family
        // registered only as bold.
        for (const StyleKey& key : {StyleKey{name, bold, italic}, StyleKey{name, false, italic},
                                    StyleKey{name, bold, false}, StyleKey{name, false, false}}) {
            const auto it = mImpl->embedded.find(key);
            if (it != mImpl->embedded.end()) {
                file = &it->second;
                break;
            }
        }
        if (!file) return nullptr;
    } else {
        const StyleKey key{family, bold, italic};
        auto it = mImpl->device.find(key);
        if (it == mImpl->device.end()) it = mImpl->device.emplace(key, matchDeviceFont(family, bold, italic)).first;
        if (it->second) file = &*it->second;
    }

    FT_Face face = file && size > 0 ? mImpl->open(*file) : nullptr;
    if (!face) return mImpl->fallback.face(family, size, bold, italic, false);
    // A style is imitated only when it was asked for and the file does not have it, so a real bold
    // file is not thickened twice.
    return makeRef<FreeTypeFace>(mImpl, face, size, bold && !file->bold, italic && !file->italic);
}

void FreeTypeTextEngine::registerEmbeddedFont(const std::string& family, const std::string& path, bool bold,
                                              bool italic) {
    const FontFile file{path, 0, bold, italic};
    // Opened at registration, so that a bad file fails here and not at first use; the open face
    // stays cached for face(). Registering the same family and style again replaces the entry.
    if (!mImpl->open(file)) throw IOError("Cannot read font file: " + path);
    mImpl->embedded[StyleKey{asciiLowerCase(family), bold, italic}] = file;
}

std::string FreeTypeTextEngine::findDeviceFont(const std::string& family, bool bold, bool italic) {
    // Asks fontconfig afresh, without using or filling the device cache.
    const std::optional<FontFile> file = matchDeviceFont(family, bold, italic);
    return file ? file->path : std::string();
}

}  // namespace platform
