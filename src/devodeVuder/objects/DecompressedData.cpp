#include "devodeVuder/objects/DecompressedData.h"

#include "platform/core/Error.h"
#include "platform/image/ImageCodec.h"
#include "platform/native/NativeEvent.h"
#include "platform/core/Trace.h"

namespace devodeVuder {

void DecompressedData::parseTextureAtlasBytes() {
    platform::postCompletion(mLifeline, [this] { loaderCompleteHandler(); });
}

void DecompressedData::loaderCompleteHandler() {
    platform::KeepAlive keep(this);
    std::string failure;
    if (textureBytesDataType != "png" && textureBytesDataType != "jpg") {
        failure = "a " + textureBytesDataType + " image is not decoded";
    } else if (!textureAtlasBytes) {
        failure = "no image bytes";
    } else {
        try {
            textureAtlas = platform::decodeImage(*textureAtlasBytes);
        } catch (const platform::Error& e) {
            failure = e.message();
        }
    }
    if (!failure.empty()) {
        platform::trace("[devodeVuder] cannot decode the atlas image of " + name + ": " + failure);
        platform::Ref<platform::NativeErrorEvent> event =
            platform::makeRef<platform::NativeErrorEvent>(platform::NativeErrorEvent::ERROR, failure);
        dispatchEvent(event.get());
        return;
    }
    platform::Ref<platform::NativeEvent> event = platform::makeRef<platform::NativeEvent>(platform::NativeEvent::COMPLETE);
    dispatchEvent(event.get());
}
void DecompressedData::dispose() {
    devodeVuderData = nullptr;
    textureAtlasData = nullptr;
    textureAtlasBytes = nullptr;
    textureAtlas = nullptr;
}

}  // namespace devodeVuder
