#pragma once
// Captions set in real type: FreeType draws them with the fonts fontconfig finds, DejaVu Sans for
// the English edition and a Simplified Chinese font (Noto Sans CJK SC, from Debian's
// fonts-noto-cjk) for the Chinese one.
//
// A caption is fitted to its box, never clipped: the largest size (up to the style's maximum) at
// which the wrapped lines fit, line boxes that hold the ink of every glyph, ascenders and
// descenders alike, and an outline inside the box. English wraps between words, Chinese between characters (not before closing
// punctuation). A caption that does not fit even at the smallest readable size is an error that
// names the frame, and so is a character the font lacks.
//
//   const text::Fonts& fonts = text::fonts();   // throws when no Chinese font is installed
//   text::draw(canvas, {8, 4, 184, 60}, "NEW GAME", {.maxSize = 28}, Edition::EN, "button05");

#include <string>
#include <string_view>

#include "Canvas.h"

namespace assetgen {

enum class Edition { EN, CN };

namespace text {

struct Box {
    int x = 0, y = 0, w = 0, h = 0;
};

enum class Align { Left, Center, Right };

struct Style {
    int maxSize = 24;  // pixels per em
    int minSize = 10;  // smaller than this is no longer readable: refused
    bool bold = true;
    Color fill = 0xFFFFFFFFu;
    Color outline = 0xFF1A1420u;  // none when its alpha is 0
    int outlineWidth = 2;
    Align align = Align::Center;
    // Extra space between lines, as a fraction of the size.
    double leading = 0.08;
};

// The font files in use, found once; a missing Chinese font is refused with the package to install.
struct FontFiles {
    std::string latin, latinBold, chinese, chineseBold;
};
const FontFiles& fonts();

// Draws the caption fitted into the box; returns the size used. Throws std::runtime_error naming
// what (the frame) when it cannot be set readably in the box.
int draw(Canvas& canvas, Box box, std::string_view utf8, const Style& style, Edition edition, std::string_view what);

// The width in pixels of one line at a size, for laying out labels.
int lineWidth(std::string_view utf8, int size, bool bold, Edition edition);

}  // namespace text
}  // namespace assetgen
