#pragma once
// A bitmap of straight (not premultiplied) 32-bit ARGB pixels, row 0 at the top, as the original
// runtime's BitmapData. A bitmap without transparency keeps every alpha at 0xFF.
//
// Decoding PNG and JPEG files and writing PNG files is in ImageCodec.h.

#include <cstdint>
#include <vector>

#include "platform/data/ByteArray.h"
#include "platform/geom/Geom.h"
#include "platform/core/Object.h"
#include "platform/image/PixelBuffer.h"

namespace platform {

class BitmapData : public Object {
public:
    // The largest side and the largest pixel count a bitmap may have; anything larger is refused
    // instead of allocating gigabytes. The count takes a square of the largest texture side (4096),
    // so every picture a device can show fits one bitmap.
    static constexpr int MAX_SIDE = 8191;
    static constexpr int64_t MAX_PIXELS = int64_t(4096) * 4096;

    // ArgumentError "Invalid BitmapData" unless 1 <= width, height <= MAX_SIDE and the pixel
    // count stays within MAX_PIXELS.
    BitmapData(int width, int height, bool transparent = true, uint32_t fillColor = 0xFFFFFFFF);
    // Takes over pixels, width × height straight ARGB words row by row (decoders fill a buffer of
    // their own, in place); opaque bitmaps' pixels must be opaque. ArgumentError as above, or when
    // the count differs.
    BitmapData(int width, int height, bool transparent, PixelBuffer&& pixels);
    std::string qualifiedClassName() const override { return "native.display::BitmapData"; }

    // Every access after dispose() throws ArgumentError "Invalid BitmapData".
    int width() const;
    int height() const;
    bool transparent() const;
    Rectangle rect() const;

    // Pixels outside the bitmap read as 0 and ignore writes.
    uint32_t getPixel32(int x, int y) const;
    uint32_t getPixel(int x, int y) const { return getPixel32(x, y) & 0xFFFFFF; }
    void setPixel32(int x, int y, uint32_t argb);
    void setPixel(int x, int y, uint32_t rgb);

    // Fills the rectangle (cut to the bitmap) with one colour, replacing what was there.
    void fillRect(const Rectangle& rect, uint32_t argb);
    // Copies the source rectangle to destPoint unchanged (no blending); whatever falls outside
    // either bitmap is cut off. The source may be this bitmap.
    void copyPixels(const BitmapData& source, const Rectangle& sourceRect, const Point& destPoint);
    // Draws source through matrix with normal alpha blending. With smoothing, an axis-aligned
    // reduction averages the source pixels each target pixel covers (mip levels are made this
    // way); otherwise the source is sampled bilinearly, or at the nearest pixel without smoothing.
    void draw(const BitmapData& source, const Matrix* matrix = nullptr, bool smoothing = false);
    // Reads width × height pixels of 4 bytes each (A, R, G, B) from bytes at its position into the
    // rectangle (cut to the bitmap), row by row. EOFError when the bytes run out first; the pixels
    // read until then stay written.
    void setPixels(const Rectangle& rect, ByteArray& bytes);

    // The mip levels under this bitmap, level 1 first, down to 1 × 1: each made from the level
    // above by a 2 × 2 box filter weighted by alpha, so that transparent pixels lend no colour (a
    // side of 1 stays 1). Kept until the pixels change or releaseMipLevels. Whoever made the bitmap
    // on another thread may make them there too, before handing the bitmap over.
    const std::vector<Ref<BitmapData>>& mipLevels() const;
    void releaseMipLevels() const { mMipLevels.clear(); }

    // The pixels premultiplied, as textures hold them: level 0 and, when asked, every level of
    // mipLevels after it, each premultiplied from that level (whose pixels it takes over: the mip
    // levels are used up). Made ahead by prepareTexels, on the thread that decoded the bitmap, so
    // that a texture upload only has to hand them on; takeTexels hands them over once, and gives
    // none when none were made or the pixels changed since.
    void prepareTexels(bool withMipLevels) const;
    std::vector<PixelBuffer> takeTexels() const;
    // The top-left width × height pixels premultiplied into out, in rows of width pixels.
    void premultiplyInto(uint32_t* out, int width, int height) const;

    Ref<BitmapData> clone() const;
    // Releases the pixels.
    void dispose();
    bool disposed() const noexcept { return mDisposed; }

    // Row-major pixels, width() × height() of them.
    const uint32_t* pixels() const;
    uint32_t* pixels();

private:
    void check() const;
    struct IntRect {
        int x0, y0, x1, y1;
    };
    IntRect clipped(const Rectangle& r) const;
    uint32_t stored(uint32_t argb) const { return mTransparent ? argb : (argb | 0xFF000000u); }
    // Every change of the pixels goes through here first.
    void changing() {
        mMipLevels.clear();
        mTexels.clear();
    }

    int mWidth;
    int mHeight;
    bool mTransparent;
    bool mDisposed = false;
    PixelBuffer mPixels;
    mutable std::vector<Ref<BitmapData>> mMipLevels;
    mutable std::vector<PixelBuffer> mTexels;
};

}  // namespace platform
