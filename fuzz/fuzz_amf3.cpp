// Arbitrary bytes into the AMF3 reader. Whatever decodes must encode, and its encoding must read
// back to a value with the very same encoding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/data/Amf3.h"
#include "platform/data/ByteArray.h"
#include "platform/core/Error.h"

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ByteArray in(data, size);
    Value v;
    try {
        v = in.readObject();
    } catch (const IOError&) {
        if (in.position() != 0) std::abort();
        return 0;
    }
    ByteArray once;
    try {
        once.writeObject(v);
    } catch (const ArgumentError&) {
        return 0;  // a sealed member with an empty name has no dynamic encoding
    }
    once.setPosition(0);
    ByteArray twice;
    twice.writeObject(once.readObject());
    if (once.data() != twice.data()) std::abort();
    return 0;
}
