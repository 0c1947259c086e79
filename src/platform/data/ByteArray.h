#pragma once
// A growable byte buffer with a read/write position and a byte order, as the original runtime's
// byte arrays. Reads past the end throw EOFError and change nothing.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Object.h"

namespace platform {

class Value;

enum class Endian : uint8_t { BigEndian, LittleEndian };

class ByteArray : public Object {
public:
    // The largest size uncompress produces unless told otherwise; a larger result is refused as
    // damaged data rather than exhausting memory.
    static constexpr size_t DEFAULT_MAX_INFLATED = size_t(512) << 20;

    ByteArray() = default;
    explicit ByteArray(std::vector<uint8_t> bytes) : mData(std::move(bytes)) {}
    ByteArray(const uint8_t* bytes, size_t n) : mData(bytes, bytes + n) {}
    std::string qualifiedClassName() const override { return "native.utils::ByteArray"; }

    uint32_t length() const noexcept { return static_cast<uint32_t>(mData.size()); }
    // Truncates or pads with zero bytes; the position is kept within the new length.
    void setLength(uint32_t n);
    uint32_t position() const noexcept { return mPosition; }
    // May point past the end: reads then fail, writes pad the gap with zero bytes.
    void setPosition(uint32_t p) noexcept { mPosition = p; }
    uint32_t bytesAvailable() const noexcept {
        return mPosition < mData.size() ? static_cast<uint32_t>(mData.size() - mPosition) : 0;
    }
    Endian endian() const noexcept { return mEndian; }
    void setEndian(Endian e) noexcept { mEndian = e; }
    void clear() noexcept {
        mData.clear();
        mPosition = 0;
    }

    const std::vector<uint8_t>& data() const noexcept { return mData; }
    std::vector<uint8_t>& data() noexcept { return mData; }
    uint8_t operator[](size_t i) const { return mData.at(i); }

    bool readBoolean();
    int32_t readByte();
    uint32_t readUnsignedByte();
    int32_t readShort();
    uint32_t readUnsignedShort();
    int32_t readInt();
    uint32_t readUnsignedInt();
    double readFloat();
    double readDouble();
    // A 16-bit length, then that many bytes of UTF-8.
    std::string readUTF();
    // n bytes of UTF-8; the text ends at the first zero byte, and a leading byte-order mark is skipped.
    std::string readUTFBytes(uint32_t n);
    // Reads length bytes (0: all that remain) into dest at offset; dest grows as needed.
    void readBytes(ByteArray& dest, uint32_t offset = 0, uint32_t length = 0);
    // Reads n raw bytes.
    std::vector<uint8_t> readRaw(uint32_t n);

    void writeBoolean(bool v);
    void writeByte(int32_t v);
    void writeShort(int32_t v);
    void writeInt(int32_t v);
    void writeUnsignedInt(uint32_t v);
    void writeFloat(double v);
    void writeDouble(double v);
    // RangeError when the text is longer than 65535 bytes.
    void writeUTF(std::string_view s);
    void writeUTFBytes(std::string_view s);
    // Writes length bytes of src from offset (0: to its end). RangeError when outside src.
    void writeBytes(const ByteArray& src, uint32_t offset = 0, uint32_t length = 0);
    void writeRaw(const uint8_t* bytes, size_t n);

    // Compresses the whole content ("zlib" or "deflate"); the position moves to the end.
    void compress(std::string_view algorithm = "zlib");
    // Inflates the whole content; the position moves to 0. Damaged or oversized data throws IOError
    // and leaves the content as it was.
    void uncompress(std::string_view algorithm = "zlib", size_t maxSize = DEFAULT_MAX_INFLATED);

    // AMF3 encoding of a value at the position.
    Value readObject();
    void writeObject(const Value& v);

    // The content read as UTF-8 text.
    std::string toString() const;

private:
    void need(uint32_t n) const;
    uint8_t* reserveWrite(size_t n);
    template <class T>
    T readScalar();
    template <class T>
    void writeScalar(T v);

    std::vector<uint8_t> mData;
    uint32_t mPosition = 0;
    Endian mEndian = Endian::BigEndian;
};

}  // namespace platform
