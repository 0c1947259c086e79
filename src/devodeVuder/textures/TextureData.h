#pragma once
#include <optional>
#include <string>

#include "platform/core/Object.h"
#include "platform/geom/Rectangle.h"

namespace devodeVuder {

// One entry of a skeleton texture atlas.
class TextureData : public platform::Object {
public:
    TextureData(const platform::Rectangle& region, std::optional<platform::Rectangle> frame, bool rotated)
        : region(region), frame(frame), rotated(rotated) {}
    std::string qualifiedClassName() const override { return "devodeVuder.textures::TextureData"; }

    // The entry's rectangle in the atlas image.
    platform::Rectangle region;
    // The untrimmed frame of a trimmed image; none when the image is not trimmed.
    std::optional<platform::Rectangle> frame;
    bool rotated;
};

}  // namespace devodeVuder
