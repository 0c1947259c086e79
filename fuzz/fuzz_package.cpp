// Arbitrary bytes into the package unpacker, two ways: as a whole package, and as the two payloads
// of a well-formed package (so that the AMF3 reader is reached behind valid zlib streams). Either
// it unpacks, or it fails with one of its two messages; the input is never changed. What unpacks
// goes on to the skeleton and atlas readers, which may refuse it but never crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "devodeVuder/objects/DataParser.h"
#include "devodeVuder/objects/DataSerializer.h"
#include "platform/data/ByteArray.h"
#include "platform/core/Error.h"
#include "platform/core/Trace.h"

using namespace devodeVuder;
using namespace platform;

namespace {

void unpack(const ByteArray& input) {
    std::vector<uint8_t> before = input.data();
    Ref<DecompressedData> unpacked;
    try {
        unpacked = DataSerializer::decompressData(&input);
    } catch (const Error& e) {
        if (e.message() != "Data error!" && e.message() != "Nonsupport data!") std::abort();
    }
    if (input.data() != before) std::abort();
    if (!unpacked) return;
    try {
        DataParser::parseData(unpacked->devodeVuderData);
    } catch (const Error&) {
    }
    try {
        DataParser::parseTextureAtlasData(unpacked->textureAtlasData);
    } catch (const Error&) {
    }
}

void appendBlock(ByteArray& out, const uint8_t* data, size_t size) {
    ByteArray block(data, size);
    block.compress();
    out.setPosition(out.length());
    out.writeBytes(block);
    out.writeInt(static_cast<int32_t>(block.length()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TraceCapture quiet;
    if (size == 0) return 0;
    if (data[0] & 1) {
        unpack(ByteArray(data + 1, size - 1));
        return 0;
    }
    // Payload mode: the second byte splits the rest into the atlas and the skeleton payloads.
    if (size < 2) return 0;
    size_t rest = size - 2;
    size_t split = rest ? data[1] % (rest + 1) : 0;
    ByteArray pack;
    pack.writeByte(0xFF);
    appendBlock(pack, data + 2, split);
    appendBlock(pack, data + 2 + split, rest - split);
    unpack(pack);
    return 0;
}
