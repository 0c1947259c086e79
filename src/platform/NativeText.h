#pragma once
// A text field of the native display list and its text format: what the native overlay shows
// (the framework's fatal-error box).
//
// Lines are laid out with a fixed advance per character (0.6 of the font size) and a line height
// of 1.2 times the size, inside a gutter of 2 pixels on every side; no font is opened. That is
// enough to size and place a box of text; a window host draws the text with whatever font it has.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/NativeDisplay.h"

namespace platform {

struct NativeTextFormat {
    std::string font = "Times New Roman";
    double size = 12;
    uint32_t color = 0x000000;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    // "left", "center", "right" or "justify".
    std::string align = "left";
};

class NativeTextField : public NativeDisplayObject {
public:
    static constexpr double GUTTER = 2;

    NativeTextField() = default;

    const std::string& text() const noexcept { return mText; }
    void setText(std::string text);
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

    bool background() const noexcept { return mBackground; }
    void setBackground(bool v) noexcept { mBackground = v; }
    uint32_t backgroundColor() const noexcept { return mBackgroundColor; }
    void setBackgroundColor(uint32_t v) noexcept { mBackgroundColor = v & 0xFFFFFF; }

    // The laid-out lines and the size of the text without the gutter.
    const std::vector<std::string>& lines() const noexcept { return mLines; }
    double textWidth() const noexcept { return mTextWidth; }
    double textHeight() const noexcept { return mTextHeight; }

private:
    void layout();

    std::string mText;
    NativeTextFormat mFormat;
    double mWidth = 100, mHeight = 100;
    bool mWordWrap = false;
    std::string mAutoSize = "none";
    bool mBackground = false;
    uint32_t mBackgroundColor = 0xFFFFFF;
    std::vector<std::string> mLines;
    double mTextWidth = 0, mTextHeight = 0;
};

}  // namespace platform
