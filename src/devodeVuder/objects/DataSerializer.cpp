#include "devodeVuder/objects/DataSerializer.h"

#include <exception>

#include "devodeVuder/utils/BytesType.h"
#include "platform/core/Error.h"
#include "platform/core/Numbers.h"
#include "platform/core/Trace.h"

namespace devodeVuder {

using platform::ByteArray;
using platform::Ref;
using platform::Value;

namespace {

// Takes the last block of copy (its length is the last four bytes) into scratch, inflates and
// decodes it, then cuts the block and its length off copy.
Value takeLastBlock(ByteArray& copy, ByteArray& scratch) {
    copy.setPosition(copy.length() - 4u);  // wraps past the end when shorter, and the read fails
    int32_t blockLength = copy.readInt();
    // A negative length wraps to an offset past the end, which the append refuses.
    uint32_t start = platform::toUint32(double(copy.length()) - 4 - blockLength);
    scratch.writeBytes(copy, start, platform::toUint32(blockLength));
    scratch.uncompress("zlib", DataSerializer::MAX_BLOCK_SIZE);
    Value v = scratch.readObject();
    scratch.setLength(0);
    copy.setLength(start);
    return v;
}

void appendBlock(ByteArray& out, ByteArray& block, const Value& v) {
    block.setLength(0);
    block.writeObject(v);
    block.compress();
    out.setPosition(out.length());
    out.writeBytes(block);
    out.writeInt(static_cast<int32_t>(block.length()));
}

}  // namespace

Ref<DecompressedData> DataSerializer::decompressData(const ByteArray* inputByteArray) {
    std::string type = BytesType::getType(inputByteArray);
    if (type != BytesType::SWF && type != BytesType::PNG && type != BytesType::JPG && type != BytesType::CTF)
        throw platform::Error("Nonsupport data!");
    Value skeleton, atlas;
    auto copy = platform::makeRef<ByteArray>();
    try {
        ByteArray scratch;
        copy->writeBytes(*inputByteArray);
        skeleton = takeLastBlock(*copy, scratch);
        atlas = takeLastBlock(*copy, scratch);
    } catch (const std::exception& e) {
        platform::trace("[devodeVuder] damaged package:", e.what());
        throw platform::Error("Data error!");
    }
    copy->setPosition(0);
    auto result = platform::makeRef<DecompressedData>();
    result->textureBytesDataType = type;
    result->devodeVuderData = skeleton;
    result->textureAtlasData = atlas;
    result->textureAtlasBytes = copy;
    return result;
}

Ref<ByteArray> DataSerializer::compressDataToByteArray(const Value& devodeVuderData, const Value& textureAtlasData,
                                                       const ByteArray* textureAtlasBytes) {
    auto out = platform::makeRef<ByteArray>();
    out->writeBytes(platform::deref(textureAtlasBytes, "textureAtlasBytes"));
    ByteArray block;
    appendBlock(*out, block, textureAtlasData);
    appendBlock(*out, block, devodeVuderData);
    return out;
}

}  // namespace devodeVuder
