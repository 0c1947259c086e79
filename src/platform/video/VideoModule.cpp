// Loads the video module on first use: next to the program, else where the build put it.

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>

#include "platform/video/Ffmpeg.h"

namespace platform::video {

namespace {

constexpr const char* FILE_NAME = "libgloamreach_video.so";

struct Loaded {
    const Module* module = nullptr;
    std::string failure;  // why there is none
};

Loaded load() {
    std::vector<std::string> candidates;
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) candidates.push_back((program.parent_path() / FILE_NAME).string());
#ifdef GLOAMREACH_VIDEO_MODULE
    candidates.push_back(GLOAMREACH_VIDEO_MODULE);
#endif
    Loaded loaded;
    for (const std::string& path : candidates) {
        if (!std::filesystem::exists(path, ec)) continue;
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = ::dlerror();
            loaded.failure = "the video module " + path + " cannot be loaded: " + (why ? why : "unknown");
            return loaded;
        }
        // Kept loaded for the rest of the process: decoders made by it may live until the end.
        using Entry = const Module* (*)();
        auto entry = reinterpret_cast<Entry>(::dlsym(handle, "gloamreach_video_module"));
        const Module* module = entry ? entry() : nullptr;
        if (!module || module->version != MODULE_VERSION) {
            loaded.failure = "the video module " + path + " is not the one this program was built with";
            return loaded;
        }
        loaded.module = module;
        return loaded;
    }
    loaded.failure = std::string("the video module ") + FILE_NAME + " is missing";
    if (!candidates.empty()) loaded.failure += " (looked for at " + candidates.front() + ")";
    return loaded;
}

const Module& module() {
    static std::once_flag once;
    static Loaded loaded;
    std::call_once(once, [] { loaded = load(); });
    if (!loaded.module) throw Error("Videos and cameras cannot be played: " + loaded.failure);
    return *loaded.module;
}

}  // namespace

std::unique_ptr<Decoder> openDecoder(const std::string& path) { return module().openDecoder(path); }
std::unique_ptr<PictureDecoder> openJpegDecoder() { return module().openJpegDecoder(); }
std::unique_ptr<Converter> makeYuyvConverter() { return module().makeYuyvConverter(); }

}  // namespace platform::video
