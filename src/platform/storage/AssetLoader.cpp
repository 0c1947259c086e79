#include "platform/storage/AssetLoader.h"

#include <future>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "platform/storage/Assets.h"
#include "platform/runtime/Completions.h"
#include "platform/runtime/Workers.h"
#include "platform/core/Error.h"
#include "platform/storage/Files.h"
#include "platform/image/ImageCodec.h"
#include "platform/core/Trace.h"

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

namespace {

// What decoding an image gave: the image, or why there is none.
struct Decoded {
    Ref<BitmapData> image;
    std::string error;
};

Decoded decode(const std::string& file, bool withMipLevels) {
    try {
        Ref<BitmapData> image = loadImageFile(file);
        if (withMipLevels) image->prepareTexels(true);
        return {std::move(image), {}};
    } catch (const Error& e) {
        return {nullptr, e.message()};
    }
}

// Decodings started ahead, by file and whether with mip levels; main thread only. Each is taken
// by one load, which moves the result out: no reference to the image stays behind on another
// thread (reference counts belong to the main thread).
using Decoding = std::shared_ptr<std::future<Decoded>>;
std::map<std::pair<std::string, bool>, Decoding>& prefetched() {
    static std::map<std::pair<std::string, bool>, Decoding> decodings;
    return decodings;
}

}  // namespace

void prefetchAssetImage(const std::string& path, bool withMipLevels) {
    std::string file;
    try {
        file = assetLocation(path);
    } catch (const Error&) {
        return;  // the load itself will say why
    }
    auto& decodings = prefetched();
    const auto key = std::pair(file, withMipLevels);
    if (decodings.count(key)) return;
    decodings.emplace(key, std::make_shared<std::future<Decoded>>(
                                 Workers::instance().run([file, withMipLevels] { return decode(file, withMipLevels); })));
}

void loadAssetImage(const Lifeline& owner, const std::string& path, std::function<void(Ref<BitmapData>)> loaded,
                    AssetFailed failed, bool withMipLevels) {
    const std::string file = assetLocation(path);
    Decoding ahead;
    auto& decodings = prefetched();
    if (const auto it = decodings.find(std::pair(file, withMipLevels)); it != decodings.end()) {
        ahead = std::move(it->second);
        decodings.erase(it);
    }
    // The receivers go back to the main thread in either completion, with whatever they hold.
    CompletionQueue::instance().postWork(
        owner.watch(), [path, file, withMipLevels, ahead, loaded = std::move(loaded),
                        failed = std::move(failed)]() mutable -> std::function<void()> {
            Decoded result = ahead ? ahead->get() : decode(file, withMipLevels);
            if (result.image) return [image = std::move(result.image), loaded = std::move(loaded)] { loaded(image); };
            return [path, message = std::move(result.error), failed = std::move(failed)] {
                if (failed)
                    failed(message);
                else
                    trace("Could not load " + path + ": " + message);
            };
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
