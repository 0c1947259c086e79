#pragma once
// What unpacking a skeleton package yields: the image kind and bytes, and the two decoded values.
// It dispatches the runtime's events ("complete" once its image is decoded).

#include <string>

#include "platform/ByteArray.h"
#include "platform/NativeEventDispatcher.h"
#include "platform/Object.h"
#include "platform/Value.h"

namespace devodeVuder {

class DecompressedData : public platform::NativeEventDispatcher {
public:
    std::string qualifiedClassName() const override { return "devodeVuder.objects::DecompressedData"; }

    // Drops the values, the image bytes and the decoded image; name and kind stay readable.
    void dispose();

    // The name the skeleton data and the atlas are registered under; set by the record's user.
    std::string name;
    // "swf", "png", "jpg" or "ctf".
    std::string textureBytesDataType;
    platform::Value devodeVuderData;
    platform::Value textureAtlasData;
    // The unpacker's own copy of the package, cut to the image.
    platform::Ref<platform::ByteArray> textureAtlasBytes;
    // The decoded image, null until decoding completes; its taker owns it.
    platform::Ref<platform::Object> textureAtlas;
};

}  // namespace devodeVuder
