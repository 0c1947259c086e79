#pragma once
// How a filter's output is combined with the filtered object itself.

#include <string>

namespace lumen {

class FragmentFilterMode {
public:
    FragmentFilterMode() = delete;

    // The output is drawn under the object.
    static inline const std::string BELOW = "below";
    // Only the output is drawn.
    static inline const std::string REPLACE = "replace";
    // The output is drawn over the object.
    static inline const std::string ABOVE = "above";
};

}  // namespace lumen
