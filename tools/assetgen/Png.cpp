/*
 * Turns a canvas into the bytes of a PNG file. encodePng first counts the distinct colours, which
 * decides between an indexed and an RGBA image, then appends the signature and the chunks in the
 * order the format demands: header, palette and transparency if indexed, pixel data, end. The
 * pixel rows are compressed as a single zlib stream, and RGBA rows are filtered beforehand to make
 * them compress better.
 */
#include "Png.h"

#include <zlib.h>

#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>

namespace assetgen {

namespace {

// PNG integers are big-endian, so the top byte goes out first.
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    put32(out, static_cast<uint32_t>(data.size()));
    // The length field counts the data alone, while the checksum covers type and data; hence the
    // start is taken after the length is written.
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
    put32(out, static_cast<uint32_t>(crc));
}

std::vector<uint8_t> deflate(const std::vector<uint8_t>& raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> out(size);
    if (compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK)
        throw std::runtime_error("zlib failed");
    // compress2 replaced the worst-case bound in size with the real length; without this cut,
    // spare zero bytes would follow the stream.
    out.resize(size);
    return out;
}

int paeth(int a, int b, int c) {
    // A decoder repeats this choice, so the tie order a, b, c must stay. With a=10, b=20, c=15, p
    // is 15 and the distances are 5, 5, 0, which picks c.
    int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// Filters each RGBA row with the filter whose output has the smallest sum of magnitudes.
std::vector<uint8_t> filterRgba(const std::vector<uint8_t>& rows, size_t stride, size_t height) {
    std::vector<uint8_t> out;
    std::vector<uint8_t> zero(stride, 0), best, candidate(stride);
    for (size_t y = 0; y < height; ++y) {
        const uint8_t* cur = rows.data() + y * stride;
        const uint8_t* up = y ? rows.data() + (y - 1) * stride : zero.data();
        long bestScore = -1;
        int bestType = 0;
        for (int type = 0; type < 5; ++type) {
            long score = 0;
            for (size_t i = 0; i < stride; ++i) {
                // Neighbours of the same channel: left, above and above left, four bytes being one
                // pixel. Those outside the image count as 0.
                int a = i >= 4 ? cur[i - 4] : 0, b = up[i], c = i >= 4 ? up[i - 4] : 0;
                int pred = type == 0 ? 0 : type == 1 ? a : type == 2 ? b : type == 3 ? (a + b) / 2 : paeth(a, b, c);
                candidate[i] = static_cast<uint8_t>(cur[i] - pred);
                // The difference is weighed as a signed byte, so 255 counts as 1, not 255.
                score += static_cast<int8_t>(candidate[i]) < 0 ? -static_cast<int8_t>(candidate[i]) : candidate[i];
            }
            // The strict comparison leaves ties with the lower filter type.
            if (bestScore < 0 || score < bestScore) bestScore = score, bestType = type, best = candidate;
        }
        out.push_back(static_cast<uint8_t>(bestType));
        out.insert(out.end(), best.begin(), best.end());
    }
    return out;
}

}  // namespace

std::vector<uint8_t> encodePng(const Canvas& canvas) {
    const uint32_t w = static_cast<uint32_t>(canvas.width()), h = static_cast<uint32_t>(canvas.height());
    // Fully transparent pixels all become one colour, so they share a palette entry.
    auto norm = [](Color c) { return (c >> 24) == 0 ? Color(0) : c; };

    std::map<Color, uint8_t> index;
    std::vector<Color> palette;
    bool indexed = true;
    for (Color c : canvas.pixels()) {
        c = norm(c);
        if (index.count(c)) continue;
        // Tested before adding, so 256 colours still fit a byte index and the 257th switches to
        // RGBA.
        if (palette.size() == 256) {
            indexed = false;
            break;
        }
        index.emplace(c, static_cast<uint8_t>(palette.size()));
        palette.push_back(c);
    }

    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    put32(ihdr, w);
    put32(ihdr, h);
    ihdr.push_back(8);                  // bit depth
    ihdr.push_back(indexed ? 3 : 6);    // palette or RGBA
    ihdr.insert(ihdr.end(), {0, 0, 0});  // deflate, adaptive filters, no interlace
    chunk(out, "IHDR", ihdr);

    std::vector<uint8_t> raw;
    if (indexed) {
        std::vector<uint8_t> plte, trns;
        for (Color c : palette) {
            // PLTE holds no alpha; that goes to tRNS, where entries left off the end count as
            // opaque. Alphas 0, 255, 255 shrink to a single 0.
            plte.insert(plte.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
            trns.push_back(uint8_t(c >> 24));
        }
        while (!trns.empty() && trns.back() == 255) trns.pop_back();
        chunk(out, "PLTE", plte);
        if (!trns.empty()) chunk(out, "tRNS", trns);
        raw.reserve(size_t(h) * (w + 1));
        for (uint32_t y = 0; y < h; ++y) {
            raw.push_back(0);
            // The lookup needs the same norm as the count above, or a transparent pixel with
            // leftover colour would not be found and at() would throw.
            for (uint32_t x = 0; x < w; ++x) raw.push_back(index.at(norm(canvas.at(int(x), int(y)))));
        }
    } else {
        std::vector<uint8_t> rows;
        rows.reserve(size_t(h) * w * 4);
        for (uint32_t y = 0; y < h; ++y) {
            for (uint32_t x = 0; x < w; ++x) {
                Color c = norm(canvas.at(int(x), int(y)));
                rows.insert(rows.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(c >> 24)});
            }
        }
        raw = filterRgba(rows, size_t(w) * 4, h);
    }
    chunk(out, "IDAT", deflate(raw));
    chunk(out, "IEND", {});
    return out;
}

}  // namespace assetgen
