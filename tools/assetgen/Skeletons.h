#pragma once
// The two skeleton packages: `human` (figures, value bars, effects, the battle lamp) and `Overlay`
// (the lamp light), each a packed container of its atlas picture, atlas data and skeleton data in
// the "4.0" object form.

#include <filesystem>

#include "platform/data/ByteArray.h"
#include "platform/core/Object.h"

namespace assetgen {

platform::Ref<platform::ByteArray> humanPackage();
platform::Ref<platform::ByteArray> overlayPackage();

void writeSkeletonPackages(const std::filesystem::path& folder);

}  // namespace assetgen
