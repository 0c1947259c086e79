#include "platform/AssetLoader.h"

#include <optional>

#include "platform/Assets.h"
#include "platform/Completions.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "platform/ImageCodec.h"
#include "platform/Trace.h"

namespace platform {

namespace {

std::string readFile(const std::string& file) { return readWholeFile(file, MAX_ASSET_BYTES, "the asset"); }

// In the completions of the next run: fetch the file's content, then hand it over. A failure to
// fetch goes to failed, or to the log when nobody asked; what the receivers throw is their own.
template <class Fetch, class Loaded>
void later(const Lifeline& owner, const std::string& path, Fetch fetch, Loaded loaded, AssetFailed failed) {
    const std::string file = assetLocation(path);
    postCompletion(owner, [path, file, fetch = std::move(fetch), loaded = std::move(loaded),
                           failed = std::move(failed)] {
        std::optional<decltype(fetch(file))> content;
        try {
            content = fetch(file);
        } catch (const Error& e) {
            if (failed)
                failed(e.message());
            else
                trace("Could not load " + path + ": " + e.message());
            return;
        }
        loaded(*content);
    });
}

}  // namespace

void loadAssetImage(const Lifeline& owner, const std::string& path, std::function<void(Ref<BitmapData>)> loaded,
                    AssetFailed failed, bool withMipLevels) {
    const std::string file = assetLocation(path);
    // The receivers go back to the main thread in either completion, with whatever they hold.
    CompletionQueue::instance().postWork(
        owner.watch(), [path, file, withMipLevels, loaded = std::move(loaded),
                        failed = std::move(failed)]() mutable -> std::function<void()> {
            try {
                Ref<BitmapData> image = loadImageFile(file);
                if (withMipLevels) image->prepareTexels(true);
                return [image = std::move(image), loaded = std::move(loaded)] { loaded(image); };
            } catch (const Error& e) {
                return [path, message = e.message(), failed = std::move(failed)] {
                    if (failed)
                        failed(message);
                    else
                        trace("Could not load " + path + ": " + message);
                };
            }
        });
}

void loadAssetText(const Lifeline& owner, const std::string& path, std::function<void(const std::string&)> loaded,
                   AssetFailed failed) {
    later(owner, path, [](const std::string& file) { return readFile(file); }, std::move(loaded), std::move(failed));
}

Ref<ByteArray> readAssetBytes(const std::string& path) {
    const std::string content = readFile(assetLocation(path));
    return makeRef<ByteArray>(reinterpret_cast<const uint8_t*>(content.data()), content.size());
}

}  // namespace platform
