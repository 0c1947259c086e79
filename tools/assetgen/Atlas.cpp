/*
 * Fits frame images onto one sheet and describes the result as XML. pack turns the frames into
 * padded sizes and offers tryPack one candidate sheet after another; tryPack works on sizes alone
 * and touches no pixels. Once a sheet holds them all, pack stores the positions in the frames and
 * copies the images in. atlasXml reads those positions back, so it needs frames that have been
 * through pack.
 */
#include "Atlas.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace assetgen {

namespace {

struct Rect {
    int x, y, w, h;
    // Shared edges count as inside, so equal rectangles contain each other; the pruning in tryPack
    // has to break that tie.
    bool contains(const Rect& o) const { return o.x >= x && o.y >= y && o.x + o.w <= x + w && o.y + o.h <= y + h; }
    bool overlaps(const Rect& o) const { return o.x < x + w && x < o.x + o.w && o.y < y + h && y < o.y + o.h; }
};

// MaxRects with best-short-side fit, choosing at every step the (rectangle, place) pair that fits
// tightest; ties go to the larger rectangle, then the earlier one, so the result is repeatable.
std::optional<std::vector<std::pair<int, int>>> tryPack(const std::vector<std::pair<int, int>>& sizes, int sheetW,
                                                        int sheetH) {
    // Free rectangles may overlap one another, but none overlaps a placed frame.
    std::vector<Rect> freeRects = {{0, 0, sheetW, sheetH}};
    std::vector<std::pair<int, int>> places(sizes.size());
    std::vector<bool> done(sizes.size(), false);
    for (size_t placed = 0; placed < sizes.size(); ++placed) {
        long bestShort = -1, bestLong = 0;
        size_t bestRect = 0, bestFree = 0;
        for (size_t i = 0; i < sizes.size(); ++i) {
            if (done[i]) continue;
            auto [w, h] = sizes[i];
            for (size_t f = 0; f < freeRects.size(); ++f) {
                const Rect& fr = freeRects[f];
                if (w > fr.w || h > fr.h) continue;
                // Slack on the two axes: an 18 x 10 size in a 64 x 32 space leaves 46 and 22, so
                // short is 22 and long 46.
                long shortSide = std::min(fr.w - w, fr.h - h), longSide = std::max(fr.w - w, fr.h - h);
                bool better = bestShort < 0 || shortSide < bestShort ||
                              (shortSide == bestShort && longSide < bestLong) ||
                              (shortSide == bestShort && longSide == bestLong &&
                               long(w) * h > long(sizes[bestRect].first) * sizes[bestRect].second);
                if (better) bestShort = shortSide, bestLong = longSide, bestRect = i, bestFree = f;
            }
        }
        // Nothing left fits any space. Earlier choices are not undone; the whole sheet is given
        // up.
        if (bestShort < 0) return std::nullopt;
        Rect used{freeRects[bestFree].x, freeRects[bestFree].y, sizes[bestRect].first, sizes[bestRect].second};
        places[bestRect] = {used.x, used.y};
        done[bestRect] = true;
        std::vector<Rect> next;
        // Cut the used area out of each free rectangle it touches, leaving up to four strips of
        // full height or width. An 18 x 10 frame in the corner of 64 x 32 leaves 46 x 32 to its
        // right and 64 x 22 below.
        for (const Rect& fr : freeRects) {
            if (!fr.overlaps(used)) {
                next.push_back(fr);
                continue;
            }
            if (used.x > fr.x) next.push_back({fr.x, fr.y, used.x - fr.x, fr.h});
            if (used.x + used.w < fr.x + fr.w) next.push_back({used.x + used.w, fr.y, fr.x + fr.w - used.x - used.w, fr.h});
            if (used.y > fr.y) next.push_back({fr.x, fr.y, fr.w, used.y - fr.y});
            if (used.y + used.h < fr.y + fr.h) next.push_back({fr.x, used.y + used.h, fr.w, fr.y + fr.h - used.y - used.h});
        }
        freeRects.clear();
        // Drop strips that lie inside another. Of equal strips the first stays; without the index
        // test both would go and their space would be lost.
        for (size_t i = 0; i < next.size(); ++i) {
            bool redundant = false;
            for (size_t j = 0; j < next.size() && !redundant; ++j)
                if (i != j && next[j].contains(next[i]) && (!next[i].contains(next[j]) || j < i)) redundant = true;
            if (!redundant) freeRects.push_back(next[i]);
        }
    }
    return places;
}

}  // namespace

PackedAtlas pack(std::vector<AtlasFrame> frames, int maxSide, int gap) {
    std::vector<std::pair<int, int>> sizes;
    // The gap is added on the right and below only, so with a gap of 2 a 30-pixel frame takes 32,
    // even at the sheet's edge.
    for (const auto& f : frames) sizes.emplace_back(f.image.width() + gap, f.image.height() + gap);

    std::vector<std::pair<int, int>> candidates;
    // Sides start at 16, so a smaller maxSide gives no candidates and ends in the throw.
    for (int w = 16; w <= maxSide; w *= 2)
        for (int h = 16; h <= maxSide; h *= 2) candidates.emplace_back(w, h);
    std::stable_sort(candidates.begin(), candidates.end(), [](auto a, auto b) {
        long areaA = long(a.first) * a.second, areaB = long(b.first) * b.second;
        if (areaA != areaB) return areaA < areaB;
        // Of two sheets of one area the squarer one, then the wider one.
        if (std::max(a.first, a.second) != std::max(b.first, b.second))
            return std::max(a.first, a.second) < std::max(b.first, b.second);
        return a.first > b.first;
    });
    for (auto [w, h] : candidates) {
        auto places = tryPack(sizes, w, h);
        if (!places) continue;
        PackedAtlas out;
        out.sheet = Canvas(w, h);
        for (size_t i = 0; i < frames.size(); ++i) {
            frames[i].x = (*places)[i].first;
            frames[i].y = (*places)[i].second;
            out.sheet.copyFrom(frames[i].image, frames[i].x, frames[i].y);
        }
        out.frames = std::move(frames);
        return out;
    }
    throw std::runtime_error("the frames do not fit one sheet of " + std::to_string(maxSide) + " pixels");
}

std::string atlasXml(const PackedAtlas& atlas, const std::string& imagePath) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TextureAtlas imagePath=\"" + imagePath + "\">\n";
    for (const auto& f : atlas.frames) {
        // Width and height are those of the image itself, without the gap.
        xml += "  <SubTexture name=\"" + f.name + "\" x=\"" + std::to_string(f.x) + "\" y=\"" + std::to_string(f.y) +
               "\" width=\"" + std::to_string(f.image.width()) + "\" height=\"" + std::to_string(f.image.height()) +
               "\"/>\n";
    }
    xml += "</TextureAtlas>\n";
    return xml;
}

}  // namespace assetgen
