#pragma once
// Loading the application's own files (paths under the asset root, Assets.h) as the original
// runtime's loaders did: a load is asked for now and its result arrives later, between frames,
// through the completion queue — never inside the call that asked for it. A file that cannot be
// read or decoded is logged and its load never completes; a caller that cannot do without it is
// told why instead, in the same way.
//
//   loadAssetImage(mLifeline, "res/map.png", [this](Ref<BitmapData> sheet) { … },
//                  [this](const std::string& why) { … });
//   loadAssetText(mLifeline, "res/map.xml", [this](const std::string& xml) { … });

#include <functional>
#include <string>

#include "platform/image/BitmapData.h"
#include "platform/data/ByteArray.h"
#include "platform/runtime/Completions.h"

namespace platform {

// Asset files are read whole; none of the application's comes near this.
inline constexpr size_t MAX_ASSET_BYTES = size_t(64) << 20;

// Why a load failed, naming the file where the asset was looked for. A load given one leaves the
// telling to it.
using AssetFailed = std::function<void(const std::string& why)>;

// The image (PNG or JPEG), read and decoded on a thread of its own (CompletionQueue::postWork),
// with the texels of a mip-mapped texture made there too when asked (BitmapData::prepareTexels). ArgumentError at once
// for a path that leaves the assets.
void loadAssetImage(const Lifeline& owner, const std::string& path, std::function<void(Ref<BitmapData>)> loaded,
                    AssetFailed failed = {}, bool withMipLevels = false);
// Starts reading and decoding the image now, on a thread of its own, for a loadAssetImage of the
// same path (and the same withMipLevels) still to come, which then takes this result instead of
// decoding again; its completion keeps the place of that call. For the few large images a
// screen cannot do without, so that their decoding overlaps what comes before.
void prefetchAssetImage(const std::string& path, bool withMipLevels = false);
// The file's text.
void loadAssetText(const Lifeline& owner, const std::string& path, std::function<void(const std::string&)> loaded,
                   AssetFailed failed = {});
// The file's bytes, read now; IOError naming the file when it cannot be read.
Ref<ByteArray> readAssetBytes(const std::string& path);

}  // namespace platform
