#pragma once
// Small package-level helpers of the framework.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/core/Callback.h"
#include "platform/core/Value.h"

namespace lumen {

// The smallest power of two, at least 1, not below number − 1e-9; an exact power of two is
// returned as it is. RangeError above 2^30, the largest power of two an int holds.
int32_t getNextPowerOfTwo(double number);

// Replaces "{0}", "{1}", … by the texts of the arguments, in order (so a replacement that itself
// holds "{1}" is replaced again by argument 1). Placeholders without an argument stay.
std::string formatStringWith(std::string format, const std::vector<platform::Value>& args);
template <class... A>
std::string formatString(std::string format, A&&... args) {
    return formatStringWith(std::move(format), std::vector<platform::Value>{platform::Value(std::forward<A>(args))...});
}

inline double rad2deg(double rad) { return rad / 3.141592653589793 * 180; }
inline double deg2rad(double deg) { return deg / 180 * 3.141592653589793; }

// An equal text in storage of its own.
inline std::string cleanMasterString(const std::string& str) { return std::string(str.data(), str.size()); }

using platform::execute;

}  // namespace lumen
