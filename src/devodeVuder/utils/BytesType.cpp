/*
 * Tells a file's kind from its leading bytes by testing fixed patterns in turn; the first match
 * wins.
 */
#include "devodeVuder/utils/BytesType.h"

#include "platform/data/ByteArray.h"
#include "platform/core/Error.h"

namespace devodeVuder {

std::string BytesType::getType(const platform::ByteArray* bytes) {
    const auto& data = platform::deref(bytes, "bytes").data();
    // Padding with 0 spares a size check: the two bytes P and K still give ZIP, and empty data
    // falls through to the empty text.
    auto at = [&](size_t i) -> uint8_t { return i < data.size() ? data[i] : 0; };
    uint8_t b0 = at(0), b1 = at(1), b2 = at(2), b3 = at(3);
    if ((b0 == 'F' || b0 == 'C' || b0 == 'Z') && b1 == 'W' && b2 == 'S') return SWF;
    if (b0 == 0x89 && b1 == 'P' && b2 == 'N' && b3 == 'G') return PNG;
    if (b0 == 0xFF) return JPG;
    if (b0 == 'C' && b1 == 'T' && b2 == 'F') return CTF;
    if (b0 == 'P' && b1 == 'K') return ZIP;
    return "";
}

}  // namespace devodeVuder
