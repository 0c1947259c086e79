#pragma once
// A sprite sheet of a given size that needs no GPU: the atlas and font readers only measure it and
// cut sub-textures from it.

#include "lumen/textures/Texture.h"

namespace fuzzing {

class SheetStub : public lumen::Texture {
public:
    SheetStub(double width, double height, double scale) : mWidth(width), mHeight(height), mScale(scale) {}
    double width() const override { return mWidth; }
    double height() const override { return mHeight; }
    double scale() const override { return mScale; }
    bool premultipliedAlpha() const override { return true; }

private:
    double mWidth, mHeight, mScale;
};

}  // namespace fuzzing
