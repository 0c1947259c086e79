#pragma once
// PNG files of a canvas, as small as flat placeholder art allows: an indexed image with a
// transparency table when the canvas has at most 256 colours, RGBA otherwise. Same canvas, same
// bytes.

#include <cstdint>
#include <vector>

#include "Canvas.h"

namespace assetgen {

std::vector<uint8_t> encodePng(const Canvas& canvas);

}  // namespace assetgen
