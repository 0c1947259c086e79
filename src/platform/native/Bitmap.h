#pragma once
// A native display object that shows a bitmap; image loads deliver their pictures as one.

#include "platform/image/BitmapData.h"
#include "platform/native/NativeDisplay.h"

namespace platform {

class Bitmap : public NativeDisplayObject {
public:
    explicit Bitmap(Ref<BitmapData> bitmapData = nullptr) : mBitmapData(std::move(bitmapData)) {}
    std::string qualifiedClassName() const override { return "native.display::Bitmap"; }

    const Ref<BitmapData>& bitmapData() const noexcept { return mBitmapData; }
    void setBitmapData(Ref<BitmapData> value) { mBitmapData = std::move(value); }

private:
    Ref<BitmapData> mBitmapData;
};

}  // namespace platform
