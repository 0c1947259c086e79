#pragma once
// Paints the native display list over a frame, as a window shows it: the filled rectangles of its
// shapes and its text fields (background, then text in the faces of the text engine in use, the
// ones the field was laid out with, at the very size it shows at, each line where the field laid it
// out). The notices' box and the framework's fatal-error box are drawn this way.
//
// Objects are painted in display-list order, parents before children; invisible objects and
// everything below them are skipped. Positions and scales add up along the parent chain. Text is
// cut to its field's box.

#include <cstdint>

#include "platform/native/NativeDisplay.h"

namespace platform {

class OverlayPainter {
public:
    // Whether painting the stage would change any pixel.
    static bool hasContent(const NativeStage& stage);

    // pixels: width × height opaque 0xFFRRGGBB pixels, row 0 at the top; they stay opaque.
    void paint(const NativeStage& stage, uint32_t* pixels, int width, int height);

    // Whether the text engine has a face for text (without one, text fields show only their
    // background).
    static bool hasFont();
};

}  // namespace platform
