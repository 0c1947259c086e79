#pragma once
// Writing generated files; the folder is made when missing.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace assetgen {

void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
void writeFile(const std::filesystem::path& path, const std::string& text);

}  // namespace assetgen
