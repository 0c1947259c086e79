#include "platform/AssetLoader.h"

#include <fstream>
#include <iterator>
#include <optional>

#include "platform/Assets.h"
#include "platform/Error.h"
#include "platform/ImageCodec.h"
#include "platform/Trace.h"

namespace platform {

namespace {

// The whole file, or IOError naming it.
std::string readFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw IOError("Cannot read " + file);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw IOError("Cannot read " + file);
    return content;
}

// In the completions of the next run: fetch the file's content, then hand it over. A failure to
// fetch is logged and nothing follows; what the receiver throws is its own.
template <class Fetch, class Loaded>
void later(const Lifeline& owner, const std::string& path, Fetch fetch, Loaded loaded) {
    const std::string file = resolveAsset(path);
    postCompletion(owner, [path, file, fetch = std::move(fetch), loaded = std::move(loaded)] {
        std::optional<decltype(fetch(file))> content;
        try {
            content = fetch(file);
        } catch (const Error& e) {
            trace("Could not load " + path + ": " + e.message());
            return;
        }
        loaded(*content);
    });
}

}  // namespace

void loadAssetImage(const Lifeline& owner, const std::string& path, std::function<void(Ref<BitmapData>)> loaded,
                    bool withMipLevels) {
    const std::string file = resolveAsset(path);
    // The receiver goes back to the main thread in either completion, with whatever it holds.
    CompletionQueue::instance().postWork(
        owner.watch(), [path, file, withMipLevels, loaded = std::move(loaded)]() mutable -> std::function<void()> {
            try {
                Ref<BitmapData> image = loadImageFile(file);
                if (withMipLevels) image->mipLevels();
                return [image = std::move(image), loaded = std::move(loaded)] { loaded(image); };
            } catch (const Error& e) {
                return [path, message = e.message(), loaded = std::move(loaded)] {
                    trace("Could not load " + path + ": " + message);
                };
            }
        });
}

void loadAssetText(const Lifeline& owner, const std::string& path, std::function<void(const std::string&)> loaded) {
    later(owner, path, [](const std::string& file) { return readFile(file); }, std::move(loaded));
}

Ref<ByteArray> readAssetBytes(const std::string& path) {
    const std::string content = readFile(resolveAsset(path));
    return makeRef<ByteArray>(reinterpret_cast<const uint8_t*>(content.data()), content.size());
}

}  // namespace platform
