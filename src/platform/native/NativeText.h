#pragma once
// A text field of the native display list and its text format: what the framework's text fields
// rasterise their text with, and what the native overlay shows (the framework's fatal-error box).
//
// The field lays its text out with the current text engine (TextEngine.h) inside a gutter of 2
// pixels on every side: line breaks always start a new line, word wrap breaks at spaces (a word
// longer than a line is cut), and each line is aligned as the format says. draw() puts the
// background, the text and the filters into a bitmap.
//
//   NativeTextField field;
//   field.setDefaultTextFormat({.font = "Verdana", .size = 14, .color = 0xFFFFFF});
//   field.setText("Hello");
//   field.draw(bitmap, Matrix());

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geom/Geom.h"
#include "platform/native/NativeDisplay.h"
#include "platform/native/NativeFilters.h"
#include "platform/native/TextEngine.h"

namespace platform {

class BitmapData;

struct NativeTextFormat {
    std::string font = "Times New Roman";
    // In pixels.
    double size = 12;
    uint32_t color = 0x000000;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    std::string url;
    std::string target;
    // "left", "center", "right" or "justify" (drawn as "left").
    std::string align = "left";
    bool kerning = false;
    // Extra pixels between lines.
    double leading = 0;
};

class NativeTextField : public NativeDisplayObject {
public:
    static constexpr double GUTTER = 2;

    NativeTextField() = default;

    const std::string& text() const noexcept { return mText; }
    void setText(std::string text);
    // The platform's HTML subset: tags are dropped, except that <br> and the end of a paragraph
    // break the line; the five named entities and numeric character references are decoded.
    void setHtmlText(std::string_view html);
    // The format of text set from now on (and of the whole text, which has no runs of its own).
    const NativeTextFormat& defaultTextFormat() const noexcept { return mFormat; }
    void setDefaultTextFormat(NativeTextFormat format);

    // The field's box in pixels. With an autoSize other than "none" the height follows the text,
    // and without word wrap the width too (anchored as autoSize says).
    double width() const noexcept { return mWidth; }
    void setWidth(double v);
    double height() const noexcept { return mHeight; }
    void setHeight(double v);
    bool wordWrap() const noexcept { return mWordWrap; }
    void setWordWrap(bool v);
    // "none", "left", "center" or "right"; ArgumentError for any other.
    const std::string& autoSize() const noexcept { return mAutoSize; }
    void setAutoSize(const std::string& v);
    // Only embedded fonts (registered with the text engine) when set: a family that is not among
    // them shows nothing and measures 0.
    bool embedFonts() const noexcept { return mEmbedFonts; }
    void setEmbedFonts(bool v);
    // Stored for the field's users; they change nothing in the drawing.
    bool multiline() const noexcept { return mMultiline; }
    void setMultiline(bool v) noexcept { mMultiline = v; }
    bool selectable() const noexcept { return mSelectable; }
    void setSelectable(bool v) noexcept { mSelectable = v; }
    // "normal" or "advanced"; both antialias. ArgumentError for any other.
    const std::string& antiAliasType() const noexcept { return mAntiAliasType; }
    void setAntiAliasType(const std::string& v);
    // Drawn in order over the text, as a copy of the list.
    const std::vector<NativeBitmapFilter>& filters() const noexcept { return mFilters; }
    void setFilters(std::vector<NativeBitmapFilter> filters) { mFilters = std::move(filters); }

    bool background() const noexcept { return mBackground; }
    void setBackground(bool v) noexcept { mBackground = v; }
    uint32_t backgroundColor() const noexcept { return mBackgroundColor; }
    void setBackgroundColor(uint32_t v) noexcept { mBackgroundColor = v & 0xFFFFFF; }

    // The laid-out lines and the size of the text without the gutter.
    const std::vector<std::string>& lines() const noexcept { return mLines; }
    double textWidth() const noexcept { return mTextWidth; }
    double textHeight() const noexcept { return mTextHeight; }

    // Draws the field (background, text, filters) into target through matrix, which maps the
    // field's pixels to the target's, with normal alpha blending. Text is cut at the field's box;
    // filters may reach beyond it.
    void draw(BitmapData& target, const Matrix& matrix) const;

private:
    struct Line {
        std::u32string text;
        double width;
    };

    void layout();
    double measure(std::u32string_view text) const;
    void drawText(BitmapData& layer, int originX, int originY) const;

    std::string mText;
    NativeTextFormat mFormat;
    double mWidth = 100, mHeight = 100;
    bool mWordWrap = false;
    std::string mAutoSize = "none";
    bool mEmbedFonts = false;
    bool mMultiline = false;
    bool mSelectable = true;
    std::string mAntiAliasType = "normal";
    std::vector<NativeBitmapFilter> mFilters;
    bool mBackground = false;
    uint32_t mBackgroundColor = 0xFFFFFF;
    // The face of the last layout; null when embedded fonts were asked for and the family has none.
    Ref<FontFace> mFace;
    std::vector<Line> mLayout;
    std::vector<std::string> mLines;
    double mTextWidth = 0, mTextHeight = 0;
};

}  // namespace platform
