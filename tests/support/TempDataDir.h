#pragma once
// A fresh data folder for the stores for the life of a test, removed afterwards; the user's own
// folder is never touched.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/storage/SharedObject.h"

namespace testsupport {

class TempDataDir {
public:
    TempDataDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "gloamreach-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        mPath = pattern;
        platform::SharedObject::setDataDirectory(mPath.string());
    }
    ~TempDataDir() {
        platform::SharedObject::setDataDirectory("");
        std::error_code ec;
        std::filesystem::remove_all(mPath, ec);
    }
    TempDataDir(const TempDataDir&) = delete;
    TempDataDir& operator=(const TempDataDir&) = delete;

    const std::filesystem::path& path() const { return mPath; }
    std::filesystem::path file(const std::string& name) const { return mPath / name; }

    // Drops every open store so that the next open reads the files again, as a new process would.
    static void reload() { platform::SharedObject::unloadAll(); }

    static std::vector<uint8_t> bytes(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void write(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Names of the files in the folder that start with the prefix.
    std::vector<std::string> filesStartingWith(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(mPath))
            if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path().filename().string());
        return out;
    }

private:
    std::filesystem::path mPath;
};

}  // namespace testsupport
