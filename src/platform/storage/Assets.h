#pragma once
// Where the application's own files ("res/sound/click.mp3", "res/map.png", …) are found: paths
// relative to one folder, the asset root. It is the folder set by the host (--res), else the
// current folder.

#include <string>
#include <string_view>

namespace platform {

const std::string& assetRoot();
// An empty folder means the current folder again.
void setAssetRoot(std::string folder);

// The file an application path names. The paths are the application's own, but they still become
// file names: ArgumentError for an empty path, an absolute one, or one with a ".." part.
std::string resolveAsset(std::string_view path);
// The same file as an absolute path: what messages name, so that a person can find it.
std::string assetLocation(std::string_view path);

}  // namespace platform
