#include "Skeletons.h"

namespace assetgen {
void writeSkeletonPackages(const std::filesystem::path&) {}
}  // namespace assetgen
