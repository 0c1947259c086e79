/*
 * Maps the application's relative paths to file names under one process-wide folder, refusing a
 * path that could climb out before any file is touched.
 */
#include "platform/storage/Assets.h"

#include <filesystem>
#include <system_error>

#include "platform/core/Error.h"

namespace platform {

namespace {
std::string& root() {
    static std::string folder;
    return folder;
}
}  // namespace

const std::string& assetRoot() { return root(); }

// Trailing slashes go, but a lone "/" stays: "/data//" becomes "/data", while "/" must not become
// empty, since empty means the current folder.
void setAssetRoot(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    root() = std::move(folder);
}

std::string resolveAsset(std::string_view path) {
    if (path.empty()) throw ArgumentError("An asset path is empty");
    if (path.front() == '/') throw ArgumentError("An asset path must be relative: " + std::string(path));
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        // Whole parts are compared, so "a/../b" throws while "a..b/c" passes.
        if (path.substr(start, end - start) == "..")
            throw ArgumentError("An asset path must stay inside the assets: " + std::string(path));
        start = end + 1;
    }
    if (root().empty()) return std::string(path);
    return root() + (root().back() == '/' ? "" : "/") + std::string(path);
}

std::string assetLocation(std::string_view path) {
    const std::string file = resolveAsset(path);
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(file, error);
    return error ? file : absolute.lexically_normal().string();
}

}  // namespace platform
