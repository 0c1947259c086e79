/*
 * Turns the image bytes of an unpacked package into a bitmap without blocking the caller. Both
 * early failures and decoding results end in one handler, which stores the image or logs the
 * reason, then dispatches the matching event.
 */
#include "devodeVuder/objects/DecompressedData.h"

#include "platform/core/Error.h"
#include "platform/image/ImageCodec.h"
#include "platform/native/NativeEvent.h"
#include "platform/core/Trace.h"

namespace devodeVuder {

void DecompressedData::parseTextureAtlasBytes() {
    std::string failure;
    if (textureBytesDataType != "png" && textureBytesDataType != "jpg")
        failure = "a " + textureBytesDataType + " image is not decoded";
    else if (!textureAtlasBytes)
        failure = "no image bytes";
    if (!failure.empty()) {
        // Posted rather than called directly, so that listeners added right after this call still
        // get the error.
        platform::postCompletion(mLifeline, [this, failure] { loaderCompleteHandler(nullptr, failure); });
        return;
    }
    // Decoded on a thread of its own, out of the frames: only a plain copy of the bytes goes there,
    // and the image comes back whole (reference counts belong to the main thread).
    platform::CompletionQueue::instance().postWork(
        mLifeline.watch(), [this, bytes = textureAtlasBytes->data()]() -> std::function<void()> {
            // Runs on the worker: it touches only the copied bytes, and the returned function
            // carries the outcome back to the main thread.
            try {
                platform::Ref<platform::BitmapData> image = platform::decodeImage(bytes.data(), bytes.size());
                return [this, image = std::move(image)] { loaderCompleteHandler(image, {}); };
            } catch (const platform::Error& e) {
                return [this, failure = e.message()] { loaderCompleteHandler(nullptr, failure); };
            }
        });
}

void DecompressedData::loaderCompleteHandler(const platform::Ref<platform::BitmapData>& image,
                                             const std::string& failure) {
    // A listener may drop the last reference to this record during the dispatch; this keeps it
    // alive until the handler ends.
    platform::KeepAlive keep(this);
    if (!failure.empty()) {
        platform::trace("[devodeVuder] cannot decode the atlas image of " + name + ": " + failure);
        platform::Ref<platform::NativeErrorEvent> event =
            platform::makeRef<platform::NativeErrorEvent>(platform::NativeErrorEvent::ERROR, failure);
        dispatchEvent(event.get());
        return;
    }
    // Set before the event goes out, because listeners of "complete" read it.
    textureAtlas = image;
    platform::Ref<platform::NativeEvent> event = platform::makeRef<platform::NativeEvent>(platform::NativeEvent::COMPLETE);
    dispatchEvent(event.get());
}

// Releases only this record's references. A decode under way has its own copy of the bytes and is
// not disturbed.
void DecompressedData::dispose() {
    devodeVuderData = nullptr;
    textureAtlasData = nullptr;
    textureAtlasBytes = nullptr;
    textureAtlas = nullptr;
}

}  // namespace devodeVuder
