#pragma once
// Short hands for writing skeleton data in object form inside tests, and a comparison that takes
// NaN as equal to NaN.

#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>

#include "platform/core/Value.h"

namespace testsupport {

inline platform::Value obj(std::initializer_list<std::pair<std::string, platform::Value>> props) {
    return platform::Value::newObject(props);
}
inline platform::Value list(std::initializer_list<platform::Value> items) { return platform::Value::newArray(items); }

inline bool same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

}  // namespace testsupport
