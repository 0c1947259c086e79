#pragma once
#include <string>
#include <string_view>

#include "platform/geom/Rectangle.h"

namespace devodeVuder {

// What a skeleton factory asks of any texture atlas.
class ITextureAtlas {
public:
    virtual ~ITextureAtlas() = default;
    // Empty when the atlas data had none.
    virtual std::string name() const = 0;
    virtual void dispose() = 0;
    // Null when the atlas has no region of that name.
    virtual const platform::Rectangle* getRegion(std::string_view name) const = 0;
};

}  // namespace devodeVuder
