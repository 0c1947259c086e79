#pragma once
// Loading the application's own files (paths under the asset root, Assets.h) as the original
// runtime's loaders did: a load is asked for now and its result arrives later, between frames,
// through the completion queue — never inside the call that asked for it. A file that cannot be
// read or decoded is logged and its load never completes, as a failed load of the original
// reported nothing to the game.
//
//   loadAssetImage(mLifeline, "res/map.png", [this](Ref<BitmapData> sheet) { … });
//   loadAssetText(mLifeline, "res/map.xml", [this](const std::string& xml) { … });

#include <functional>
#include <string>

#include "platform/BitmapData.h"
#include "platform/ByteArray.h"
#include "platform/Completions.h"

namespace platform {

// The image (PNG or JPEG), read and decoded on a thread of its own (CompletionQueue::postWork),
// with its mip levels made there too when asked (for a mip-mapped texture). ArgumentError at
// once for a path that leaves the assets.
void loadAssetImage(const Lifeline& owner, const std::string& path, std::function<void(Ref<BitmapData>)> loaded,
                    bool withMipLevels = false);
// The file's text.
void loadAssetText(const Lifeline& owner, const std::string& path, std::function<void(const std::string&)> loaded);
// The file's bytes, read now; IOError naming the path when it cannot be read.
Ref<ByteArray> readAssetBytes(const std::string& path);

}  // namespace platform
