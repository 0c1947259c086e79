#pragma once
// The kind of an image file, told by its first bytes.

#include <string>

namespace platform {
class ByteArray;
}

namespace devodeVuder {

class BytesType {
public:
    static inline const std::string SWF = "swf";
    static inline const std::string PNG = "png";
    static inline const std::string JPG = "jpg";
    static inline const std::string CTF = "ctf";
    static inline const std::string ZIP = "zip";

    // The kind whose pattern bytes 0 to 3 match first (bytes past the end count as 0), or "" when
    // none does. A null array raises the null-reference error.
    static std::string getType(const platform::ByteArray* bytes);
};

}  // namespace devodeVuder
