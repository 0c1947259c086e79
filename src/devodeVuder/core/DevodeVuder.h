#pragma once
#include <string>

namespace devodeVuder {

// Version texts of the library and of the data formats it knows.
class DevodeVuder {
public:
    static inline const std::string VERSION = "4.1";
    // The newest data format.
    static inline const std::string DATA_VERSION = "4.0";
    // The format whose transforms are relative to the parent bone.
    static inline const std::string PARENT_COORDINATE_DATA_VERSION = "3.0";
};

}  // namespace devodeVuder
