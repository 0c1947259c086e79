#pragma once
// Writing the tool's result without harm to anything already there: the bytes go to a file
// "<path>.part" that this run creates itself (never an existing file, link, device or pipe), which
// is renamed over the path only once it is whole. The path itself may name a regular file, which
// is replaced, or nothing.

#include <cstdint>
#include <string>
#include <vector>

namespace ctftool {

// IOError unless path names a regular file or nothing (a link, a folder, a device or a pipe is
// refused, by name of what it is).
void checkOutput(const std::string& path);

// Writes bytes to path through "<path>.part", checking path again right before the rename. IOError
// with the reason when "<path>.part" exists already, cannot be written, or the rename fails; the
// part file is gone afterwards whatever failed.
void writeOutput(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace ctftool
