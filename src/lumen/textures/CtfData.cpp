#include "lumen/textures/CtfData.h"

#include "platform/Error.h"

namespace lumen {

namespace {
// Larger sides exist in no profile; a shift that far would not fit an int.
constexpr uint32_t MAX_LOG2_SIZE = 12;

const std::string& formatName(uint32_t code) {
    static const std::string BGRA = "bgra", COMPRESSED = "compressed", COMPRESSED_ALPHA = "compressedAlpha";
    switch (code) {
        case 0:
        case 1:
            return BGRA;
        case 2:
        case 3:
        case 12:
            return COMPRESSED;
        case 4:
        case 5:
        case 13:
            return COMPRESSED_ALPHA;
        default:
            throw platform::Error("Invalid CTF format");
    }
}
}  // namespace

bool CtfData::isCtfData(const platform::ByteArray& data) {
    return data.length() >= 3 && data[0] == 'C' && data[1] == 'T' && data[2] == 'F';
}

CtfData::CtfData(const platform::Ref<platform::ByteArray>& data) {
    platform::ByteArray& bytes = platform::deref(data, "data");
    if (!isCtfData(bytes)) throw platform::ArgumentError("Invalid CTF data");

    // The header is outside input: every byte it names must be there.
    const bool newLayout = bytes.length() > 6 && bytes[6] == 255;
    const uint32_t start = newLayout ? 12 : 6;
    if (bytes.length() < start + 4) throw platform::ArgumentError("Invalid CTF data");
    bytes.setPosition(start);

    const uint32_t format = bytes.readUnsignedByte();
    mFormat = formatName(format & 0x7F);
    const uint32_t log2Width = bytes.readUnsignedByte();
    const uint32_t log2Height = bytes.readUnsignedByte();
    if (log2Width > MAX_LOG2_SIZE || log2Height > MAX_LOG2_SIZE) throw platform::ArgumentError("Invalid CTF data");
    mWidth = int32_t{1} << log2Width;
    mHeight = int32_t{1} << log2Height;
    mNumTextures = static_cast<int32_t>(bytes.readUnsignedByte());
    mIsCubeMap = (format & 0x80) != 0;
    mData = data;

    const uint32_t levelsByte = bytes[5];
    if (levelsByte != 0 && newLayout) mNumTextures = (levelsByte & 0x01) ? 1 : static_cast<int32_t>((levelsByte >> 1) & 0x7F);
}

}  // namespace lumen
