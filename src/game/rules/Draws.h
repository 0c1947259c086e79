#pragma once
// The three primitives every rule draws with: r, a fresh uniform number in [0, 1) from the one
// process source; near(x), the nearest whole number with halves going up; int(x), truncation
// towards zero. Distributions follow from them exactly: near(r × (n − 1)) as a list index makes
// the first and last elements half as likely, and the rules rely on that, so no library
// distribution may stand in for these.

#include <cstdint>

#include "platform/core/Numbers.h"
#include "platform/runtime/Random.h"

namespace game {

inline int32_t near(double x) noexcept { return platform::toInt32(platform::mathRound(x)); }

inline int32_t truncate(double x) noexcept { return platform::toInt32(x); }

// near(r × scale) with a fresh draw.
inline int32_t drawNear(double scale) { return near(platform::random() * scale); }

// A list index drawn as near(r × (n − 1)); n must be at least 1.
inline int32_t drawIndex(size_t n) { return drawNear(static_cast<double>(n) - 1); }

}  // namespace game
