// The game with another allocator preloaded, as a profiler, a heap checker or a user's system puts
// one in: every block the program or a library it loads (the OpenGL driver among them) frees must
// go back to the allocator that made it, whichever that is. A program that defined any of the
// allocator's functions itself would come first in the lookup, before the preloaded library, and
// hand that library's blocks to the C library's heap.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "game/view/Loadingstage.h"
#include "platform/image/ImageCodec.h"
#include "support/RunProgram.h"
#include "support/TempDataDir.h"

namespace {

using testsupport::ProgramEnd;
using testsupport::runProgram;

struct Preload {
    const char* name;
    const char* library;  // as LD_PRELOAD takes it: found where the dynamic linker finds libraries
    std::vector<std::pair<std::string, std::string>> settings;
};

void PrintTo(const Preload& preload, std::ostream* out) { *out << preload.library; }

class PreloadedAllocator : public ::testing::TestWithParam<Preload> {};

// --version, then a headless run on each device through the loading screen's arrival.
TEST_P(PreloadedAllocator, TheGameRunsOnBothDevices) {
    const Preload& preload = GetParam();
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer build brings its own allocator, and its runtime refuses to start after "
                 << preload.library;
#endif
    testsupport::RunOptions options{.set = preload.settings};
    options.set.emplace_back("LD_PRELOAD", preload.library);

    const ProgramEnd version = runProgram(GLOAMREACH_APP, {"--version"}, options);
    // The dynamic linker says so, and runs the program without it, where it finds no such library.
    if (const size_t said = version.output.find("cannot be preloaded"); said != std::string::npos) {
        const size_t from = version.output.rfind('\n', said) + 1;  // npos + 1: from the start
        GTEST_SKIP() << preload.library << " is not installed here (scripts/setup installs jemalloc): "
                     << version.output.substr(from, version.output.find('\n', said) - from);
    }
    EXPECT_EQ(version.status, 0) << version.output;
    EXPECT_EQ(version.output.rfind("gloamreach ", 0), 0u) << version.output;

    for (const char* renderer : {"soft", "gl"}) {
        SCOPED_TRACE(renderer);
        testsupport::TempDataDir dir;
        const std::string shot = (dir.path() / "loading.png").string();
        const ProgramEnd run = runProgram(
            GLOAMREACH_APP, {"--headless", "--frames", "60", "--renderer", renderer, "--seed", "7", "--data-dir",
                             (dir.path() / "data").string(), "--res", GLOAMREACH_SOURCE_DIR, "--screenshot", "60:" + shot},
            options);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(platform::loadImageFile(shot)->getPixel(20, 20), game::Loadingstage::BACKDROP);
    }
}

INSTANTIATE_TEST_SUITE_P(, PreloadedAllocator,
                         ::testing::Values(Preload{"Jemalloc", "libjemalloc.so.2", {}},
                                           // glibc's own heap checker, strictest setting: stops the
                                           // program at the first block freed to the wrong heap.
                                           Preload{"TheCLibrarysChecker", "libc_malloc_debug.so.0", {{"MALLOC_CHECK_", "3"}}}),
                         [](const ::testing::TestParamInfo<Preload>& p) { return std::string(p.param.name); });

}  // namespace
