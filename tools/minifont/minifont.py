#!/usr/bin/env python3
"""Builds the built-in bitmap font "mini" from glyphs.txt.

Packs the glyphs into a 128 x 64 sheet (glyphs pinned with "at" first, the others largest first,
each one pixel clear of its neighbours), and writes the framework's data file: the sheet as a zlib
stream of A, R, G, B pixels stored in big-endian 32-bit words, and the font XML.

    tools/minifont/minifont.py                    # rewrites src/lumen/text/MiniBitmapFontData.cpp
    tools/minifont/minifont.py --preview out.png  # also writes the sheet, enlarged, for a look

Only the Python standard library is needed.
"""

import argparse
import os
import struct
import sys
import zlib

WIDTH, HEIGHT = 128, 64
GAP = 1
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
OUTPUT = os.path.join(ROOT, "src", "lumen", "text", "MiniBitmapFontData.cpp")
CODES = list(range(32, 127)) + list(range(161, 256)) + [8364]


class Shape:
    def __init__(self, rows, xoffset=0, yoffset=0, advance=None, at=None):
        widths = {len(r) for r in rows}
        if len(widths) > 1:
            raise ValueError("rows of different lengths: %r" % rows)
        self.rows = rows
        self.width = widths.pop() if rows else 0
        self.height = len(rows)
        self.xoffset = xoffset
        self.yoffset = yoffset
        self.advance = advance if advance is not None else xoffset + self.width + 1
        self.at = at


def parse(path):
    glyphs, parts, marks, composes = {}, {}, {}, []
    lines = open(path, encoding="utf-8").read().split("\n")
    i = 0
    while i < len(lines):
        line = lines[i].strip()
        i += 1
        # Rows follow their directive, so a "#" line out here is a comment.
        if not line or line.startswith("#"):
            continue
        words = line.split()
        kind = words[0]
        if kind == "compose":
            below = words[-1] == "below"
            composes.append((int(words[1]), words[3], words[4], below))
            continue
        rows = []
        while i < len(lines) and lines[i].strip() and set(lines[i].strip()) <= set("#."):
            rows.append(lines[i].strip())
            i += 1
        keys = dict(w.split("=", 1) for w in words[1:] if "=" in w)
        at = tuple(int(v) for v in keys["at"].split(",")) if "at" in keys else None
        shape = Shape(rows, int(keys.get("x", 0)), int(keys.get("y", 0)),
                      int(keys["a"]) if "a" in keys else None, at)
        if kind in ("glyph", "empty"):
            code = int(words[1])
            if code in glyphs:
                raise ValueError("glyph %d defined twice" % code)
            glyphs[code] = shape
        elif kind == "part":
            parts[words[1]] = shape
        elif kind == "mark":
            marks.setdefault(words[1], []).append(rows)
        else:
            raise ValueError("unknown line: " + line)
    for code, base, mark, below in composes:
        glyphs[code] = compose(parts[base] if base in parts else glyphs[int(base)], marks[mark], below)
    return glyphs


def pick_variant(variants, width):
    """The widest mark that fits the letter, preferring one whose width has the letter's parity."""
    fitting = [v for v in variants if len(v[0]) <= width]
    if not fitting:
        return min(variants, key=lambda v: len(v[0]))
    same = [v for v in fitting if (width - len(v[0])) % 2 == 0]
    return max(same or fitting, key=lambda v: len(v[0]))


def compose(base, variants, below):
    mark = pick_variant(variants, base.width)
    mark_width = len(mark[0])
    width = max(base.width, mark_width)
    base_col = (width - base.width) // 2
    mark_col = (width - mark_width + 1) // 2

    def place(rows, col, row_width):
        return ["." * col + r + "." * (width - col - row_width) for r in rows]

    base_rows = place(base.rows, base_col, base.width)
    mark_rows = place(mark, mark_col, mark_width)
    xoffset = base.xoffset - base_col
    if below:
        return Shape(base_rows + mark_rows, xoffset, base.yoffset, max(base.advance, xoffset + width + 1))
    return Shape(mark_rows + base_rows, xoffset, base.yoffset - len(mark),
                 max(base.advance, xoffset + width + 1))


def pack(glyphs):
    # One bit per pixel and row: taken pixels, grown by the gap, so a glyph may go wherever its own
    # pixels meet no bit.
    blocked = [0] * HEIGHT
    places = {}

    def block(x, y, w, h):
        if w == 0 or h == 0:
            return
        mask = ((1 << (w + 2 * GAP)) - 1) << max(0, x - GAP) >> (GAP if x - GAP < 0 else 0)
        for row in range(max(0, y - GAP), min(HEIGHT, y + h + GAP)):
            blocked[row] |= mask

    def free(x, y, w, h):
        mask = ((1 << w) - 1) << x
        return all(not blocked[row] & mask for row in range(y, y + h))

    pinned = [c for c in glyphs if glyphs[c].at]
    for code in pinned:
        g = glyphs[code]
        x, y = g.at
        if not free(x, y, g.width, g.height):
            raise ValueError("pinned glyph %d overlaps another" % code)
        places[code] = (x, y)
        block(x, y, g.width, g.height)
    rest = sorted((c for c in glyphs if not glyphs[c].at),
                  key=lambda c: (-glyphs[c].height, -glyphs[c].width, c))
    for code in rest:
        g = glyphs[code]
        spot = next(((x, y) for y in range(HEIGHT - g.height + 1) for x in range(WIDTH - g.width + 1)
                     if free(x, y, g.width, g.height)), None)
        if spot is None:
            raise ValueError("no room left for glyph %d" % code)
        places[code] = spot
        block(spot[0], spot[1], g.width, g.height)
    return places


def sheet(glyphs, places):
    pixels = [[0] * WIDTH for _ in range(HEIGHT)]
    for code, g in glyphs.items():
        x0, y0 = places[code]
        for dy, row in enumerate(g.rows):
            for dx, c in enumerate(row):
                if c == "#":
                    pixels[y0 + dy][x0 + dx] = 0xFFFFFFFF
    return pixels


def font_xml(glyphs, places):
    lines = ['<font>',
             '  <info face="mini" size="8" bold="0" italic="0" smooth="0"/>',
             '  <common lineHeight="8" base="7" scaleW="%d" scaleH="%d" pages="1" packed="0"/>' % (WIDTH, HEIGHT),
             '  <chars count="%d">' % len(CODES)]
    for code in CODES:
        g = glyphs[code]
        x, y = places[code]
        lines.append('    <char id="%d" x="%d" y="%d" width="%d" height="%d" xoffset="%d" yoffset="%d" '
                     'xadvance="%d"/>' % (code, x, y, g.width, g.height, g.xoffset, g.yoffset, g.advance))
    lines += ['  </chars>', '</font>']
    return "\n".join(lines) + "\n"


def write_png(path, pixels, scale):
    rows = b""
    for row in pixels:
        line = b"".join(bytes([(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF, (p >> 24) & 0xFF]) if p
                        else b"\x20\x20\x40\xFF" for p in row for _ in range(scale))
        rows += (b"\x00" + line) * scale

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", WIDTH * scale, HEIGHT * scale, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9))
                + chunk(b"IEND", b""))


def source(words, xml):
    out = ["// Generated by tools/minifont/minifont.py from tools/minifont/glyphs.txt: edit those and run",
           "// the tool again instead of changing this file.",
           "",
           '#include "lumen/text/MiniBitmapFont.h"',
           "",
           "namespace lumen {",
           "",
           "namespace {",
           "",
           "constexpr uint32_t kBitmapData[] = {"]
    for i in range(0, len(words), 6):
        out.append("    " + " ".join("0x%08X," % w for w in words[i:i + 6]))
    out += ["};", "", 'constexpr char kXmlData[] = R"xml(' + xml + ')xml";', "", "}  // namespace", "",
            "const std::span<const uint32_t> MiniBitmapFont::BITMAP_DATA(kBitmapData);",
            "const std::string_view MiniBitmapFont::XML_DATA(kXmlData, sizeof kXmlData - 1);", "",
            "}  // namespace lumen", ""]
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--glyphs", default=os.path.join(HERE, "glyphs.txt"))
    parser.add_argument("--output", default=OUTPUT)
    parser.add_argument("--preview", help="also write the sheet as a PNG, enlarged 6 times")
    args = parser.parse_args()

    glyphs = parse(args.glyphs)
    missing = [c for c in CODES if c not in glyphs]
    extra = [c for c in glyphs if c not in CODES]
    if missing or extra:
        sys.exit("glyph set mismatch: missing %s, extra %s" % (missing, extra))
    places = pack(glyphs)
    pixels = sheet(glyphs, places)

    argb = b"".join(struct.pack(">I", p) for row in pixels for p in row)
    stream = zlib.compress(argb, 9)
    stream += b"\x00" * (-len(stream) % 4)
    words = struct.unpack(">%dI" % (len(stream) // 4), stream)
    with open(args.output, "w", encoding="utf-8") as f:
        f.write(source(words, font_xml(glyphs, places)))
    if args.preview:
        write_png(args.preview, pixels, 6)
    print("%d glyphs, %d words of data -> %s" % (len(CODES), len(words), os.path.relpath(args.output, ROOT)))


if __name__ == "__main__":
    main()
