/*
 * Turns PNG or JPEG bytes, from memory or a file, into a BitmapData, and a bitmap back into PNG
 * bytes or a file. decodeImage picks the decoder by the leading bytes; a PNG goes first to
 * decodePlainPng, and libpng takes what that declines. The libpng and libjpeg paths read the
 * header, pass the size to checkSize, and only then make the bitmap, whose pixels the library
 * fills directly. libpng failures come back as return values and libjpeg failures as jumps, and
 * both end in refuse.
 */
#include "platform/image/ImageCodec.h"

#include <png.h>
// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include <bit>
#include <csetjmp>
#include <cstring>
#include <fstream>

#include "platform/core/Error.h"
#include "platform/storage/Files.h"
#include "platform/image/PlainPng.h"
#include "platform/core/ScopeExit.h"

namespace platform {

namespace {

// Both decoders write B, G, R, A bytes: the bitmap's 0xAARRGGBB words on this byte order.
static_assert(std::endian::native == std::endian::little);

constexpr uint8_t PNG_SIGNATURE[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t JPEG_SIGNATURE[] = {0xFF, 0xD8, 0xFF};

template <size_t N>
bool startsWith(const uint8_t* data, size_t size, const uint8_t (&signature)[N]) {
    // The size is compared first, so memcmp never reads past a shorter input.
    return size >= N && std::memcmp(data, signature, N) == 0;
}

[[noreturn]] void refuse(const std::string& reason) { throw IOError("Invalid image data: " + reason); }

// Takes 64 bits so that the product of two 32-bit header fields cannot wrap. 4096 x 4096 just
// passes; 4097 x 1 is refused for its side.
void checkSize(uint64_t width, uint64_t height) {
    if (width < 1 || height < 1) refuse("the image is empty");
    if (width > uint64_t(MAX_IMAGE_SIDE) || height > uint64_t(MAX_IMAGE_SIDE) ||
        width * height > uint64_t(BitmapData::MAX_PIXELS))
        refuse("the image is too large (" + std::to_string(width) + " x " + std::to_string(height) + ", at most " +
               std::to_string(MAX_IMAGE_SIDE) + " pixels a side)");
}

// --- PNG: libpng's simplified interface keeps its error handling to itself and reports a message.

uint32_t bigEndian(const uint8_t* p) {
    // Each byte is widened before its shift, as a byte of 0x80 or more shifted by 24 would not fit
    // a signed int. The bytes 00 00 10 00 give 4096.
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The early check relies on fixed offsets: 8 signature bytes, 4 of chunk length, the type at 12,
// the width at 16 and the height at 20, so 24 bytes must be there.
Ref<BitmapData> decodePng(const uint8_t* data, size_t size) {
    // The header chunk comes first by the format's rule: a picture too large is refused before the
    // decoder reads anything else.
    if (size >= 24 && std::memcmp(data + 12, "IHDR", 4) == 0) checkSize(bigEndian(data + 16), bigEndian(data + 20));
    // Null is no error here: libpng then starts again from the first byte and supplies the reason
    // if it fails too.
    if (Ref<BitmapData> plain = decodePlainPng(data, size)) return plain;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) refuse(image.message);
    ScopeExit release([&] { png_image_free(&image); });
    checkSize(image.width, image.height);
    // Must be read before the next line replaces the format: BGRA itself carries the alpha flag,
    // so every picture would then count as transparent.
    const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = PNG_FORMAT_BGRA;
    auto bitmap = makeRef<BitmapData>(int(image.width), int(image.height), alpha, 0);
    if (!png_image_finish_read(&image, nullptr, bitmap->pixels(), png_int_32(image.width * 4), nullptr))
        refuse(image.message);
    return bitmap;
}

// --- JPEG: libjpeg reports errors by a jump; every step that can fail runs in a function of its
// own whose only locals are plain values, so the jump skips no destructor.

// A progressive file may repeat scans without end; real pictures have a handful.
constexpr int MAX_JPEG_SCANS = 500;
// What libjpeg may allocate for one picture (a progressive one keeps all its coefficients).
constexpr long MAX_JPEG_MEMORY = 256L << 20;

// The manager has to stay the first member: libjpeg hands back only a pointer to it, which the
// hooks cast to the whole struct.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// The jump is valid only while the function that called setjmp is still running, so a libjpeg call
// that can fail belongs inside such a function. The text is formatted first, into the struct that
// outlives the jump.
[[noreturn]] void jpegFail(j_common_ptr cinfo) {
    auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    cinfo->err->format_message(cinfo, errors->message);
    std::longjmp(errors->jump, 1);
}

// Warnings of damaged data (level -1) end the decoding: a damaged picture is refused whole.
void jpegMessage(j_common_ptr cinfo, int level) {
    if (level < 0) jpegFail(cinfo);
}

void jpegProgress(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) return;
    // Scan 500 still passes; scan 501 ends the decoding.
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number <= MAX_JPEG_SCANS) return;
    auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    std::snprintf(errors->message, sizeof errors->message, "more than %d scans", MAX_JPEG_SCANS);
    std::longjmp(errors->jump, 1);
}

bool jpegCreate(jpeg_decompress_struct* cinfo, JpegErrors* errors) {
    // setjmp gives 0 when first called and 1 when jpegFail or jpegProgress jumps back here, so a
    // failure leaves as false.
    if (setjmp(errors->jump)) return false;
    jpeg_create_decompress(cinfo);
    return true;
}

bool jpegReadHeader(jpeg_decompress_struct* cinfo, JpegErrors* errors, const uint8_t* data, size_t size) {
    if (setjmp(errors->jump)) return false;
    cinfo->mem->max_memory_to_use = MAX_JPEG_MEMORY;
    jpeg_mem_src(cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(cinfo, TRUE);
    // Set after the header is read, because that call picks the default output colours. This
    // format fills the fourth byte with 0xFF, as an opaque bitmap needs.
    cinfo->out_color_space = JCS_EXT_BGRA;
    // Gives decodeJpeg the output size to check before decompression starts.
    jpeg_calc_output_dimensions(cinfo);
    return true;
}

bool jpegReadPixels(jpeg_decompress_struct* cinfo, JpegErrors* errors, uint32_t* pixels) {
    if (setjmp(errors->jump)) return false;
    jpeg_start_decompress(cinfo);
    while (cinfo->output_scanline < cinfo->output_height) {
        // output_scanline moves on with each row read: at a width of 100, row 3 starts at pixel
        // 300.
        JSAMPROW row = reinterpret_cast<JSAMPROW>(pixels + size_t(cinfo->output_scanline) * cinfo->output_width);
        jpeg_read_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

Ref<BitmapData> decodeJpeg(const uint8_t* data, size_t size) {
    jpeg_decompress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    JpegErrors errors;
    std::memset(&errors, 0, sizeof errors);
    cinfo.err = jpeg_std_error(&errors.manager);
    // The hooks go in after jpeg_std_error, which fills the whole manager with defaults.
    errors.manager.error_exit = jpegFail;
    errors.manager.emit_message = jpegMessage;
    jpeg_progress_mgr progress;
    std::memset(&progress, 0, sizeof progress);
    progress.progress_monitor = jpegProgress;
    if (!jpegCreate(&cinfo, &errors)) refuse(errors.message);
    ScopeExit release([&] { jpeg_destroy_decompress(&cinfo); });
    // Set only after jpegCreate, which clears the struct apart from its error manager.
    cinfo.progress = &progress;
    if (!jpegReadHeader(&cinfo, &errors, data, size)) refuse(errors.message);
    checkSize(cinfo.output_width, cinfo.output_height);
    auto bitmap = makeRef<BitmapData>(int(cinfo.output_width), int(cinfo.output_height), false, 0);
    if (!jpegReadPixels(&cinfo, &errors, bitmap->pixels())) refuse(errors.message);
    return bitmap;
}

}  // namespace

Ref<BitmapData> decodeImage(const uint8_t* data, size_t size) {
    if (!data || size == 0) refuse("empty");
    if (startsWith(data, size, PNG_SIGNATURE)) return decodePng(data, size);
    if (startsWith(data, size, JPEG_SIGNATURE)) return decodeJpeg(data, size);
    refuse("not a PNG or JPEG image");
}

Ref<BitmapData> decodeImage(const ByteArray& bytes) { return decodeImage(bytes.data().data(), bytes.data().size()); }

Ref<BitmapData> loadImageFile(const std::string& path) {
    // Outside the try, so a reading error passes on without the path being added here.
    const std::string data = readWholeFile(path, MAX_IMAGE_FILE_BYTES, "the image file");
    try {
        return decodeImage(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    } catch (const IOError& e) {
        throw IOError(e.message() + " (" + path + ")");
    }
}

std::vector<uint8_t> encodePNG(const BitmapData& bitmap) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(bitmap.width());
    image.height = png_uint_32(bitmap.height());
    image.format = PNG_FORMAT_BGRA;
    const png_int_32 stride = png_int_32(bitmap.width() * 4);
    // An upper bound for the file. The call below takes it as the room available and replaces it
    // with the bytes written, to which the vector is then cut.
    png_alloc_size_t bytes = PNG_IMAGE_PNG_SIZE_MAX(image);
    std::vector<uint8_t> out(bytes);
    if (!png_image_write_to_memory(&image, out.data(), &bytes, 0, bitmap.pixels(), stride, nullptr))
        throw IOError(std::string("Cannot encode PNG: ") + image.message);
    out.resize(bytes);
    return out;
}

void savePNG(const BitmapData& bitmap, const std::string& path) {
    // Encoded before the file is opened, so a failure here leaves an existing file as it was.
    const std::vector<uint8_t> png = encodePNG(bitmap);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    if (!out) throw IOError("Cannot write image file: " + path);
}

}  // namespace platform
