/*
 * Holds a bitmap as rows of straight-alpha 0xAARRGGBB pixels, edits and composites them, and
 * derives the levels a texture upload needs. Editing methods first check that the bitmap is not
 * disposed, clip to its bounds, call changing() before the first write and pass new colours
 * through stored(). For textures, mipLevels() builds and caches the smaller levels,
 * prepareTexels() turns them and the full image into premultiplied buffers, and takeTexels() hands
 * those over. The cache and the buffers are filled from const methods, so a const bitmap still
 * changes inside.
 */
#include "platform/image/BitmapData.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <utility>

#include "platform/core/Error.h"
#include "platform/core/Numbers.h"

namespace platform {

namespace {

// A colour with straight channels 0..255 and alpha 0..1, as the compositing works on it.
struct Color4 {
    double a = 0, r = 0, g = 0, b = 0;
};

// Rounds to the nearest whole number, halves up, then clamps: 127.5 gives 128 and 255.4 gives 255.
uint8_t channel(double v) {
    v = std::floor(v + 0.5);
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Accumulates colours weighted by coverage and by their own alpha, so that transparent pixels add
// no colour of their own to an average (no dark fringes).
struct Accumulator {
    // wa sums alpha times weight; the others sum colour times that same product.
    double wa = 0, wr = 0, wg = 0, wb = 0;
    void add(uint32_t argb, double w) {
        const double a = (argb >> 24) / 255.0 * w;
        wa += a;
        wr += ((argb >> 16) & 0xFF) * a;
        wg += ((argb >> 8) & 0xFF) * a;
        wb += (argb & 0xFF) * a;
    }
    // Alpha is divided by the whole weight, colour by the alpha gathered. An opaque red and a
    // transparent pixel, each of weight 0.5, give wa = 0.5 and wr = 127.5, hence alpha 0.5 and red
    // 255: half transparent, but not darkened.
    Color4 result(double totalWeight) const {
        if (wa <= 0 || totalWeight <= 0) return {};
        return {wa / totalWeight, wr / wa, wg / wa, wb / wa};
    }
};

}  // namespace

BitmapData::BitmapData(int width, int height, bool transparent, uint32_t fillColor)
    : mWidth(width), mHeight(height), mTransparent(transparent) {
    // The sides are multiplied in 64 bits so that the product cannot overflow before it is
    // compared, and the test comes before any pixels are allocated.
    if (width < 1 || height < 1 || width > MAX_SIDE || height > MAX_SIDE ||
        int64_t(width) * int64_t(height) > MAX_PIXELS)
        throw ArgumentError("Invalid BitmapData");
    mPixels.assign(size_t(width) * size_t(height), stored(fillColor));
}

// Takes over a ready buffer, which must hold exactly width times height pixels. They do not pass
// through stored(), and a buffer that is refused stays with the caller, as the move comes after
// the test.
BitmapData::BitmapData(int width, int height, bool transparent, PixelBuffer&& pixels)
    : mWidth(width), mHeight(height), mTransparent(transparent) {
    if (width < 1 || height < 1 || width > MAX_SIDE || height > MAX_SIDE ||
        int64_t(width) * int64_t(height) > MAX_PIXELS || pixels.size() != size_t(width) * size_t(height))
        throw ArgumentError("Invalid BitmapData");
    mPixels = std::move(pixels);
}

void BitmapData::check() const {
    if (mDisposed) throw ArgumentError("Invalid BitmapData");
}

int BitmapData::width() const {
    check();
    return mWidth;
}
int BitmapData::height() const {
    check();
    return mHeight;
}
bool BitmapData::transparent() const {
    check();
    return mTransparent;
}
Rectangle BitmapData::rect() const {
    check();
    return {0, 0, double(mWidth), double(mHeight)};
}
const uint32_t* BitmapData::pixels() const {
    check();
    return mPixels.data();
}
// changing() runs when the pointer is handed out, not at later writes through it, so ask for the
// pointer again before each new round of writing.
uint32_t* BitmapData::pixels() {
    check();
    changing();
    return mPixels.data();
}

uint32_t BitmapData::getPixel32(int x, int y) const {
    check();
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) return 0;
    return mPixels[size_t(y) * mWidth + x];
}

void BitmapData::setPixel32(int x, int y, uint32_t argb) {
    check();
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) return;
    changing();
    mPixels[size_t(y) * mWidth + x] = stored(argb);
}

// Keeps the pixel's alpha: 0x80112233 set to 0xAABBCC becomes 0x80AABBCC. Outside the bitmap the
// read gives 0 and the write does nothing.
void BitmapData::setPixel(int x, int y, uint32_t rgb) {
    const uint32_t alpha = getPixel32(x, y) & 0xFF000000u;
    setPixel32(x, y, alpha | (rgb & 0xFFFFFF));
}

BitmapData::IntRect BitmapData::clipped(const Rectangle& r) const {
    // Edges are whole pixels: fractions are cut toward zero, as the original's integer rectangles.
    const double x0 = std::trunc(r.x), y0 = std::trunc(r.y);
    // Position and size are cut separately: x = 1.7 with width 2.6 spans 1 to 3, although the sum
    // 4.3 would cut to 4.
    const double x1 = x0 + std::trunc(r.width), y1 = y0 + std::trunc(r.height);
    // The negated test sends NaN to 0 along with negative values, and the limits are applied
    // before the cast, as a double beyond int's range must not be cast.
    auto clamp = [](double v, int hi) { return !(v > 0) ? 0 : v > hi ? hi : int(v); };
    // A negative width or height can leave x1 below x0 or y1 below y0, so callers must treat that
    // as empty.
    return {clamp(x0, mWidth), clamp(y0, mHeight), clamp(x1, mWidth), clamp(y1, mHeight)};
}

void BitmapData::fillRect(const Rectangle& rect, uint32_t argb) {
    check();
    const IntRect c = clipped(rect);
    changing();
    for (int y = c.y0; y < c.y1; ++y)
        std::fill_n(mPixels.begin() + ptrdiff_t(y) * mWidth + c.x0, std::max(0, c.x1 - c.x0), stored(argb));
}

// Replaces the target pixels, alpha included, without blending; draw() is the one that blends.
void BitmapData::copyPixels(const BitmapData& source, const Rectangle& sourceRect, const Point& destPoint) {
    check();
    source.check();
    const IntRect s = source.clipped(sourceRect);
    // The destination offset of the unclipped rectangle's corner, moved by what the clip removed.
    const double dx = std::trunc(destPoint.x) + (s.x0 - std::trunc(sourceRect.x));
    // With sourceRect.y = -3 and destPoint.y = 10 the clip removes three rows, so the first row
    // copied lands at 13.
    const double dy = std::trunc(destPoint.y) + (s.y0 - std::trunc(sourceRect.y));
    // Copying within one bitmap reads from a snapshot, since overlapping areas would otherwise
    // read pixels already overwritten.
    const PixelBuffer copy = &source == this ? mPixels : PixelBuffer();
    const uint32_t* src = &source == this ? copy.data() : source.mPixels.data();
    changing();
    for (int y = s.y0; y < s.y1; ++y) {
        const double ty = dy + (y - s.y0);
        if (ty < 0 || ty >= mHeight) continue;
        for (int x = s.x0; x < s.x1; ++x) {
            const double tx = dx + (x - s.x0);
            if (tx < 0 || tx >= mWidth) continue;
            mPixels[size_t(ty) * mWidth + size_t(tx)] = stored(src[size_t(y) * source.mWidth + x]);
        }
    }
}

// Walks the target pixels and maps each back through the inverse matrix to find its source colour,
// so an enlarged image has no holes. The colour comes from an area average, a bilinear mix or the
// nearest pixel, and is then blended over the target. A null matrix means identity.
void BitmapData::draw(const BitmapData& source, const Matrix* matrix, bool smoothing) {
    check();
    source.check();
    const Matrix m = matrix ? *matrix : Matrix();
    Matrix inv = m;
    inv.invert();
    if (inv.a == 0 && inv.b == 0 && inv.c == 0 && inv.d == 0) return;  // singular: nothing visible

    const PixelBuffer srcCopy = &source == this ? mPixels : PixelBuffer();
    const uint32_t* src = &source == this ? srcCopy.data() : source.mPixels.data();
    const int sw = source.mWidth, sh = source.mHeight;
    // Reads outside the source give transparent, which lets smoothed edges fade out.
    auto texel = [&](int x, int y) -> uint32_t {
        return x < 0 || y < 0 || x >= sw || y >= sh ? 0u : src[size_t(y) * sw + x];
    };

    // The target pixels the transformed source can touch.
    double minX = Infinity, minY = Infinity, maxX = -Infinity, maxY = -Infinity;
    // All four corners are needed, as a rotation or mirroring can make any of them the outermost.
    for (auto [cx, cy] : {std::pair{0.0, 0.0}, {double(sw), 0.0}, {0.0, double(sh)}, {double(sw), double(sh)}}) {
        const Point p = m.transformPoint({cx, cy});
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // Written as negations so that NaN bounds end here as well as empty ones.
    if (!(minX < maxX) || !(minY < maxY)) return;
    // Rounding outward keeps partly covered pixels: a right edge at 4.2 still visits pixel 4. The
    // clamp is done on doubles, before the cast to int.
    const int x0 = int(std::clamp(std::floor(minX), 0.0, double(mWidth)));
    const int x1 = int(std::clamp(std::ceil(maxX), 0.0, double(mWidth)));
    const int y0 = int(std::clamp(std::floor(minY), 0.0, double(mHeight)));
    const int y1 = int(std::clamp(std::ceil(maxY), 0.0, double(mHeight)));

    changing();
    const bool axisAligned = m.b == 0 && m.c == 0;
    // A bilinear mix sees two source pixels along each axis, so at a scale of 0.25, where four
    // fall under one target pixel, it would skip some. The averaging below relies on an upright
    // rectangle, so rotated or skewed images use the bilinear mix.
    const bool average = smoothing && axisAligned && (std::abs(m.a) < 1 || std::abs(m.d) < 1);

    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            Color4 s;
            if (average) {
                // The source rectangle under this target pixel, each source pixel weighted by how
                // much of it lies inside; the part outside the source counts as transparent.
                double fx0 = inv.a * x + inv.tx, fx1 = inv.a * (x + 1) + inv.tx;
                double fy0 = inv.d * y + inv.ty, fy1 = inv.d * (y + 1) + inv.ty;
                // A negative scale mirrors the image and swaps the ends of the span.
                if (fx0 > fx1) std::swap(fx0, fx1);
                if (fy0 > fy1) std::swap(fy0, fy1);
                // Taken before clipping to the source. With a source 3 wide at scale 0.5, target
                // pixel 1 covers columns 2 to 4, of which half exists, so its alpha is halved.
                const double area = (fx1 - fx0) * (fy1 - fy0);
                const double cx0 = std::max(fx0, 0.0), cx1 = std::min(fx1, double(sw));
                const double cy0 = std::max(fy0, 0.0), cy1 = std::min(fy1, double(sh));
                Accumulator acc;
                for (int sy = int(std::floor(cy0)); sy < cy1; ++sy) {
                    const double wy = std::min(cy1, sy + 1.0) - std::max(cy0, double(sy));
                    if (wy <= 0) continue;
                    for (int sx = int(std::floor(cx0)); sx < cx1; ++sx) {
                        // Length of the overlap with this column: a span from 1.5 to 3 weighs
                        // column 1 with 0.5 and column 2 with 1.
                        const double wx = std::min(cx1, sx + 1.0) - std::max(cx0, double(sx));
                        if (wx > 0) acc.add(src[size_t(sy) * sw + sx], wx * wy);
                    }
                }
                s = acc.result(area);
            } else {
                // Samples at the pixel's centre; its corner would shift the image by half a pixel.
                const Point p = inv.transformPoint({x + 0.5, y + 0.5});
                if (smoothing) {
                    // Source pixels have their centres at halves. For p.x = 2.25, fx is 1.75, so
                    // column 1 gets weight 0.25 and column 2 gets 0.75.
                    const double fx = p.x - 0.5, fy = p.y - 0.5;
                    const double ix = std::floor(fx), iy = std::floor(fy);
                    const double tx = fx - ix, ty = fy - iy;
                    // An index of -1 is let through because its right or lower neighbour, 0, can
                    // still add colour.
                    if (ix < -1 || iy < -1 || ix >= sw || iy >= sh) continue;
                    Accumulator acc;
                    acc.add(texel(int(ix), int(iy)), (1 - tx) * (1 - ty));
                    acc.add(texel(int(ix) + 1, int(iy)), tx * (1 - ty));
                    acc.add(texel(int(ix), int(iy) + 1), (1 - tx) * ty);
                    acc.add(texel(int(ix) + 1, int(iy) + 1), tx * ty);
                    s = acc.result(1.0);
                } else {
                    const double ix = std::floor(p.x), iy = std::floor(p.y);
                    if (ix < 0 || iy < 0 || ix >= sw || iy >= sh) continue;
                    const uint32_t c = src[size_t(iy) * sw + size_t(ix)];
                    s = {(c >> 24) / 255.0, double((c >> 16) & 0xFF), double((c >> 8) & 0xFF), double(c & 0xFF)};
                }
            }
            // Besides saving work, this keeps oa above zero for the divisions below.
            if (s.a <= 0) continue;

            uint32_t& d = mPixels[size_t(y) * mWidth + x];
            const double da = mTransparent ? (d >> 24) / 255.0 : 1.0;
            const double dr = (d >> 16) & 0xFF, dg = (d >> 8) & 0xFF, db = d & 0xFF;
            // Source-over blending with straight alpha. A source of alpha 0.5 over a target of 0.5
            // gives oa = 0.75, and the colours mix two thirds source to one third target.
            const double oa = s.a + da * (1 - s.a);
            const double kd = da * (1 - s.a) / oa, ks = s.a / oa;
            d = stored(uint32_t(channel(oa * 255)) << 24 | uint32_t(channel(s.r * ks + dr * kd)) << 16 |
                       uint32_t(channel(s.g * ks + dg * kd)) << 8 | channel(s.b * ks + db * kd));
        }
    }
}

// Reads from the array's current position, row by row. Pixels that the clip removes take no bytes,
// so the data must match the clipped rectangle.
void BitmapData::setPixels(const Rectangle& rect, ByteArray& bytes) {
    check();
    const IntRect c = clipped(rect);
    changing();
    for (int y = c.y0; y < c.y1; ++y)
        for (int x = c.x0; x < c.x1; ++x) {
            uint32_t argb = 0;
            // Built byte by byte, alpha first, so the array's own byte order plays no part: FF 10
            // 20 30 becomes 0xFF102030.
            for (int k = 0; k < 4; ++k) argb = argb << 8 | bytes.readUnsignedByte();
            mPixels[size_t(y) * mWidth + x] = stored(argb);
        }
}

namespace {

// One pixel of the level below: the alpha-weighted mean of the n pixels (1, 2 or 4), rounded.
inline uint32_t boxMean(const uint32_t* p, int n) {
    uint32_t alpha = 0;
    for (int i = 0; i < n; ++i) alpha += p[i] >> 24;
    // Also keeps the weighted branch from dividing by zero.
    if (alpha == 0) return 0;
    if (alpha == 255u * uint32_t(n)) {  // opaque: a plain mean
        uint32_t r = 0, g = 0, b = 0;
        for (int i = 0; i < n; ++i) r += (p[i] >> 16) & 0xFF, g += (p[i] >> 8) & 0xFF, b += p[i] & 0xFF;
        const uint32_t half = uint32_t(n) / 2;
        return 0xFF000000u | (r + half) / uint32_t(n) << 16 | (g + half) / uint32_t(n) << 8 | (b + half) / uint32_t(n);
    }
    // The largest sum, 4 * 255 * 255 = 260100, fits 32 bits easily. An opaque pixel of red 200
    // beside a transparent one gives red 200 at alpha 128.
    uint32_t r = 0, g = 0, b = 0;
    for (int i = 0; i < n; ++i) {
        const uint32_t a = p[i] >> 24;
        r += ((p[i] >> 16) & 0xFF) * a, g += ((p[i] >> 8) & 0xFF) * a, b += (p[i] & 0xFF) * a;
    }
    const uint32_t half = alpha / 2;
    return (alpha + uint32_t(n) / 2) / uint32_t(n) << 24 | (r + half) / alpha << 16 | (g + half) / alpha << 8 |
           (b + half) / alpha;
}

}  // namespace

// Built on first use and kept, each level from the one before it, down to 1x1: a 5x3 bitmap gives
// 2x1, then 1x1. The bitmap itself is not in the list, so a 1x1 bitmap has an empty one.
const std::vector<Ref<BitmapData>>& BitmapData::mipLevels() const {
    check();
    if (!mMipLevels.empty() || (mWidth == 1 && mHeight == 1)) return mMipLevels;
    const BitmapData* above = this;
    while (above->mWidth > 1 || above->mHeight > 1) {
        const int sw = above->mWidth, w = std::max(1, sw >> 1), h = std::max(1, above->mHeight >> 1);
        // A side that is already 1 is not halved, so the step of 1 keeps reads inside the row or
        // column.
        const int stepX = sw > 1 ? 2 : 1, stepY = above->mHeight > 1 ? 2 : 1;
        auto level = makeRef<BitmapData>(w, h, mTransparent, 0);
        const uint32_t* src = above->mPixels.data();
        uint32_t* out = level->mPixels.data();
        for (int y = 0; y < h; ++y) {
            const uint32_t* r0 = src + size_t(y * stepY) * size_t(sw);
            const uint32_t* r1 = r0 + size_t(stepY - 1) * size_t(sw);
            for (int x = 0; x < w; ++x) {
                const int sx = x * stepX;
                uint32_t block[4] = {r0[sx], r0[sx + stepX - 1], r1[sx], r1[sx + stepX - 1]};
                const int n = stepX * stepY;
                // A block one pixel wide has its second pixel in the row below, whereas block[1]
                // above repeated the first.
                if (n == 2) block[1] = stepX == 2 ? r0[sx + 1] : r1[sx];
                out[size_t(y) * size_t(w) + size_t(x)] = boxMean(block, n);
            }
        }
        mMipLevels.push_back(std::move(level));
        // Stays valid when the vector grows, since that moves the references and not the bitmaps.
        above = mMipLevels.back().get();
    }
    return mMipLevels;
}

namespace {

// Adding 127 rounds to the nearest: 200 at alpha 128 gives 25727 / 255 = 100.
uint32_t premultiplied(uint32_t c, uint32_t a) { return (c * a + 127) / 255; }

// Straight pixels to premultiplied ones; a bitmap without transparency is opaque whatever its
// alpha bytes say.
void premultiplyRow(const uint32_t* in, uint32_t* out, int n, bool opaque) {
    // Each pixel is read before it is written, so in and out may be the same buffer, as
    // prepareTexels() has it for the mip levels.
    for (int x = 0; x < n; ++x) {
        const uint32_t c = in[x];
        const uint32_t a = opaque ? 0xFF : c >> 24;
        out[x] = a == 0xFF ? (c | 0xFF000000u)
                           : a << 24 | premultiplied((c >> 16) & 0xFF, a) << 16 | premultiplied((c >> 8) & 0xFF, a) << 8 |
                                 premultiplied(c & 0xFF, a);
    }
}

}  // namespace

// width is both the number of pixels taken from each row and the row length of out. Neither side
// may exceed the bitmap's own.
void BitmapData::premultiplyInto(uint32_t* out, int width, int height) const {
    check();
    for (int y = 0; y < height; ++y)
        premultiplyRow(mPixels.data() + size_t(y) * size_t(mWidth), out + size_t(y) * size_t(width), width, !mTransparent);
}

// Replaces any buffers not yet taken with level 0 followed, if asked for, by the smaller levels,
// largest first.
void BitmapData::prepareTexels(bool withMipLevels) const {
    check();
    mTexels.clear();
    auto level0 = [this] {
        PixelBuffer texels(mPixels.size());
        premultiplyInto(texels.data(), mWidth, mHeight);
        return texels;
    };
    if (!withMipLevels) {
        mTexels.push_back(level0());
        return;
    }
    // Level 0 on a thread of its own while this one makes the mip levels, which only read the
    // pixels too.
    std::future<PixelBuffer> first = std::async(std::launch::async, level0);
    const std::vector<Ref<BitmapData>>& mips = mipLevels();
    mTexels.push_back(first.get());
    for (const Ref<BitmapData>& mip : mips) {
        premultiplyRow(mip->mPixels.data(), mip->mPixels.data(), int(mip->mPixels.size()), !mTransparent);
        // Moving the buffer out spares a copy but empties the cached level, so the cache has to be
        // dropped afterwards; the next mipLevels() builds it anew.
        mTexels.push_back(std::move(mip->mPixels));
    }
    // Their pixels are gone: nobody may see them again.
    mMipLevels.clear();
}

// Leaves mTexels empty, so a second call gives nothing until prepareTexels() has run again.
std::vector<PixelBuffer> BitmapData::takeTexels() const { return std::exchange(mTexels, {}); }

// The copy has pixels of its own; cached mip levels and prepared texels are not carried over.
Ref<BitmapData> BitmapData::clone() const {
    check();
    auto copy = makeRef<BitmapData>(mWidth, mHeight, mTransparent, 0);
    copy->mPixels = mPixels;
    return copy;
}

// From here on check() throws. clear() alone would keep the memory reserved, hence the request to
// shrink.
void BitmapData::dispose() {
    changing();
    mDisposed = true;
    mPixels.clear();
    mPixels.shrink_to_fit();
}

}  // namespace platform
