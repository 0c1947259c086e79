#pragma once
// What unpacking a skeleton package yields: the image kind and bytes, and the two decoded values.
// It decodes its image and dispatches the runtime's events: "complete" once the image is there, or
// "error" (a NativeErrorEvent) when the bytes are no PNG or JPEG image. Movie and "ctf" images are
// never run or interpreted: they count as undecodable.

#include <string>

#include "platform/data/ByteArray.h"
#include "platform/image/BitmapData.h"
#include "platform/runtime/Completions.h"
#include "platform/native/NativeEventDispatcher.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace devodeVuder {

class DecompressedData : public platform::NativeEventDispatcher {
public:
    std::string qualifiedClassName() const override { return "devodeVuder.objects::DecompressedData"; }

    // Starts decoding the image bytes and returns at once; the result arrives with the completions
    // of a later frame (when the record still lives then).
    void parseTextureAtlasBytes();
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

private:
    // The decoded image, or why there is none.
    void loaderCompleteHandler(const platform::Ref<platform::BitmapData>& image, const std::string& failure);
    platform::Lifeline mLifeline;
};

}  // namespace devodeVuder
