/*
 * Puts generated bytes or text on disk: both public overloads hand a pointer and a length to one
 * helper, which makes the parent folders and replaces the file's old content.
 */
#include "Output.h"

#include <fstream>
#include <stdexcept>

namespace assetgen {

namespace {

void write(const std::filesystem::path& path, const char* data, size_t size) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // A stream that failed to open ignores this write and stays failed, so the check below covers
    // both cases.
    out.write(data, static_cast<std::streamsize>(size));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    write(path, reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void writeFile(const std::filesystem::path& path, const std::string& text) { write(path, text.data(), text.size()); }

}  // namespace assetgen
