#include "platform/AssetLoader.h"

#include <optional>

#include "platform/Assets.h"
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
                    AssetFailed failed) {
    later(owner, path, [](const std::string& file) { return loadImageFile(file); }, std::move(loaded),
          std::move(failed));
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
