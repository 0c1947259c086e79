#pragma once
// Reading a whole file that the program does not control (an asset, an input script, a settings
// file) with a ceiling on its size. The ceiling is checked while reading, so a pipe, a device such
// as /dev/zero or a file that grows under us ends there as well instead of filling memory.
//
//   const std::string script = readWholeFile(path, MAX_SCRIPT_BYTES, "the input script");

#include <cstddef>
#include <string>

namespace platform {

// The file's bytes. IOError naming what and the path when it cannot be opened or read, or when it
// holds more than limit bytes.
std::string readWholeFile(const std::string& path, size_t limit, const std::string& what);

}  // namespace platform
