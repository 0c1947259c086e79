#pragma once
// Texture atlases: frames packed into one power-of-two sheet, written as a PNG and the atlas XML
// the display framework reads (direct SubTexture children of the root, sizes in pixels).

#include <string>
#include <vector>

#include "Canvas.h"

namespace assetgen {

struct AtlasFrame {
    std::string name;
    Canvas image;
    int x = 0, y = 0;  // place in the sheet, set by pack
};

struct PackedAtlas {
    Canvas sheet;
    std::vector<AtlasFrame> frames;  // in the order they were given
};

// Packs the frames with a gap of `gap` pixels into the smallest power-of-two sheet (by area, then
// the squarer, then the wider one) of at most maxSide on each side. Throws when they do not fit.
PackedAtlas pack(std::vector<AtlasFrame> frames, int maxSide = 2048, int gap = 2);

// The atlas XML of a packed sheet whose image file is imagePath.
std::string atlasXml(const PackedAtlas& atlas, const std::string& imagePath);

}  // namespace assetgen
