/*
 * Moves scalars, text and raw blocks in and out of one growable buffer at a shared position, and
 * can replace the whole buffer with its zlib-compressed or inflated form. Scalar and counted reads
 * check the bytes left through need before touching the position, so a failed read leaves it in
 * place. Writes end in reserveWrite, which grows the buffer, advances the position and hands back
 * the place to copy to. The current byte order applies to multi-byte numbers, including the length
 * prefix of readUTF and writeUTF, but not to text or raw bytes.
 */
#include "platform/data/ByteArray.h"

#include <zlib.h>

#include <bit>
#include <cstring>

#include "platform/core/Error.h"

namespace platform {

namespace {
[[noreturn]] void throwEof() { throw EOFError("Error #2030: End of file was encountered.", 2030); }
[[noreturn]] void throwBadData() {
    throw IOError("Error #2058: There was an error decompressing the data.", 2058);
}
}  // namespace

// New bytes are zero. A position past the new end is pulled back to it, while one inside stays:
// shrinking 10 bytes to 4 moves position 7 to 4.
void ByteArray::setLength(uint32_t n) {
    mData.resize(n, 0);
    if (mPosition > n) mPosition = n;
}

void ByteArray::need(uint32_t n) const {
    if (bytesAvailable() < n) throwEof();
}

// Claims n bytes at the position and overwrites what is there, growing the buffer only when the
// range passes its end. With length 4, position 6 and n 2, the buffer grows to 8 and bytes 4 and 5
// become zero. The pointer is good only until the buffer is next resized.
uint8_t* ByteArray::reserveWrite(size_t n) {
    size_t end = size_t(mPosition) + n;
    // The sum is made in size_t so that it can be compared with the 32-bit limit before the
    // position is narrowed. Throwing here leaves buffer and position unchanged.
    if (end > 0xFFFFFFFFu) throw RangeError("Error #1506: The specified range is invalid.", 1506);
    if (end > mData.size()) mData.resize(end, 0);
    uint8_t* p = mData.data() + mPosition;
    mPosition = static_cast<uint32_t>(end);
    return p;
}

template <class T>
T ByteArray::readScalar() {
    need(sizeof(T));
    T v;
    // memcpy is used because the position need not be aligned for T.
    std::memcpy(&v, mData.data() + mPosition, sizeof(T));
    mPosition += sizeof(T);
    // True when the wanted order differs from the host's, in either direction: big-endian data on
    // a little-endian host, or little-endian data on a big-endian one. One-byte types match none
    // of the branches and pass through.
    if ((mEndian == Endian::BigEndian) == (std::endian::native == std::endian::little)) {
        if constexpr (sizeof(T) == 2) v = std::bit_cast<T>(__builtin_bswap16(std::bit_cast<uint16_t>(v)));
        if constexpr (sizeof(T) == 4) v = std::bit_cast<T>(__builtin_bswap32(std::bit_cast<uint32_t>(v)));
        if constexpr (sizeof(T) == 8) v = std::bit_cast<T>(__builtin_bswap64(std::bit_cast<uint64_t>(v)));
    }
    return v;
}

template <class T>
void ByteArray::writeScalar(T v) {
    if ((mEndian == Endian::BigEndian) == (std::endian::native == std::endian::little)) {
        if constexpr (sizeof(T) == 2) v = std::bit_cast<T>(__builtin_bswap16(std::bit_cast<uint16_t>(v)));
        if constexpr (sizeof(T) == 4) v = std::bit_cast<T>(__builtin_bswap32(std::bit_cast<uint32_t>(v)));
        if constexpr (sizeof(T) == 8) v = std::bit_cast<T>(__builtin_bswap64(std::bit_cast<uint64_t>(v)));
    }
    std::memcpy(reserveWrite(sizeof(T)), &v, sizeof(T));
}

bool ByteArray::readBoolean() { return readScalar<uint8_t>() != 0; }
// The signed type makes the widening extend the sign: byte 0xFF gives -1 here and 255 from
// readUnsignedByte. The 16-bit pair differs in the same way.
int32_t ByteArray::readByte() { return readScalar<int8_t>(); }
uint32_t ByteArray::readUnsignedByte() { return readScalar<uint8_t>(); }
int32_t ByteArray::readShort() { return readScalar<int16_t>(); }
uint32_t ByteArray::readUnsignedShort() { return readScalar<uint16_t>(); }
int32_t ByteArray::readInt() { return readScalar<int32_t>(); }
uint32_t ByteArray::readUnsignedInt() { return readScalar<uint32_t>(); }
double ByteArray::readFloat() { return readScalar<float>(); }
double ByteArray::readDouble() { return readScalar<double>(); }

std::string ByteArray::readUTF() {
    need(2);
    // The length prefix is consumed before the text is known to be complete, so the position is
    // put back if it is not. Otherwise a failed call would leave the reader two bytes further on.
    uint32_t save = mPosition;
    uint32_t n = readUnsignedShort();
    if (bytesAvailable() < n) {
        mPosition = save;
        throwEof();
    }
    return readUTFBytes(n);
}

std::string ByteArray::readUTFBytes(uint32_t n) {
    need(n);
    const char* p = reinterpret_cast<const char*>(mData.data() + mPosition);
    // The position passes all n bytes, even those dropped from the result. For the 8 bytes EF BB
    // BF 'a' 'b' 00 'c' 'd' the text is "ab" and the position still moves by 8.
    mPosition += n;
    std::string_view s(p, n);
    if (s.size() >= 3 && s.substr(0, 3) == "\xEF\xBB\xBF") s.remove_prefix(3);
    auto zero = s.find('\0');
    if (zero != std::string_view::npos) s = s.substr(0, zero);
    return std::string(s);
}

void ByteArray::readBytes(ByteArray& dest, uint32_t offset, uint32_t length) {
    if (length == 0) length = bytesAvailable();
    need(length);
    // The source pointer is taken after this resize, which matters when dest is this same array:
    // growth may move the storage. memmove then copes with overlapping ranges.
    if (size_t(offset) + length > dest.mData.size()) dest.mData.resize(size_t(offset) + length, 0);
    if (length) std::memmove(dest.mData.data() + offset, mData.data() + mPosition, length);
    mPosition += length;
}

std::vector<uint8_t> ByteArray::readRaw(uint32_t n) {
    need(n);
    std::vector<uint8_t> out(mData.begin() + mPosition, mData.begin() + mPosition + n);
    mPosition += n;
    return out;
}

void ByteArray::writeBoolean(bool v) { writeScalar<uint8_t>(v ? 1 : 0); }
// Keeps the low 8 bits, so -1 and 255 both store 0xFF; writeShort likewise keeps the low 16.
void ByteArray::writeByte(int32_t v) { writeScalar<uint8_t>(static_cast<uint8_t>(v)); }
void ByteArray::writeShort(int32_t v) { writeScalar<uint16_t>(static_cast<uint16_t>(v)); }
void ByteArray::writeInt(int32_t v) { writeScalar<uint32_t>(static_cast<uint32_t>(v)); }
void ByteArray::writeUnsignedInt(uint32_t v) { writeScalar<uint32_t>(v); }
void ByteArray::writeFloat(double v) { writeScalar<float>(static_cast<float>(v)); }
void ByteArray::writeDouble(double v) { writeScalar<double>(v); }

void ByteArray::writeUTF(std::string_view s) {
    // Checked before the prefix is written, so text that is too long leaves the array untouched.
    if (s.size() > 65535) throw RangeError("Error #2006: The supplied index is out of bounds.", 2006);
    writeShort(static_cast<int32_t>(s.size()));
    writeUTFBytes(s);
}

void ByteArray::writeUTFBytes(std::string_view s) {
    writeRaw(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

void ByteArray::writeBytes(const ByteArray& src, uint32_t offset, uint32_t length) {
    if (offset > src.mData.size()) throw RangeError("Error #2006: The supplied index is out of bounds.", 2006);
    // An offset equal to the source's size is allowed and gives length 0, which writes nothing.
    if (length == 0) length = static_cast<uint32_t>(src.mData.size() - offset);
    if (size_t(offset) + length > src.mData.size())
        throw RangeError("Error #2006: The supplied index is out of bounds.", 2006);
    // Writing an array into itself goes through a copy, since reserveWrite may reallocate the
    // storage the source pointer refers to, and memcpy does not allow overlap.
    if (&src == this) {
        std::vector<uint8_t> copy(mData.begin() + offset, mData.begin() + offset + length);
        writeRaw(copy.data(), copy.size());
    } else {
        writeRaw(src.mData.data() + offset, length);
    }
}

void ByteArray::writeRaw(const uint8_t* bytes, size_t n) {
    if (n == 0) return;
    std::memcpy(reserveWrite(n), bytes, n);
}

void ByteArray::compress(std::string_view algorithm) {
    bool raw = algorithm == "deflate";
    if (!raw && algorithm != "zlib") throw ArgumentError("Error #2008: Parameter algorithm must be one of the accepted values.", 2008);
    z_stream zs{};
    // Negative window bits make zlib produce a bare deflate stream without the zlib header and
    // checksum; uncompress must be given the same algorithm name.
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, raw ? -15 : 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw IOError("compression failed to start");
    // deflateBound gives the worst-case size, which lets a single Z_FINISH call complete the
    // stream.
    std::vector<uint8_t> out(deflateBound(&zs, static_cast<uLong>(mData.size())));
    zs.next_in = mData.data();
    zs.avail_in = static_cast<uInt>(mData.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    int rc = deflate(&zs, Z_FINISH);
    size_t produced = zs.total_out;
    deflateEnd(&zs);
    if (rc != Z_STREAM_END) throw IOError("compression failed");
    out.resize(produced);
    mData = std::move(out);
    mPosition = static_cast<uint32_t>(mData.size());
}

void ByteArray::uncompress(std::string_view algorithm, size_t maxSize) {
    bool raw = algorithm == "deflate";
    if (!raw && algorithm != "zlib") throw ArgumentError("Error #2008: Parameter algorithm must be one of the accepted values.", 2008);
    z_stream zs{};
    if (inflateInit2(&zs, raw ? -15 : 15) != Z_OK) throwBadData();
    std::vector<uint8_t> out;
    // Starts at four times the input, at least 256 bytes and at most maxSize, then doubles when
    // full: 100 input bytes try 400, 800, 1600 and so on.
    out.resize(std::min<size_t>(maxSize, std::max<size_t>(mData.size() * 4, 256)));
    zs.next_in = mData.data();
    zs.avail_in = static_cast<uInt>(mData.size());
    int rc = Z_OK;
    for (;;) {
        if (zs.total_out == out.size()) {
            if (out.size() >= maxSize) break;
            out.resize(std::min(maxSize, out.size() * 2));
        }
        // Recomputed on each pass because the resize above may have moved the buffer.
        zs.next_out = out.data() + zs.total_out;
        zs.avail_out = static_cast<uInt>(std::min<size_t>(out.size() - zs.total_out, 1u << 30));
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) break;
        // Z_BUF_ERROR only means that no progress was possible this time; other codes, such as
        // corrupt data or a needed dictionary, end the loop.
        if (rc != Z_OK && rc != Z_BUF_ERROR) break;
        if (rc == Z_BUF_ERROR && zs.avail_in == 0) break;  // truncated input
    }
    size_t produced = zs.total_out;
    inflateEnd(&zs);
    // Corrupt, truncated and over-limit data all arrive here without Z_STREAM_END. The old content
    // is replaced only after this check.
    if (rc != Z_STREAM_END) throwBadData();
    out.resize(produced);
    mData = std::move(out);
    mPosition = 0;
}

// Ignores the position and, unlike readUTFBytes, keeps zero bytes and what follows them.
std::string ByteArray::toString() const {
    std::string_view s(reinterpret_cast<const char*>(mData.data()), mData.size());
    if (s.size() >= 3 && s.substr(0, 3) == "\xEF\xBB\xBF") s.remove_prefix(3);
    return std::string(s);
}

}  // namespace platform
