/*
 * Turns encoded images into BitmapData and back, using SDL surfaces as the middle step. Decoding
 * loads a surface, notes whether it has transparency, converts it to 32-bit ARGB, checks its size
 * and copies the rows into a new bitmap. Encoding wraps the bitmap's own pixels in a surface and
 * lets SDL_image write into a growing vector. The file functions add reading and writing around
 * these two paths.
 */
#include "platform/ImageCodec.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "platform/Error.h"

namespace platform {

namespace {

// The static initialiser runs once, at the first decode or encode, and C++ makes concurrent first
// callers wait for it.
void initCodecs() {
    static const bool done = [] {
        IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
        return true;
    }();
    (void)done;
}

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// Transparency can come from an alpha channel, a colour key or a palette entry that is not fully
// opaque, so an indexed image counts too.
bool carriesAlpha(const SDL_Surface* s) {
    if (SDL_ISPIXELFORMAT_ALPHA(s->format->format)) return true;
    if (SDL_HasColorKey(const_cast<SDL_Surface*>(s))) return true;
    if (const SDL_Palette* pal = s->format->palette)
        for (int i = 0; i < pal->ncolors; ++i)
            if (pal->colors[i].a != 0xFF) return true;
    return false;
}

}  // namespace

Ref<BitmapData> decodeImage(const uint8_t* data, size_t size) {
    initCodecs();
    if (!data || size == 0) throw IOError("Invalid image data: empty");
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(std::min<size_t>(size, INT32_MAX)));
    // The 1 hands rw to SDL_image, which closes it whether or not the load succeeds.
    SurfacePtr loaded(rw ? IMG_Load_RW(rw, 1) : nullptr);
    if (!loaded) throw IOError(std::string("Invalid image data: ") + IMG_GetError());
    // Ask before converting: ARGB8888 has an alpha channel whatever the source was, so the
    // converted surface would always look transparent.
    const bool alpha = carriesAlpha(loaded.get());
    SurfacePtr argb(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_ARGB8888, 0));
    if (!argb) throw IOError(std::string("Invalid image data: ") + SDL_GetError());
    // The product is taken in 64 bits so that it cannot overflow int, and the check comes before
    // the bitmap is allocated.
    if (argb->w < 1 || argb->h < 1 || argb->w > BitmapData::MAX_SIDE || argb->h > BitmapData::MAX_SIDE ||
        int64_t(argb->w) * argb->h > BitmapData::MAX_PIXELS)
        throw IOError("Invalid image data: the image is too large");
    auto bitmap = makeRef<BitmapData>(argb->w, argb->h, alpha, 0);
    uint32_t* out = bitmap->pixels();
    for (int y = 0; y < argb->h; ++y) {
        // SDL may pad its rows, so the source advances by pitch bytes while the bitmap is packed:
        // with a width of 3, row 2 starts at pixel 6 of out.
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) + y * argb->pitch);
        std::memcpy(out + size_t(y) * argb->w, row, size_t(argb->w) * 4);
    }
    // An opaque bitmap keeps 0xFF in each alpha byte: 0x00123456 becomes 0xFF123456.
    if (!alpha)
        for (size_t i = 0, n = size_t(argb->w) * argb->h; i < n; ++i) out[i] |= 0xFF000000u;
    return bitmap;
}

Ref<BitmapData> decodeImage(const ByteArray& bytes) { return decodeImage(bytes.data().data(), bytes.data().size()); }

Ref<BitmapData> loadImageFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw IOError("Cannot open image file: " + path);
    const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        return decodeImage(data.data(), data.size());
    } catch (const IOError& e) {
        // Thrown again to add the path, which decodeImage does not know; an empty file ends up as
        // "Invalid image data: empty (<path>)".
        throw IOError(e.message() + " (" + path + ")");
    }
}

std::vector<uint8_t> encodePNG(const BitmapData& bitmap) {
    initCodecs();
    const int w = bitmap.width(), h = bitmap.height();
    // No copy is made: the surface borrows the bitmap's pixels, so the bitmap must outlive it, and
    // freeing the surface leaves them alone.
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(bitmap.pixels()), w, h, 32, w * 4,
                                                          SDL_PIXELFORMAT_ARGB8888));
    if (!surface) throw IOError(std::string("Cannot encode PNG: ") + SDL_GetError());

    std::vector<uint8_t> out;
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) throw IOError(std::string("Cannot encode PNG: ") + SDL_GetError());
    rw->hidden.unknown.data1 = &out;
    rw->size = [](SDL_RWops*) -> Sint64 { return -1; };
    rw->seek = [](SDL_RWops*, Sint64, int) -> Sint64 { return -1; };
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    // Appends each block to the vector behind data1; returning num reports the whole block as
    // written.
    rw->write = [](SDL_RWops* ctx, const void* p, size_t size, size_t num) -> size_t {
        auto* v = static_cast<std::vector<uint8_t>*>(ctx->hidden.unknown.data1);
        const auto* b = static_cast<const uint8_t*>(p);
        v->insert(v->end(), b, b + size * num);
        return num;
    };
    rw->close = [](SDL_RWops* ctx) -> int {
        SDL_FreeRW(ctx);
        return 0;
    };
    // The 1 asks SDL_image to close the stream, which runs the close callback above and frees rw.
    if (IMG_SavePNG_RW(surface.get(), rw, 1) != 0) throw IOError(std::string("Cannot encode PNG: ") + IMG_GetError());
    return out;
}

void savePNG(const BitmapData& bitmap, const std::string& path) {
    const std::vector<uint8_t> png = encodePNG(bitmap);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    if (!out) throw IOError("Cannot write image file: " + path);
}

}  // namespace platform
