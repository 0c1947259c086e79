/*
 * Reads the list of picture frames, joins the specs with their words in two languages and paints a
 * frame onto a canvas out of simple shapes. readFrameList makes the specs, attachCaptions then has
 * to run over the whole list, and paintFrame turns one spec and an edition into a finished canvas.
 * The spec's look string steers the painting: its parts are parted by ':', the first picks the
 * branch and later ones are that branch's arguments. Shapes go down back to front, so the order of
 * calls within a picture matters. Nothing here is kept between calls beyond constant colour
 * tables, and bad list lines, unmatched captions or unknown looks end in exceptions.
 */
#include "Frames.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <set>
#include <sstream>
#include <stdexcept>

namespace assetgen {

namespace {

using Points = std::vector<std::pair<double, double>>;

// House colours.
constexpr Color INK = rgb(0x1A1420);
constexpr Color WHITE = rgb(0xFFFFFF);
constexpr Color GOLD = rgb(0xF2C14E);
constexpr Color GOLD_DARK = rgb(0x8A6414);
constexpr Color PLATE = argb(0xE0, 0x221C2A);
constexpr Color STONE = rgb(0x5C5249);
constexpr Color MORTAR = rgb(0x3B342E);
constexpr Color BRICK = rgb(0x7A4E3A);
constexpr Color BRICK_MORTAR = rgb(0x3A2620);

constexpr Color ACCENT = rgb(0xE8C060);
constexpr Color LABEL = rgb(0xF0E0B0);
constexpr Color PAGE_INK = rgb(0x3A2A1A);

// A name outside the list falls through to a neutral grey instead of failing. The closex look
// relies on that: it asks for "grey", which has no entry of its own.
Color buttonColor(const std::string& name) {
    if (name == "green") return rgb(0x3C8D3C);
    if (name == "blue") return rgb(0x3567A8);
    if (name == "red") return rgb(0xA83A35);
    if (name == "gold") return rgb(0xB8862C);
    if (name == "teal") return rgb(0x2F8C8C);
    return rgb(0x666370);
}

// Per hero type 1..6: tunic, hair and skin.
constexpr Color HERO_TUNIC[7] = {rgb(0x808080), rgb(0x3B6FB6), rgb(0x7D3CA8), rgb(0x3C8D3C),
                                 rgb(0x8A6A2E), rgb(0xE0E0E8), rgb(0xB83A30)};
constexpr Color HERO_HAIR[7] = {rgb(0x404040), rgb(0x6B4226), rgb(0xD8D8D8), rgb(0xE0B040),
                                rgb(0x202020), rgb(0xC05A20), rgb(0x8A5A2A)};
constexpr Color HERO_SKIN[7] = {rgb(0x9A9A9A), rgb(0xF0C8A0), rgb(0xE8B890), rgb(0xC89068),
                                rgb(0xF0C8A0), rgb(0xA87050), rgb(0xF0C8A0)};

// Clears out first, so a caller can reuse one vector for many strings. An empty string gives no
// parts at all, not one empty part.
void split(const std::string& s, char sep, std::vector<std::string>& out) {
    out.clear();
    std::stringstream in(s);
    std::string part;
    while (std::getline(in, part, sep)) out.push_back(part);
    // getline drops the empty part after a final separator, so it is put back here. "a||" yields
    // "a" and "" from the loop and a last "" from this line, three parts in all. A frame line
    // ending in '|' keeps its sixth field this way.
    if (!s.empty() && s.back() == sep) out.emplace_back();
}

// Part of a look by position, counted from 0 with the kind first: for "tile:corner:tl" index 2 is
// "tl". A missing part and an empty one both come back as "", which some branches of paintFrame
// use to choose a default.
std::string arg(const std::string& look, size_t index) {
    std::vector<std::string> parts;
    split(look, ':', parts);
    return index < parts.size() ? parts[index] : std::string();
}

// stoi throws if the part is missing or doesn't start with a number, so looks that need a number
// stop the painting instead of drawing something arbitrary. Text after the number is ignored.
int argInt(const std::string& look, size_t index) { return std::stoi(arg(look, index)); }

// --- building blocks ------------------------------------------------------------------------

void bevelBox(Canvas& c, int x, int y, int w, int h, int r, Color base, Color border) {
    // The box is built by covering: a border, then a darker face, then the real face. w and h
    // include the border, which stays visible 2 pixels wide.
    c.fillRoundRect(x, y, w, h, r, border);
    c.fillRoundRect(x + 2, y + 2, w - 4, h - 4, std::max(0, r - 2), shade(base, 0.7));
    // Three rows shorter than the darker face under it, which leaves a dark lip along the bottom.
    // With h = 40 the dark face fills rows 2 to 37 and this one rows 2 to 34, so rows 35 to 37
    // stay dark.
    c.fillRoundRect(x + 2, y + 2, w - 4, h - 7, std::max(0, r - 2), base);
    // A lighter band in the upper part gives the shine; max keeps it at least 2 rows high on very
    // low boxes.
    c.fillRoundRect(x + 5, y + 4, w - 10, std::max(2, (h - 8) / 3), std::max(0, r - 4), shade(base, 1.25));
}

// The frame's words in the edition, fitted into the box.
void caption(Canvas& c, const FrameSpec& fs, Edition e, text::Box box, const text::Style& style) {
    text::draw(c, box, captionFor(fs, e), style, e, fs.atlas + " frame " + fs.name);
}

// Fits a square of the given size with its corner at x, y. The shackle is a whole ring, and the
// body painted after it hides the lower end. For size 36 the ring spans rows 4 to 21 and the body
// starts at row 18.
void padlock(Canvas& c, int x, int y, int size) {
    int bw = size * 3 / 4, bh = size / 2;
    int bx = x + (size - bw) / 2, by = y + size - bh;
    c.strokeEllipse(bx + bw / 6, y + size / 8, bw * 2 / 3, bh, rgb(0xB0B0B8), std::max(2, size / 10));
    c.fillRoundRect(bx, by, bw, bh, 3, rgb(0xC8A040));
    c.fillRect(bx, by + bh - 3, bw, 3, rgb(0x8A6A20));
    c.fillEllipse(x + size / 2 - 3, by + bh / 3, 6, 6, INK);
    c.fillRect(x + size / 2 - 1, by + bh / 3 + 4, 3, bh / 3, INK);
}

// Draws a key lying on its side, ring to the left, centred on half the height of a square box. The
// dark shapes go down first and stand out around the fill as an outline, and the hole is a dark
// disc laid on the ring, not a gap.
void keyShape(Canvas& c, int x, int y, int size, Color fill, Color dark) {
    int ring = size * 2 / 5;
    c.fillEllipse(x + 2, y + size / 2 - ring / 2, ring, ring, dark);
    c.fillEllipse(x + 4, y + size / 2 - ring / 2 + 2, ring - 4, ring - 4, fill);
    c.fillEllipse(x + 2 + ring / 2 - ring / 6, y + size / 2 - ring / 6, ring / 3, ring / 3, dark);
    // Half the shaft's height above the middle, as the shaft is size / 7 high. For size 66 the
    // shaft starts at row 33 - 4 = 29 and is 9 rows high.
    int shaftY = y + size / 2 - size / 14;
    c.fillRect(x + ring, shaftY - 1, size - ring - 2, size / 7 + 2, dark);
    c.fillRect(x + ring, shaftY, size - ring - 3, size / 7, fill);
    c.fillRect(x + size - size / 4, shaftY + size / 7, size / 10, size / 6, fill);
    c.fillRect(x + size - size / 8, shaftY + size / 7, size / 10, size / 8, fill);
}

// The lid takes two fifths of h and the body the rest, for both states. With h = 50 that is 20
// rows of lid and 30 of body.
void chest(Canvas& c, int x, int y, int w, int h, bool open) {
    Color wood = rgb(0x8A5A2B), band = rgb(0xD8A93A);
    int lidH = h * 2 / 5;
    if (open) {
        c.fillRoundRect(x, y, w, lidH, 6, shade(wood, 0.6));
        c.fillRect(x + 4, y + lidH - 6, w - 8, 6, rgb(0x2A1A10));
        // The gold reaches below the lid on purpose of the next steps: the body is painted later
        // and covers its lower half, so the heap seems to lie inside. With lidH = 20 the ellipse
        // runs from row 10 to 27 and the body begins at row 20.
        c.fillEllipse(x + w / 6, y + lidH - 10, w * 2 / 3, 18, GOLD);
        c.fillEllipse(x + w / 4, y + lidH - 14, w / 4, 12, rgb(0xFFE890));
    } else {
        // Six rows taller than the lid itself, so that its rounded lower corners disappear behind
        // the body.
        c.fillRoundRect(x, y, w, lidH + 6, 8, wood);
        c.fillRect(x, y + lidH - 2, w, 4, shade(wood, 0.6));
    }
    c.fillRect(x, y + lidH, w, h - lidH, wood);
    c.strokeRect(x, y + lidH, w, h - lidH, shade(wood, 0.55), 2);
    // The bands run over the lid only when the chest is closed; on an open one they begin at the
    // body, below the gold.
    c.fillRect(x + w / 5, y + (open ? lidH : 0), w / 10, h - (open ? lidH : 0), band);
    c.fillRect(x + w * 7 / 10, y + (open ? lidH : 0), w / 10, h - (open ? lidH : 0), band);
    if (!open) {
        c.fillRoundRect(x + w / 2 - 7, y + lidH - 4, 14, 16, 3, band);
        c.fillRect(x + w / 2 - 1, y + lidH + 2, 3, 6, INK);
    }
}

// cx is the middle and top the upper edge of the cork. The full height is 6 + bodyH / 4 + bodyH,
// plus 2 rows of outline: a 60 by 56 body makes 6 + 14 + 56 = 76 rows, which a caller has to leave
// room for.
void bottle(Canvas& c, int cx, int top, int bodyW, int bodyH, Color liquid) {
    int neckW = bodyW / 3;
    c.fillRect(cx - neckW / 2 - 2, top, neckW + 4, 6, rgb(0x8A5A2B));
    c.fillRect(cx - neckW / 2, top + 6, neckW, bodyH / 4, rgb(0xC8D8E0));
    int by = top + 6 + bodyH / 4;
    c.fillEllipse(cx - bodyW / 2 - 2, by - 2, bodyW + 4, bodyH + 4, rgb(0x203040));
    c.fillEllipse(cx - bodyW / 2, by, bodyW, bodyH, rgb(0xC8D8E0));
    // The liquid fills roughly the lower two thirds and stops short of the glass. For bodyH = 44
    // it starts 14 rows down and is 29 - 3 = 26 high, leaving 4 rows of glass beneath.
    c.fillEllipse(cx - bodyW / 2 + 3, by + bodyH / 3, bodyW - 6, bodyH * 2 / 3 - 3, liquid);
    c.fillEllipse(cx - bodyW / 4, by + bodyH / 5, bodyW / 5, bodyH / 4, argb(0xC0, 0xFFFFFF));
}

void bread(Canvas& c, int x, int y, int w, int h) {
    c.fillEllipse(x, y, w, h, rgb(0x7A4A1E));
    // Set 2 rows in from the top but 4 from the bottom, which makes the dark crust look thicker
    // underneath.
    c.fillEllipse(x + 2, y + 2, w - 4, h - 6, rgb(0xD89A4A));
    for (int k = 1; k <= 3; ++k) c.line(x + k * w / 4 - 3, y + h / 4, x + k * w / 4 + 3, y + h * 2 / 3, rgb(0x9A5A20), 2);
}

// Measures are fractions of size, so the skull scales. The jaw starts at three fifths of the
// height while the cranium ends at four fifths; the overlap joins them into one shape.
void skull(Canvas& c, int x, int y, int size, Color bone) {
    c.fillEllipse(x, y, size, size * 4 / 5, bone);
    c.fillRect(x + size / 4, y + size * 3 / 5, size / 2, size * 2 / 5, bone);
    c.fillEllipse(x + size / 5, y + size / 4, size / 4, size / 4, INK);
    c.fillEllipse(x + size * 11 / 20, y + size / 4, size / 4, size / 4, INK);
    c.fillPolygon({{x + size / 2.0, y + size * 0.5}, {x + size * 0.43, y + size * 0.62}, {x + size * 0.57, y + size * 0.62}}, INK);
    for (int k = 0; k < 3; ++k) c.fillRect(x + size * 3 / 10 + k * size * 3 / 20, y + size * 3 / 4, 2, size / 6, INK);
}

// Three points at full height with two dips halfway down, all on quarters of w. The dark strip is
// laid over the last 3 rows as a rim.
void crown(Canvas& c, int x, int y, int w, int h) {
    c.fillPolygon({{double(x), double(y + h)},
                   {double(x), double(y)},
                   {x + w * 0.25, y + h * 0.5},
                   {x + w * 0.5, double(y)},
                   {x + w * 0.75, y + h * 0.5},
                   {double(x + w), double(y)},
                   {double(x + w), double(y + h)}},
                  GOLD);
    c.fillRect(x, y + h - 3, w, 3, GOLD_DARK);
}

void cross(Canvas& c, int cx, int cy, int size, Color fill) {
    int t = size / 3;
    c.fillRect(cx - t / 2, cy - size / 2, t, size, fill);
    c.fillRect(cx - size / 2, cy - t / 2, size, t, fill);
}

// Paints eight square teeth, 45 degrees apart, and then a disc of four fifths of r that swallows
// their inner ends. The teeth aren't turned with the angle; they stay upright.
void gear(Canvas& c, int cx, int cy, int r, Color fill, Color hole) {
    for (int k = 0; k < 8; ++k) {
        double a = k * std::numbers::pi / 4;
        int tx = cx + int(std::lround(std::cos(a) * r * 0.95)), ty = cy + int(std::lround(std::sin(a) * r * 0.95));
        c.fillRect(tx - r / 5, ty - r / 5, r * 2 / 5, r * 2 / 5, fill);
    }
    c.fillEllipse(cx - r * 4 / 5, cy - r * 4 / 5, r * 8 / 5, r * 8 / 5, fill);
    // The hole is painted, not cut out, so the caller has to pass the colour that lies behind the
    // gear.
    c.fillEllipse(cx - r / 3, cy - r / 3, r * 2 / 3, r * 2 / 3, hole);
}

void triangleArrow(Canvas& c, int x, int y, int w, int h, bool right, Color fill) {
    if (right) c.fillPolygon({{double(x), double(y)}, {double(x + w), y + h / 2.0}, {double(x), double(y + h)}}, fill);
    else c.fillPolygon({{double(x + w), double(y)}, {double(x), y + h / 2.0}, {double(x + w), double(y + h)}}, fill);
}

// Variant sets the tint, the joints and one extra detail; values without a case, such as 0, give
// plain slabs. The details sit at fixed pixels and don't scale with the tile.
void stoneSlabs(Canvas& c, int variant) {
    const int w = c.width(), h = c.height();
    // Three tints in turn: variants 0 and 3 get 0.94, 1 and 4 get 0.97, 2 and 5 get 1.00.
    Color base = shade(STONE, 0.94 + 0.03 * (variant % 3));
    c.fillRect(0, 0, w, h, base);
    // Two by two slabs with offset joints, so a grid of tiles reads as a floor.
    c.fillRect(0, h / 2 - 1, w, 2, MORTAR);
    // The upper joint is shifted for odd variants and the lower one for even ones. Counted from
    // the middle, odd gives +7 above and -1 below, even gives -1 above and -11 below, so the two
    // never line up.
    c.fillRect(w / 2 - 1 + (variant % 2 ? 8 : 0), 0, 2, h / 2, MORTAR);
    c.fillRect(w / 2 - 1 - (variant % 2 ? 0 : 10), h / 2, 2, h / 2, MORTAR);
    c.fillRect(0, 0, w, 1, shade(base, 1.12));
    // Mortar goes on the bottom and right edges only. Tiles laid side by side then show a single
    // joint between them, not a double one.
    c.fillRect(0, h - 1, w, 1, MORTAR);
    c.fillRect(w - 1, 0, 1, h, MORTAR);
    switch (variant) {
    case 1:  // a crack
        c.line(12, 10, 24, 22, MORTAR, 1);
        c.line(24, 22, 20, 36, MORTAR, 1);
        break;
    case 2:  // pebbles
        c.fillEllipse(60, 58, 6, 5, shade(base, 1.3));
        c.fillEllipse(68, 66, 4, 4, shade(base, 0.7));
        c.fillEllipse(20, 70, 5, 4, shade(base, 1.3));
        break;
    case 3:  // moss
        c.fillEllipse(8, 50, 22, 12, rgb(0x4A6A38));
        c.fillEllipse(60, 8, 16, 10, rgb(0x4A6A38));
        break;
    case 4:  // a carved rune
        c.strokeEllipse(54, 54, 26, 26, shade(base, 0.7), 2);
        c.line(67, 58, 67, 76, shade(base, 0.7), 2);
        break;
    case 5:  // a puddle
        c.fillEllipse(14, 54, 34, 16, rgb(0x3A4A5A));
        c.fillEllipse(20, 57, 12, 4, rgb(0x6A7A8A));
        break;
    default:
        break;
    }
}

// Darkens one edge, strongest at the rim. The side is a letter, t, b, l or r, and any other
// character draws nothing, so callers can pass the first letter of a word such as "left".
void shadowBand(Canvas& c, char side, int depth = 14) {
    const int w = c.width(), h = c.height();
    for (int k = 0; k < depth; k += 2) {
        // Opacity falls evenly from 150 towards 0 in strips 2 pixels wide. At the default depth of
        // 14 the strips get 150, 129, 108 and so on down to 22.
        Color s = argb(static_cast<uint32_t>(150 - k * 150 / depth), 0x000000);
        switch (side) {
        case 't': c.fillRect(0, k, w, 2, s); break;
        case 'b': c.fillRect(0, h - k - 2, w, 2, s); break;
        case 'l': c.fillRect(k, 0, 2, h, s); break;
        case 'r': c.fillRect(w - k - 2, 0, 2, h, s); break;
        default: break;
        }
    }
}

// Fills rows y0 up to but not including y1. Mortar covers the area first, and the bricks leave a
// pixel of it free on each side, so a 30 by 15 cell holds a 28 by 13 brick.
void bricks(Canvas& c, int y0, int y1, Color brick, Color mortar) {
    const int w = c.width();
    c.fillRect(0, y0, w, y1 - y0, mortar);
    const int rowH = 15;
    for (int row = 0; y0 + row * rowH < y1; ++row) {
        int y = y0 + row * rowH;
        int offset = row % 2 ? 15 : 0;
        // Starts one brick left of the canvas so that shifted rows also begin with a piece of
        // brick. In odd rows the first x is -15, which shows as a 14-pixel end at the left edge.
        for (int x = -30 + offset; x < w; x += 30) {
            int bx = std::max(0, x + 1), bw = std::min(w, x + 29) - bx;
            int bh = std::min(rowH - 2, y1 - y - 1);
            // In even rows the first brick ends at -1 and its clipped width is negative, so it is
            // skipped here. A last row with no height left is dropped the same way.
            if (bw <= 0 || bh <= 0) continue;
            // Shading comes from a formula on row and column, so the pattern is the same on each
            // run. In row 0 the bricks at x = 0 and 90 are the darker ones, those at 30 and 60
            // keep the plain colour.
            Color b = ((row * 7 + x / 30) % 3) == 0 ? shade(brick, 0.9) : brick;
            c.fillRect(bx, y + 1, bw, bh, b);
            c.fillRect(bx, y + 1, bw, 1, shade(b, 1.2));
        }
    }
}

// Both forms give 14 rows to the stone cap and the rest to bricks, with the shadow on the edge
// away from the cap. The shadow comes last because it has to darken the bricks.
void wallTile(Canvas& c, bool capOnTop) {
    const int w = c.width(), h = c.height();
    if (capOnTop) {
        c.fillRect(0, 0, w, 14, rgb(0x8E7A68));
        c.fillRect(0, 12, w, 2, rgb(0x5A4A3E));
        bricks(c, 14, h, BRICK, BRICK_MORTAR);
        shadowBand(c, 'b', 10);
    } else {
        bricks(c, 0, h - 14, BRICK, BRICK_MORTAR);
        c.fillRect(0, h - 14, w, 14, rgb(0x6E5E50));
        c.fillRect(0, h - 14, w, 2, rgb(0x9A8A78));
        shadowBand(c, 't', 10);
    }
}

void lamp(Canvas& c, int cx, int cy) {
    // The glow goes down first, so the stand and the two flames stay clear on top of it.
    c.radialGlow(cx, cy - 4, 26, argb(0xA0, 0xFFC050));
    c.fillRect(cx - 2, cy, 4, 14, rgb(0x3A3A40));
    c.fillRect(cx - 8, cy + 10, 16, 4, rgb(0x3A3A40));
    c.fillPolygon({{cx - 6.0, double(cy + 2)}, {double(cx), cy - 14.0}, {cx + 6.0, double(cy + 2)}}, rgb(0xFF9A30));
    c.fillPolygon({{cx - 3.0, double(cy + 2)}, {double(cx), cy - 7.0}, {cx + 3.0, double(cy + 2)}}, rgb(0xFFF0A0));
}

// Corner is a two-letter code, vertical side first: "tl", "tr", "bl" or "br". Four such tiles form
// one obstacle two tiles wide and two high, with the top face above and the brick front below.
void blockTile(Canvas& c, const std::string& corner) {
    const int w = c.width(), h = c.height();
    bool top = corner[0] == 't', left = corner[1] == 'l';
    if (top) {
        // The top face of the obstacle, seen from above.
        c.fillRect(0, 0, w, h, rgb(0x8E7A68));
        for (int k = 0; k < 4; ++k) c.fillRect(0, 10 + k * 22, w, 1, rgb(0x7A6858));
        c.fillRect(0, 0, w, 4, rgb(0x4A3A30));
        // The dark edge is drawn only on the obstacle's outer side: at x = 0 for a left tile, at w
        // - 4 for a right one. The inner sides stay bare so that the halves join without a line.
        c.fillRect(left ? 0 : w - 4, 0, 4, h, rgb(0x4A3A30));
    } else {
        c.fillRect(0, 0, w, 30, rgb(0x8E7A68));
        c.fillRect(0, 28, w, 2, rgb(0x5A4A3E));
        bricks(c, 30, h, BRICK, BRICK_MORTAR);
        c.fillRect(left ? 0 : w - 4, 0, 4, h, rgb(0x4A3A30));
        c.fillRect(0, h - 4, w, 4, rgb(0x2A1E18));
    }
}

// The piece must be 0 to 14, as it indexes the table directly. The 15 rows are the possible sets
// of openings except the one with none; piece 6, for example, opens up and left.
void roomPiece(Canvas& c, int piece) {
    // Openings by piece: up, down, left, right.
    static constexpr bool OPEN[15][4] = {
        {true, false, false, false}, {false, true, false, false}, {false, false, true, false},
        {false, false, false, true}, {true, true, false, false},  {false, false, true, true},
        {true, false, true, false},  {true, false, false, true},  {false, true, true, false},
        {false, true, false, true},  {true, true, true, false},   {true, true, false, true},
        {true, false, true, true},   {false, true, true, true},   {true, true, true, true}};
    // The width is used for both directions, so the canvas has to be square.
    const int s = c.width();
    Color dark = rgb(0x19171E), wall = rgb(0x8A7A66), floor = rgb(0x6A5E50);
    c.fillRect(0, 0, s, s, dark);
    // Margins are fixed and the room takes what remains. With s = 90 the room spans 18 to 72 and a
    // corridor 33 to 57, centred on the side, so that corridors of neighbouring pieces of one size
    // meet.
    const int a = 18, b = s - 18;  // the room square
    const int ca = 33, cb = s - 33;  // the corridor band
    // Despite its name this fills with the wall colour, and it takes two corners instead of a
    // size. Walls are laid 3 pixels larger than the room and corridors, and the floor painted
    // afterwards leaves that rim showing.
    auto floorRect = [&](int x0, int y0, int x1, int y1) { c.fillRect(x0, y0, x1 - x0, y1 - y0, wall); };
    floorRect(a - 3, a - 3, b + 3, b + 3);
    if (OPEN[piece][0]) floorRect(ca - 3, 0, cb + 3, a);
    if (OPEN[piece][1]) floorRect(ca - 3, b, cb + 3, s);
    if (OPEN[piece][2]) floorRect(0, ca - 3, a, cb + 3);
    if (OPEN[piece][3]) floorRect(b, ca - 3, s, cb + 3);
    c.fillRect(a, a, b - a, b - a, floor);
    // The corridor floor runs one pixel into the room and so cuts through the wall rim at the
    // opening. Painting the floors before the walls would close the doorways again.
    if (OPEN[piece][0]) c.fillRect(ca, 0, cb - ca, a + 1, floor);
    if (OPEN[piece][1]) c.fillRect(ca, b - 1, cb - ca, s - b + 1, floor);
    if (OPEN[piece][2]) c.fillRect(0, ca, a + 1, cb - ca, floor);
    if (OPEN[piece][3]) c.fillRect(b - 1, ca, s - b + 1, cb - ca, floor);
    c.fillRect(a + 8, a + 8, b - a - 16, 1, shade(floor, 0.85));
    c.fillRect(a + 8, b - 9, b - a - 16, 1, shade(floor, 0.85));
}

// Three nested boxes. The inner field starts 8 pixels in from the sides and 6 from the top and
// bottom; callers that place pictures inside use the same 8 and 6.
void slotFrame(Canvas& c, int x, int y, int w, int h, Color inner) {
    c.fillRoundRect(x, y, w, h, 10, rgb(0x2A231C));
    c.fillRoundRect(x + 3, y + 3, w - 6, h - 6, 8, rgb(0x6E5A42));
    c.fillRoundRect(x + 8, y + 6, w - 16, h - 12, 6, inner);
}

// x, y and w describe the inner field of a slotFrame. Pictures are centred across it but hang at
// fixed depths, so a narrower slot doesn't shrink them. Potions come in pairs of one colour, small
// for 1 to 3 and large for 4 to 6; a number without a case leaves the slot empty.
void itemPicture(Canvas& c, int n, int x, int y, int w) {
    int cx = x + w / 2;
    switch (n) {
    case 1: bottle(c, cx, y + 14, 40, 44, rgb(0xD83A3A)); break;
    case 4: bottle(c, cx, y + 6, 60, 56, rgb(0xD83A3A)); break;
    case 2: bottle(c, cx, y + 14, 40, 44, rgb(0x3A6AD8)); break;
    case 5: bottle(c, cx, y + 6, 60, 56, rgb(0x3A6AD8)); break;
    case 3: bottle(c, cx, y + 14, 40, 44, rgb(0xE88A20)); break;
    case 6: bottle(c, cx, y + 6, 60, 56, rgb(0xE88A20)); break;
    case 7: bread(c, cx - 24, y + 34, 48, 28); break;
    case 8:
        bread(c, cx - 30, y + 40, 40, 24);
        bread(c, cx - 6, y + 24, 40, 24);
        break;
    case 9:
        c.fillEllipse(cx - 34, y + 44, 68, 30, rgb(0x5A5A62));
        c.fillEllipse(cx - 30, y + 40, 60, 18, rgb(0xC86A2A));
        bread(c, cx - 20, y + 22, 40, 24);
        break;
    case 11: {  // the reward slot's face: a wrapped gift
        c.fillRect(cx - 28, y + 28, 56, 44, rgb(0xC83A6A));
        c.fillRect(cx - 32, y + 20, 64, 12, rgb(0xE04A7A));
        c.fillRect(cx - 5, y + 20, 10, 52, GOLD);
        c.fillEllipse(cx - 18, y + 8, 16, 14, GOLD);
        c.fillEllipse(cx + 2, y + 8, 16, 14, GOLD);
        break;
    }
    case 12: {  // a phoenix feather
        c.fillPolygon({{double(cx), y + 8.0}, {cx + 18.0, y + 40.0}, {cx + 4.0, y + 76.0}, {cx - 14.0, y + 40.0}},
                      rgb(0xE85A20));
        c.fillPolygon({{double(cx), y + 18.0}, {cx + 10.0, y + 40.0}, {cx + 2.0, y + 64.0}, {cx - 7.0, y + 40.0}}, GOLD);
        c.line(cx + 2, y + 30, cx - 6, y + 86, rgb(0x6A3A10), 2);
        break;
    }
    default: break;
    }
}

// Some codes are two states of one thing: 2 and 8 are the closed and open chest, 4 and 9 the
// working and dry fountain, 5 and 10 the food and the empty plate. A code with no case draws
// nothing and raises no error.
void thingPicture(Canvas& c, int code) {
    // Only a few shapes follow s; the rest have fixed coordinates centred on a frame 91 pixels
    // wide, as with the chest: 14 + 63 + 14.
    const int s = c.width();
    switch (code) {
    case 0: keyShape(c, 12, 16, 66, GOLD, GOLD_DARK); break;
    case 1:  // a monster's face
        c.fillEllipse(16, 18, 60, 56, rgb(0xB8352C));
        // The horns share the face's colour and overlap it, so they merge into a single outline.
        c.fillPolygon({{22.0, 26.0}, {16.0, 6.0}, {34.0, 20.0}}, rgb(0xB8352C));
        c.fillPolygon({{70.0, 26.0}, {76.0, 6.0}, {58.0, 20.0}}, rgb(0xB8352C));
        c.fillEllipse(30, 36, 12, 10, rgb(0xFFE060));
        c.fillEllipse(50, 36, 12, 10, rgb(0xFFE060));
        c.fillRect(32, 56, 28, 6, INK);
        c.fillPolygon({{36.0, 56.0}, {40.0, 64.0}, {44.0, 56.0}}, WHITE);
        c.fillPolygon({{48.0, 56.0}, {52.0, 64.0}, {56.0, 56.0}}, WHITE);
        break;
    case 2: chest(c, 14, 22, 63, 50, false); break;
    case 8: chest(c, 14, 22, 63, 50, true); break;
    case 3:  // the exit: an arched door with steps
        c.fillRoundRect(18, 8, 55, 76, 26, rgb(0x3A3A44));
        c.fillRoundRect(23, 13, 45, 71, 22, rgb(0x7A4A22));
        for (int k = 0; k < 4; ++k) c.fillRect(28 + k * 10, 20, 2, 64, rgb(0x5A3414));
        c.fillEllipse(56, 50, 6, 6, GOLD);
        c.fillRect(12, 80, 67, 6, rgb(0x8E8478));
        break;
    case 4:  // a healing fountain
        c.fillEllipse(14, 52, 63, 26, rgb(0x707888));
        c.fillEllipse(18, 54, 55, 16, rgb(0x4AA0E0));
        cross(c, s / 2, 34, 34, rgb(0x3CC85A));
        break;
    case 9:  // the dry fountain
        c.fillEllipse(14, 52, 63, 26, rgb(0x585860));
        c.fillEllipse(18, 54, 55, 16, rgb(0x3A3A40));
        cross(c, s / 2, 34, 34, rgb(0x6A6A6A));
        break;
    case 5: bread(c, 16, 30, 60, 36); break;
    case 10:  // an empty plate
        c.fillEllipse(14, 44, 63, 28, rgb(0xB8B8C0));
        c.fillEllipse(24, 49, 43, 18, rgb(0xD8D8E0));
        c.fillEllipse(36, 54, 5, 4, rgb(0xB07A40));
        c.fillEllipse(50, 58, 4, 3, rgb(0xB07A40));
        break;
    case 6:  // the shrine: a glowing orb with a question mark
        c.radialGlow(s / 2.0, s / 2.0, 42, argb(0xC0, 0xB060FF));
        c.fillEllipse(22, 22, 47, 47, rgb(0x6A2AA8));
        font::drawText(c, 37, 30, "?", 4, WHITE, INK);
        break;
    case 17:  // the boss
        skull(c, 16, 22, 60, rgb(0xE8E0D0));
        crown(c, 26, 6, 40, 18);
        break;
    default: break;
    }
}

// Drawn around the centre of the given box at a fixed size. Outcomes 4 and 5 reuse the pictures of
// 2 and 3 and lay the strokes of loss over them; an unlisted number draws nothing.
void outcomePicture(Canvas& c, int k, int x, int y, int w, int h) {
    int cx = x + w / 2, cy = y + h / 2;
    switch (k) {
    case 1:  // a fight: two crossed swords
        c.line(cx - 26, cy - 26, cx + 26, cy + 26, rgb(0xD0D8E0), 5);
        c.line(cx + 26, cy - 26, cx - 26, cy + 26, rgb(0xD0D8E0), 5);
        c.fillRect(cx - 30, cy + 18, 14, 6, GOLD_DARK);
        c.fillRect(cx + 16, cy + 18, 14, 6, GOLD_DARK);
        break;
    case 2: bread(c, cx - 28, cy - 16, 56, 34); break;
    case 3: drawHeart(c, cx - 26, cy - 24, 52, rgb(0xE0405A)); break;
    case 4:  // food lost: bread crossed out
        bread(c, cx - 28, cy - 16, 56, 34);
        c.line(cx - 30, cy - 24, cx + 30, cy + 24, rgb(0xD02020), 5);
        break;
    case 5:  // health lost: a cracked heart
        drawHeart(c, cx - 26, cy - 24, 52, rgb(0x7A2030));
        c.line(cx - 4, cy - 14, cx + 6, cy, INK, 3);
        c.line(cx + 6, cy, cx - 4, cy + 14, INK, 3);
        break;
    case 6:  // the level revealed: an eye
        c.fillEllipse(cx - 34, cy - 18, 68, 36, WHITE);
        c.fillEllipse(cx - 14, cy - 14, 28, 28, rgb(0x3A7AC8));
        c.fillEllipse(cx - 6, cy - 6, 12, 12, INK);
        break;
    default: break;
    }
}

// s only serves to find the centre; the symbols keep their own size of roughly 48 pixels. Values
// outside 1 to 6 draw nothing.
void skillSymbol(Canvas& c, int k, int x, int y, int s) {
    int cx = x + s / 2, cy = y + s / 2;
    switch (k) {
    case 1:  // blood rush: a drop and an arrow up
        c.fillEllipse(cx - 14, cy - 4, 24, 24, rgb(0xD02030));
        c.fillPolygon({{cx - 2.0, cy - 20.0}, {cx - 13.0, cy + 2.0}, {cx + 9.0, cy + 2.0}}, rgb(0xD02030));
        triangleArrow(c, cx + 10, cy - 20, 14, 14, true, GOLD);
        break;
    case 2:  // storm: a lightning bolt
        c.fillPolygon({{cx + 6.0, cy - 24.0}, {cx - 12.0, cy + 2.0}, {double(cx), cy + 2.0}, {cx - 6.0, cy + 24.0},
                       {cx + 12.0, cy - 4.0}, {double(cx), cy - 4.0}},
                      rgb(0xFFE040));
        break;
    case 3:  // focus: a target
        c.fillEllipse(cx - 22, cy - 22, 44, 44, WHITE);
        c.fillEllipse(cx - 16, cy - 16, 32, 32, rgb(0xD02020));
        c.fillEllipse(cx - 10, cy - 10, 20, 20, WHITE);
        c.fillEllipse(cx - 4, cy - 4, 8, 8, rgb(0xD02020));
        break;
    case 4:  // mark: an exclamation in a diamond
        c.fillPolygon({{double(cx), cy - 24.0}, {cx + 24.0, double(cy)}, {double(cx), cy + 24.0}, {cx - 24.0, double(cy)}},
                      rgb(0xE8A020));
        font::drawText(c, cx - 2, cy - 10, "!", 3, INK);
        break;
    case 5: cross(c, cx, cy, 44, rgb(0x40D060)); break;
    case 6: drawHeart(c, cx - 22, cy - 20, 44, rgb(0x40D060)); break;
    default: break;
    }
}

// Returns a new canvas of the frame's size, which paintFrame assigns over the one it had made.
// Anything painted there beforehand would be lost.
Canvas plateWithText(const FrameSpec& fs, Edition e, Color fill, int maxSize) {
    Canvas c(fs.width, fs.height);
    // The radius follows the height on low plates, and the inner one is 2 smaller to keep the rim
    // even: height 39 gives 13 and 11, height 60 gives 14 and 12.
    c.fillRoundRect(0, 0, fs.width, fs.height, std::min(14, fs.height / 3), ACCENT);
    c.fillRoundRect(2, 2, fs.width - 4, fs.height - 4, std::min(12, fs.height / 3 - 2), fill);
    caption(c, fs, e, {8, 3, fs.width - 16, fs.height - 6}, {.maxSize = maxSize});
    return c;
}

// Short labels printed on a panel or bar, each in a box the layout's counters and buttons leave
// free; the caption holds one word per box, separated by ';'.
struct Label {
    text::Box box;
    int maxSize = 18;
    text::Align align = text::Align::Center;
    Color fill = LABEL;
};

// Words and places are matched by position, so the order of the parts in both languages must
// follow the order of the boxes.
void labels(Canvas& c, const FrameSpec& fs, Edition e, const std::vector<Label>& places) {
    std::vector<std::string> words;
    split(captionFor(fs, e), ';', words);
    // The counts must agree exactly, which catches a translation with a missing or extra ';'. An
    // empty caption counts as no words, while "a;" counts as two, the second one empty.
    if (words.size() != places.size())
        throw std::runtime_error(fs.name + " has " + std::to_string(words.size()) + " labels for " +
                                 std::to_string(places.size()) + " places");
    for (size_t k = 0; k < words.size(); ++k)
        text::draw(c, places[k].box, words[k],
                   {.maxSize = places[k].maxSize, .fill = places[k].fill, .align = places[k].align}, e,
                   fs.atlas + " frame " + fs.name);
}

// The glyph is first drawn alone on a mask of its own size. stampOutlined then sets it on the
// frame in its final colours, so the white used on the mask isn't the colour of a bold digit.
void digit(Canvas& c, char ch, bool bold) {
    // Tall glyphs: two pixels wide and three high per font pixel fill the 23-pixel cell.
    const int sx = 2, sy = 3, gw = font::GLYPH_W * sx + (bold ? 1 : 0);
    Canvas mask(gw, font::GLYPH_H * sy);
    font::drawGlyph(mask, 0, 0, ch, sx, sy, WHITE);
    // Bold is the same glyph drawn once more, one pixel to the right; gw has that extra column for
    // it.
    if (bold) font::drawGlyph(mask, 1, 0, ch, sx, sy, WHITE);
    stampOutlined(c, mask, (c.width() - gw) / 2, (c.height() - mask.height()) / 2, bold ? rgb(0xFFD24A) : WHITE,
                  bold ? rgb(0x4A2A00) : rgb(0x202028));
}

}  // namespace

// --- shared pictures -------------------------------------------------------------------------

HeroLook heroLook(int type) {
    // Types outside 1 to 6 share entry 0, so the lookup below stays inside the tables.
    if (type < 1 || type > 6) type = 0;
    return {HERO_TUNIC[type], HERO_HAIR[type], HERO_SKIN[type]};
}

// The gold face sits 1 row from the top and 3 from the bottom, which leaves a thicker dark rim
// below. The ring, then the highlight, go over it.
void drawCoin(Canvas& c, int x, int y, int size) {
    c.fillEllipse(x, y, size, size, GOLD_DARK);
    c.fillEllipse(x + 2, y + 1, size - 4, size - 4, GOLD);
    c.strokeEllipse(x + size / 4, y + size / 4 - 1, size / 2, size / 2, rgb(0xC8962A), std::max(1, size / 14));
    c.fillEllipse(x + size / 5, y + size / 6, size / 5, size / 6, rgb(0xFFF0B0));
}

// Two discs side by side and a triangle pointing down. For size 52 the discs are 28 wide and start
// at 0 and 24, so they overlap by 4 and end exactly at 52; the triangle runs from 0.7 of a disc's
// radius step, about row 18, to the bottom.
void drawHeart(Canvas& c, int x, int y, int size, Color fill) {
    int r = size / 2;
    c.fillEllipse(x, y, r + 2, r + 2, fill);
    c.fillEllipse(x + r - 2, y, r + 2, r + 2, fill);
    c.fillPolygon({{x + 0.5, y + r * 0.7}, {x + size - 0.5, y + r * 0.7}, {x + size / 2.0, double(y + size)}}, fill);
    c.fillEllipse(x + r / 3, y + r / 4, r / 3, r / 4, argb(0xB0, 0xFFFFFF));
}

// The point is up. Guard and grip both start at seven tenths of the height, the guard across the
// full width and the grip down to the bottom. The max calls keep thin parts visible on small
// swords.
void drawSword(Canvas& c, int x, int y, int w, int h, Color blade) {
    int cx = x + w / 2;
    c.fillPolygon({{cx - w / 6.0, y + h * 0.7}, {cx - w / 6.0, y + h * 0.12}, {double(cx), double(y)},
                   {cx + w / 6.0, y + h * 0.12}, {cx + w / 6.0, y + h * 0.7}},
                  blade);
    c.fillRect(x, y + h * 7 / 10, w, std::max(2, h / 12), GOLD_DARK);
    c.fillRect(cx - std::max(1, w / 10), y + h * 7 / 10, std::max(2, w / 5), h * 3 / 10, rgb(0x6A3A1A));
}

void drawHeroPortrait(Canvas& c, int x, int y, int s, int type) {
    // An unknown hero is a grey silhouette without face, weapon or number. heroLook instead
    // answers such a type with grey colours.
    if (type < 1 || type > 6) {
        c.fillRoundRect(x, y, s, s, 10, rgb(0x2A2830));
        c.fillEllipse(x + s / 4, y + s / 6, s / 2, s / 2, rgb(0x44424C));
        c.fillRoundRect(x + s / 6, y + s * 3 / 5, s * 2 / 3, s * 2 / 5, 12, rgb(0x44424C));
        return;
    }
    Color bg = shade(HERO_TUNIC[type], 0.45);
    c.fillRoundRect(x, y, s, s, 10, bg);
    c.fillRoundRect(x + s / 6, y + s * 3 / 5, s * 2 / 3, s * 2 / 5, 12, HERO_TUNIC[type]);
    c.fillEllipse(x + s / 4, y + s / 5, s / 2, s / 2, HERO_SKIN[type]);
    // Hair is painted after the face, covering its top and both sides; the eyes follow last so
    // that nothing hides them.
    c.fillEllipse(x + s / 4 - 2, y + s / 8, s / 2 + 4, s / 4, HERO_HAIR[type]);
    c.fillRect(x + s / 4 - 2, y + s / 4, 5, s / 5, HERO_HAIR[type]);
    c.fillRect(x + s * 3 / 4 - 3, y + s / 4, 5, s / 5, HERO_HAIR[type]);
    c.fillRect(x + s * 2 / 5 - 2, y + s * 2 / 5, 4, 5, INK);
    c.fillRect(x + s * 3 / 5 - 2, y + s * 2 / 5, 4, 5, INK);
    // The weapon tells the class: swords for melee, staffs for magic, bows for archers.
    int wx = x + s - s / 4, wy = y + s / 2;
    // Types 1 and 6 get a sword, 2 and 5 a staff, and the remaining 3 and 4 end in the bow branch.
    if (type == 1 || type == 6) drawSword(c, wx - 6, wy - 4, 14, s / 2, rgb(0xD0D8E0));
    else if (type == 2 || type == 5) {
        c.fillRect(wx, wy - 8, 4, s / 2 + 4, rgb(0x8A5A2A));
        c.fillEllipse(wx - 5, wy - 16, 14, 14, type == 2 ? rgb(0x60A0FF) : rgb(0xFFF080));
    } else {
        // A bow: the right half of an ellipse and its string.
        int rx = 9, ry = s / 4, cy = wy - 6 + ry;
        // Sixteen short lines follow the angle from -90 to 90 degrees, where the cosine isn't
        // negative, so the curve bulges to the right. Its ends fall on wx - 4 at cy - ry and cy +
        // ry, just where the string is tied.
        for (int k = -8; k < 8; ++k) {
            double a0 = k * std::numbers::pi / 16, a1 = (k + 1) * std::numbers::pi / 16;
            c.line(wx - 4 + int(std::lround(rx * std::cos(a0))), cy + int(std::lround(ry * std::sin(a0))),
                   wx - 4 + int(std::lround(rx * std::cos(a1))), cy + int(std::lround(ry * std::sin(a1))), rgb(0x8A5A2A), 3);
        }
        c.line(wx - 4, cy - ry, wx - 4, cy + ry, rgb(0xE0E0E0), 1);
    }
    font::drawText(c, x + 5, y + s - 12, std::to_string(type), 1, WHITE, INK);
}

// --- the list --------------------------------------------------------------------------------

std::vector<FrameSpec> readFrameList(const std::string& path) {
    // Lines hold atlas|name|WIDTHxHEIGHT|basis|cap|look, in list order. Nothing is returned if one
    // line is bad, since the exception leaves the function.
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::vector<FrameSpec> out;
    std::string line;
    std::vector<std::string> f;
    while (std::getline(in, line)) {
        // Only a '#' in the very first column makes a comment; with a space before it the line is
        // read as data and fails the field count.
        if (line.empty() || line[0] == '#') continue;
        split(line, '|', f);
        // Six fields are required even if some are empty. "a|b|64x32|c|d|" passes with an empty
        // look, because split keeps the part after the last '|'.
        if (f.size() != 6) throw std::runtime_error("malformed frame line: " + line);
        FrameSpec s;
        s.atlas = f[0];
        s.name = f[1];
        // "64x32" splits at index 2 into 64 and 32. Without an 'x' the position is npos and x + 1
        // wraps to 0, so "64" is read as 64 by 64. Text that isn't a number makes stoi throw.
        size_t x = f[2].find('x');
        s.width = std::stoi(f[2].substr(0, x));
        s.height = std::stoi(f[2].substr(x + 1));
        s.basis = f[3];
        s.cap = f[4];
        s.look = f[5];
        out.push_back(std::move(s));
    }
    return out;
}

// Checks list and table against each other in both directions and copies the words into the specs.
// The first mismatch throws, and specs handled before it already have their words by then.
void attachCaptions(std::vector<FrameSpec>& specs, const CaptionTable& table) {
    std::set<std::pair<std::string, std::string>> named;
    for (FrameSpec& s : specs) {
        const Caption* words = table.find(s.atlas, s.name);
        // captioned() has to agree with the table: words without a captioned frame are as much an
        // error as a captioned frame without words.
        if (s.captioned() && !words) throw std::runtime_error(s.atlas + " frame " + s.name + " has no caption in the table");
        if (!s.captioned() && words) throw std::runtime_error(s.atlas + " frame " + s.name + " is a picture but has a caption");
        if (words) s.words = *words;
        named.insert({s.atlas, s.name});
    }
    // The way back: each table entry must have a frame. This needs the full list in one call; with
    // the specs of one atlas alone, the first caption of another atlas would throw. A pair listed
    // twice passes, as the set holds it once.
    for (const auto& [atlas, frame] : table.frames())
        if (!named.count({atlas, frame})) throw std::runtime_error("the caption table names " + atlas + " frame " + frame + ", which is not in the frame list");
}

// The reference points into the spec, so it is good only while that spec lives and isn't changed.
// Editions other than EN get the Chinese words.
const std::string& captionFor(const FrameSpec& fs, Edition edition) {
    return edition == Edition::EN ? fs.words.english : fs.words.chinese;
}

// For frames with words, attachCaptions must have filled the spec first; looks that use labels
// throw on an empty caption because it has no parts.
Canvas paintFrame(const FrameSpec& fs, Edition e) {
    const int w = fs.width, h = fs.height;
    const std::string kind = arg(fs.look, 0);
    Canvas c(w, h);

    if (kind == "digit") {
        // The character to draw is the fourth one of the frame's name, so digit frames need a name
        // of that shape. The argument "s" asks for the bold, golden form.
        digit(c, fs.name[3], arg(fs.look, 1) == "s");
    } else if (kind == "backdrop") {
        c.fillRect(0, 0, w, h, rgb(0x15131A));
    } else if (kind == "logo") {
        c.fillRoundRect(0, 0, w, h, 24, ACCENT);
        c.fillRoundRect(4, 4, w - 8, h - 8, 20, rgb(0x2A2238));
        c.fillRoundRect(12, 12, w - 24, h - 24, 14, rgb(0x3A2E4E));
        // Needs a caption of exactly two parts: the large golden one above and the smaller one in
        // the 34-row box near the bottom.
        labels(c, fs, e, {{{28, 22, w - 56, h - 86}, 68, text::Align::Center, GOLD}, {{60, h - 62, w - 120, 34}, 24, text::Align::Center, rgb(0xC8B8E0)}});
        c.radialGlow(40, h - 40, 24, argb(0xC0, 0xFFB040));
        c.radialGlow(w - 40, h - 40, 24, argb(0xC0, 0xFFB040));
    } else if (kind == "button") {
        bevelBox(c, 0, 0, w, h, std::min(16, h / 3), buttonColor(arg(fs.look, 1)), ACCENT);
        // The words may take up to six tenths of the box height, with 30 as the limit: a button 40
        // high allows 18, one 60 high allows 30.
        caption(c, fs, e, {8, 4, w - 16, h - 10}, {.maxSize = std::min(30, (h - 10) * 6 / 10)});
    } else if (kind == "roundicon") {
        const std::string sym = arg(fs.look, 1);
        c.fillEllipse(0, 0, w, h, rgb(0x1C1A22));
        c.fillEllipse(2, 2, w - 4, h - 4, rgb(0x44506A));
        c.fillEllipse(6, 4, w - 12, h / 2, rgb(0x56647E));
        int s = std::min(w, h);
        // The hole gets the disc's colour. An unknown symbol simply leaves the bare disc.
        if (sym == "gear") gear(c, w / 2, h / 2, s / 3, rgb(0xE0E0E8), rgb(0x44506A));
        else if (sym == "left") triangleArrow(c, w / 2 - s / 5, h / 2 - s / 4, s * 2 / 5, s / 2, false, WHITE);
        else if (sym == "right") triangleArrow(c, w / 2 - s / 5, h / 2 - s / 4, s * 2 / 5, s / 2, true, WHITE);
        else if (sym == "trophy") {
            c.fillRoundRect(w / 2 - s / 4, h / 4, s / 2, s / 3, 8, GOLD);
            c.fillRect(w / 2 - 3, h / 4 + s / 3, 6, s / 6, GOLD);
            c.fillRect(w / 2 - s / 6, h / 4 + s / 2, s / 3, 6, GOLD_DARK);
            // The handles mirror each other: the left one begins s / 3 left of the middle, and the
            // right one is moved back by its own width to end s / 3 right of it.
            c.strokeEllipse(w / 2 - s / 3, h / 4 + 2, s / 5, s / 5, GOLD, 3);
            c.strokeEllipse(w / 2 + s / 3 - s / 5, h / 4 + 2, s / 5, s / 5, GOLD, 3);
        }
    } else if (kind == "level" || kind == "closed") {
        bool open = kind == "level";
        Color stone = open ? rgb(0x7A6450) : rgb(0x4A4750);
        // Doorway, glow, number box and padlock are all centred on x = 60, so they suit a frame
        // 120 pixels wide; only the two outer plates follow w and h.
        c.fillRoundRect(0, 0, w, h, 14, INK);
        c.fillRoundRect(3, 3, w - 6, h - 6, 12, stone);
        c.fillRoundRect(30, 14, 60, 58, 28, shade(stone, 0.55));  // a doorway
        if (open) {
            c.radialGlow(60, 48, 26, argb(0xD0, 0xFFC060));
            c.fillRoundRect(36, 78, 48, 28, 6, rgb(0x2A2018));  // where the level number sits
        } else {
            padlock(c, 42, 30, 36);
        }
    } else if (kind == "counterframe") {
        bool food = arg(fs.look, 1) == "goldfood";
        c.fillRoundRect(0, 0, w, h, 12, GOLD_DARK);
        c.fillRoundRect(2, 2, w - 4, h - 4, 10, rgb(0x2A2018));
        drawCoin(c, 8, 9, 32);
        c.fillRoundRect(44, 7, 88, 30, 6, rgb(0x141010));
        if (food) {
            bread(c, 142, 12, 30, 22);
            c.fillRoundRect(176, 7, 72, 30, 6, rgb(0x141010));
        }
    } else if (kind == "title") {
        c = plateWithText(fs, e, rgb(0x5A2A2A), 40);
    } else if (kind == "text") {
        // A plate of its own height at the top of the frame; the rest stays clear.
        const int ph = arg(fs.look, 1).empty() ? h : argInt(fs.look, 1);
        // With "text:50" on a frame 80 high, the plate covers rows 0 to 49, the thin rules sit at
        // rows 2 and 47, and the last 30 rows aren't painted. The words are kept to the plate as
        // well.
        c.fillRoundRect(0, 0, w, ph, 12, argb(0xB8, 0x141018));
        c.strokeRect(6, 2, w - 12, 1, ACCENT);
        c.strokeRect(6, ph - 3, w - 12, 1, ACCENT);
        caption(c, fs, e, {10, 4, w - 20, ph - 8}, {.maxSize = 24});
    } else if (kind == "message") {
        c = plateWithText(fs, e, PLATE, 30);
    } else if (kind == "line") {
        // A line of words left from a given inset, where a button may stand over the frame.
        const int inset = arg(fs.look, 1).empty() ? 0 : argInt(fs.look, 1);
        // The box starts 6 pixels after the inset and stops 4 before the right edge: an inset of
        // 40 in a width of 200 gives a box from 46 to 196.
        caption(c, fs, e, {inset + 6, 1, w - inset - 10, h - 2}, {.maxSize = 18, .align = text::Align::Left, .leading = 0});
    } else if (kind == "slot") {
        const std::string state = arg(fs.look, 1);
        // Only "open" gets the light field; "locked" and "price" share the dark one and add their
        // own mark. Another state gives an empty dark slot.
        slotFrame(c, 0, 0, w, h, state == "open" ? rgb(0x3E3226) : rgb(0x24201C));
        if (state == "locked") padlock(c, w / 2 - 20, h / 2 - 22, 40);
        if (state == "price") {
            drawCoin(c, w / 2 - 14, 10, 28);
            caption(c, fs, e, {10, 40, w - 20, h - 48}, {.maxSize = 17});
        }
    } else if (kind == "portrait") {
        // The portrait is a square with the frame's width as its side; a taller frame keeps the
        // rest unpainted.
        drawHeroPortrait(c, 0, 0, w, argInt(fs.look, 1));
    } else if (kind == "card") {
        c.fillRoundRect(0, 0, w, h, 10, rgb(0xA8C0E0));
        c.fillRoundRect(3, 3, w - 6, h - 6, 8, rgb(0x2A3A5A));
    } else if (kind == "cardstate") {
        // Any argument other than "taken" counts as the golden state with the arrow.
        bool taken = arg(fs.look, 1) == "taken";
        c.fillRoundRect(0, 0, w, h, 10, taken ? rgb(0x505058) : GOLD);
        c.fillRoundRect(3, 3, w - 6, h - 6, 8, taken ? rgb(0x2A2A30) : rgb(0x5A4A1A));
        if (taken) {
            c.line(22, 40, 38, 56, rgb(0x60D060), 5);
            c.line(38, 56, 68, 22, rgb(0x60D060), 5);
        } else {
            triangleArrow(c, w / 2 - 12, 12, 24, 30, true, GOLD);
        }
        caption(c, fs, e, {4, 58, w - 8, 30}, {.maxSize = 15});
    } else if (kind == "box") {
        chest(c, 10, 14, w - 20, h - 24, arg(fs.look, 1) == "open");
    } else if (kind == "outcome") {
        int k = argInt(fs.look, 1);
        slotFrame(c, 0, 0, w, h, rgb(0x2A2438));
        outcomePicture(c, k, 8, 6, w - 16, h - 12);
    } else if (kind == "coin") {
        drawCoin(c, 0, 0, w);
    } else if (kind == "curtain") {
        for (int x = 0; x < w; x += 40) {
            c.fillRect(x, 0, 20, h, rgb(0x7A1A22));
            c.fillRect(x + 20, 0, 20, h, rgb(0x5E121A));
            // This light strip covers the seam between the two stripes, from 2 pixels before it to
            // 2 after, so it has to be painted after both.
            c.fillRect(x + 18, 0, 4, h, rgb(0x8E2630));
        }
        // The fringe hangs at the edge where the two halves meet.
        c.fillRect(0, h - 26, w, 12, GOLD);
        for (int x = 4; x < w; x += 12) c.fillRect(x, h - 14, 6, 14, GOLD_DARK);
    } else if (kind == "curtaindeco") {
        c = plateWithText(fs, e, rgb(0x5E121A), 40);
    } else if (kind == "book") {
        // The spine lies where the layout parts the pictures and names of the left page from the
        // text of the right one (224 pixels in, the book being centred on a 640-unit screen).
        const int spine = 224;
        c.fillRoundRect(0, 0, w, h, 18, rgb(0x4A2A14));
        c.fillRoundRect(14, 12, spine - 14, h - 24, 8, rgb(0xE8DCC0));
        c.fillRoundRect(spine + 12, 12, w - spine - 26, h - 24, 8, rgb(0xE8DCC0));
        // Covers 222 to 237 and so overlaps both pages by 2 pixels: the left one ends at 224 and
        // the right one starts at 236. Painting it after the pages hides their inner rounded
        // edges.
        c.fillRect(spine - 2, 8, 16, h - 16, rgb(0x2A1808));
        c.fillRect(spine + 4, 8, 4, h - 16, rgb(0x5A3A1C));
    } else if (kind == "bookpicture") {
        c.fillRoundRect(0, 0, w, h, 8, rgb(0x8A6A40));
        c.fillRoundRect(4, 4, w - 8, h - 8, 6, rgb(0xF0E4C8));
        keyShape(c, 6, 2, 36, GOLD, GOLD_DARK);
        chest(c, 40, 10, 32, 26, false);
        caption(c, fs, e, {4, 40, w - 8, h - 44}, {.maxSize = 15, .fill = PAGE_INK, .outline = 0});
    } else if (kind == "pagename") {
        c = plateWithText(fs, e, rgb(0x4A2A14), 22);
    } else if (kind == "page") {
        caption(c, fs, e, {10, 2, w - 16, h - 4},
                {.maxSize = 22, .bold = false, .fill = PAGE_INK, .outline = 0, .align = text::Align::Left, .leading = 0.15});
    } else if (kind == "bookfooter") {
        c.fillRoundRect(0, 8, w, h - 16, 10, rgb(0x6A4020));
        c.fillRoundRect(164, 13, 44, 32, 6, rgb(0x2A1808));
        // The discs stop before the dark box at 164: they stand at 20, 46, 72, 98 and 124. The
        // second row takes up again at 226, after the box ends at 208.
        for (int x = 20; x < 150; x += 26) c.fillEllipse(x, h / 2 - 5, 10, 10, GOLD);
        for (int x = 226; x < w - 10; x += 26) c.fillEllipse(x, h / 2 - 5, 10, 10, GOLD);
    } else if (kind == "tile") {
        const std::string t = arg(fs.look, 1);
        // Matches the prefix, and the single character after it is the variant: "floor3" calls
        // stoneSlabs with 3. Only one digit is read.
        if (t.rfind("floor", 0) == 0) {
            stoneSlabs(c, t[5] - '0');
        } else if (t == "edge") {
            stoneSlabs(c, 0);
            shadowBand(c, arg(fs.look, 2)[0]);
        } else if (t == "wall") {
            wallTile(c, true);
        } else if (t == "wallbottom") {
            wallTile(c, false);
        } else if (t == "walllamp") {
            wallTile(c, true);
            lamp(c, w / 2, h / 2 + 6);
        } else if (t == "light") {
            stoneSlabs(c, 0);
            shadowBand(c, arg(fs.look, 2)[0]);
            // "left" sets the glow a fifth of the way across and any other word at nine tenths; on
            // a tile 90 wide that is 18 or 81. It is painted after the shadow so that it lights
            // the darkened edge.
            double cx = arg(fs.look, 2) == "left" ? w * 0.2 : w * 0.9;
            c.radialGlow(cx, h * 0.25, 40, argb(0x70, 0xFFC060));
        } else if (t == "block") {
            blockTile(c, arg(fs.look, 2));
        } else if (t == "blocklamp") {
            blockTile(c, arg(fs.look, 2));
            lamp(c, w / 2, h / 2 + 14);
        } else if (t == "corner") {
            stoneSlabs(c, 0);
            const std::string k = arg(fs.look, 2);
            // The two letters name the two edges to darken. Where the bands cross, the second lies
            // on the first and the corner turns darkest.
            shadowBand(c, k[0]);
            shadowBand(c, k[1]);
        } else if (t == "shadow") {
            stoneSlabs(c, 0);
            const std::string k = arg(fs.look, 2);
            if (k == "r" || k == "l") shadowBand(c, k[0], 20);
            else {
                // The ellipse is centred on a corner of the tile's top edge, so only a quarter of
                // it falls on the tile: the left corner for "br", the right one for any value
                // other than "r", "l" and "br".
                int cx = k == "br" ? 0 : w;
                c.fillEllipse(cx - 30, -30, 60, 60, argb(0x60, 0x000000));
            }
        }
    } else if (kind == "room") {
        roomPiece(c, argInt(fs.look, 1));
    } else if (kind == "highlight") {
        // The tint holds only the colour; argb adds a different opacity below, faint for the fill
        // and strong for the frame and corners.
        Color tint = arg(fs.look, 1) == "move" ? 0x40D060u : 0xE04040u;
        c.fillRect(4, 4, w - 8, h - 8, argb(0x50, tint));
        c.strokeRect(4, 4, w - 8, h - 8, argb(0xD0, tint), 3);
        // The two starts put the 16-pixel bars flush with the frame on both sides: on a tile 90
        // wide they cover 4 to 19 and 70 to 85.
        for (int k : {4, w - 20}) {
            c.fillRect(k, 4, 16, 5, argb(0xFF, tint));
            c.fillRect(k, h - 9, 16, 5, argb(0xFF, tint));
        }
    } else if (kind == "hud") {
        c.fillRect(0, 0, w, h, rgb(0x1E1B24));
        c.fillRect(0, h - 4, w, 4, ACCENT);
        // Each label beside or under the counter it names (the counters' places are the layout's).
        using text::Align;
        // A battle bar needs a caption of five parts and any other bar one of four; labels throws
        // on a different count.
        if (arg(fs.look, 1) == "battle")
            labels(c, fs, e, {{{30, 4, 42, 26}, 17}, {{96, 5, 42, 26}, 17, Align::Right}, {{188, 5, 18, 26}, 17},
                              {{258, 5, 45, 26}, 17, Align::Right}, {{342, 5, 39, 26}, 17, Align::Right}});
        else
            labels(c, fs, e, {{{6, 4, 90, 26}}, {{108, 38, 88, 26}, 18, Align::Right}, {{258, 33, 78, 26}},
                              {{380, 33, 80, 26}}});
    } else if (kind == "closex") {
        bevelBox(c, 0, 0, w, h, 14, buttonColor("grey"), ACCENT);
        // The middle is moved up 2 rows because the box's dark lip takes the bottom rows of the
        // face.
        const int cx = w / 2, cy = h / 2 - 2, r = std::min(w, h) / 4;
        // Both dark strokes come before both white ones. Drawn stroke by stroke, the second dark
        // line would cut through the first white one at the crossing.
        c.line(cx - r, cy - r, cx + r, cy + r, INK, 9);
        c.line(cx + r, cy - r, cx - r, cy + r, INK, 9);
        c.line(cx - r, cy - r, cx + r, cy + r, WHITE, 5);
        c.line(cx + r, cy - r, cx - r, cy + r, WHITE, 5);
    } else if (kind == "xsign") {
        font::drawText(c, 3, 6, "x", 2, rgb(0xFF8060), INK);
    } else if (kind == "mark") {
        c.strokeEllipse(2, 2, w - 4, h - 4, rgb(0xE03030), 3);
        c.fillRect(w / 2 - 1, 0, 3, h, rgb(0xE03030));
        c.fillRect(0, h / 2 - 1, w, 3, rgb(0xE03030));
    } else if (kind == "phase") {
        c = plateWithText(fs, e, arg(fs.look, 1) == "hero" ? rgb(0x2A4A8A) : rgb(0x8A2A2A), 18);
    } else if (kind == "banner") {
        c = plateWithText(fs, e, arg(fs.look, 1) == "hero" ? rgb(0x2A4A8A) : rgb(0x8A2A2A), 48);
    } else if (kind == "key") {
        bool on = arg(fs.look, 1) == "on";
        // A key not yet "on" is grey and gets a half-clear dark disc behind it, which has to be
        // laid before the key.
        if (!on) c.fillEllipse(2, 2, w - 4, h - 4, argb(0x80, 0x000000));
        keyShape(c, 3, 4, w - 6, on ? GOLD : rgb(0x707078), on ? GOLD_DARK : rgb(0x303038));
    } else if (kind == "bottombar") {
        c.fillRect(0, 0, w, h, rgb(0x1E1B24));
        c.fillRect(0, 0, w, 4, rgb(0x8A7A66));
    } else if (kind == "skillface") {
        int k = argInt(fs.look, 1);
        // One number picks both colour and symbol, and it must stay within the table. Entry 0 is a
        // filler, so that skills can count from 1 as in skillSymbol.
        static constexpr Color SKILL[7] = {0, rgb(0x8A2020), rgb(0x3A3AA8), rgb(0x2A7A3A),
                                           rgb(0x8A6A20), rgb(0x2A7A7A), rgb(0x7A2A7A)};
        bevelBox(c, 0, 0, w, h, 18, SKILL[k], ACCENT);
        skillSymbol(c, k, 20, 6, 60);
        caption(c, fs, e, {6, h - 32, w - 12, 26}, {.maxSize = 19});
    } else if (kind == "iconbutton") {
        const std::string sym = arg(fs.look, 1);
        bevelBox(c, 0, 0, w, h, 16, rgb(0x4A5A7A), ACCENT);
        // An unknown symbol gives a button with words alone. The pictures end above h - 31 only if
        // the frame is tall enough, as their rows are fixed.
        if (sym == "bag") {
            c.fillRoundRect(w / 2 - 24, 26, 48, 40, 12, rgb(0x8A5A2B));
            c.strokeEllipse(w / 2 - 12, 12, 24, 24, rgb(0x6A3A1A), 4);
        } else if (sym == "info") {
            drawHeroPortrait(c, w / 2 - 28, 8, 56, 1);
        } else if (sym == "sword") {
            drawSword(c, w / 2 - 14, 8, 28, 58, rgb(0xD0D8E0));
        }
        caption(c, fs, e, {4, h - 31, w - 8, 27}, {.maxSize = 18});
    } else if (kind == "panel") {
        c.fillRoundRect(0, 0, w, h, 20, ACCENT);
        // The height is cut by 3 and not by 6, so the fill runs down to the last row and the
        // border shows on top and sides only.
        c.fillRoundRect(3, 3, w - 6, h - 3, 18, rgb(0x2A2430));
        // Labels and icons in the room the panel's counters, slots and buttons leave; the icons
        // stand left of the food and gold counters and of the upgrades' prices.
        using text::Align;
        if (arg(fs.look, 1) == "heroinfo") {
            // The heroinfo panel needs five caption parts in this order: the large heading, then
            // left and right labels row by row.
            labels(c, fs, e, {{{18, 12, 300, 50}, 34, Align::Left}, {{14, 219, 82, 26}, 20, Align::Right},
                              {{318, 219, 64, 26}, 20, Align::Right}, {{14, 260, 82, 26}, 20, Align::Right},
                              {{318, 260, 64, 26}, 20, Align::Right}});
            bread(c, 334, 27, 32, 24);
            drawCoin(c, 448, 26, 27);
            // One coin for each of four columns 150 pixels apart, set 28 pixels left of the
            // column's x.
            for (int x : {72, 222, 372, 522}) drawCoin(c, x - 28, 413, 25);
        } else {
            // Other panels need exactly two parts, one line above the other.
            labels(c, fs, e, {{{18, 236, 300, 36}, 26, Align::Left}, {{18, 276, 300, 36}, 26, Align::Left}});
            bread(c, 334, 261, 32, 24);
            drawCoin(c, 451, 260, 27);
        }
    } else if (kind == "slotportrait") {
        slotFrame(c, 0, 0, w, h, rgb(0x3E3226));
        drawHeroPortrait(c, 12, 8, 91, argInt(fs.look, 1));
    } else if (kind == "selection") {
        c.strokeRect(0, 0, w, h, GOLD, 5);
        c.strokeRect(5, 5, w - 10, h - 10, GOLD_DARK, 1);
    } else if (kind == "pip") {
        c.fillRect(0, 0, w, h, rgb(0x1A3A1A));
        c.fillRect(1, 1, w - 2, h - 2, rgb(0x50E060));
    } else if (kind == "rewardbusy") {
        slotFrame(c, 0, 0, w, h, rgb(0x24201C));
        // Two triangles meeting at the point 58, 40 make an hourglass. The coordinates are fixed
        // and centre on a frame 116 pixels wide.
        c.fillPolygon({{38.0, 14.0}, {78.0, 14.0}, {58.0, 40.0}}, rgb(0xC8B070));
        c.fillPolygon({{38.0, 66.0}, {78.0, 66.0}, {58.0, 40.0}}, rgb(0xC8B070));
        caption(c, fs, e, {8, 70, w - 16, 32}, {.maxSize = 17});
    } else if (kind == "item") {
        slotFrame(c, 0, 0, w, h, rgb(0x3E3226));
        // Offsets and width are those of the inner field that slotFrame has just painted.
        itemPicture(c, argInt(fs.look, 1), 8, 6, w - 16);
    } else if (kind == "fog") {
        c.fillRect(0, 0, w, h, rgb(0x0E0C12));
        // The specks look scattered but come from k alone, so the tile is the same on each run. On
        // a 90 by 90 tile, k = 3 gives 111 % 86 = 25 and 170 % 86 = 84. Taking the remainder by w
        // - 4 and h - 4 keeps the 3-pixel specks inside.
        for (int k = 0; k < 12; ++k) c.fillRect((k * 37) % (w - 4), (k * 53 + 11) % (h - 4), 3, 3, rgb(0x24202C));
    } else if (kind == "thing") {
        thingPicture(c, argInt(fs.look, 1));
    } else if (kind == "foodicon") {
        bread(c, 1, 6, w - 2, h - 12);
    } else if (kind == "orb") {
        c.radialGlow(w / 2.0, h / 2.0, w / 2.0, argb(0xFF, 0xC080FF));
        c.fillEllipse(w / 4, h / 4, w / 2, h / 2, rgb(0xF0E0FF));
    } else if (kind == "arrow") {
        c.fillRect(w / 2 - 1, 10, 3, h - 18, rgb(0x8A5A2A));
        // The head reaches down to row 12 and the shaft starts at row 10, so the head painted
        // later covers the joint.
        c.fillPolygon({{w / 2.0, 0.0}, {w / 2.0 + 6, 12.0}, {w / 2.0 - 6, 12.0}}, rgb(0xD0D8E0));
        c.fillPolygon({{w / 2.0, h - 12.0}, {w / 2.0 + 6, h - 2.0}, {w / 2.0 - 6, h - 2.0}}, rgb(0xE04040));
    } else {
        // A misspelt kind in the frame list ends here with the look and the frame's name. Unknown
        // arguments within a known kind mostly don't: they take that branch's default.
        throw std::runtime_error("no painter for look '" + fs.look + "' of " + fs.name);
    }
    return c;
}

}  // namespace assetgen
