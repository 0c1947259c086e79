// The game's saving as a whole program: a run that cannot write its saves says so and fails, and a
// stop signal (interrupt, terminate, hang-up) ends a run as closing the window does, with the
// stores saved.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/settings/Settings.h"
#include "platform/storage/SharedObject.h"
#include "support/RunProgram.h"
#include "support/TempDataDir.h"

using testsupport::TempDataDir;

namespace {

using testsupport::ProgramEnd;

// Runs gloamreach headless for the frames with its stores in the folder, its files limited to
// the size (writes past it fail as on a full disk), the hang-up ignored when asked (as nohup
// starts a program). While it runs, `meanwhile` is called with its process id about every 10 ms.
// A run that takes more than 60 s (in an optimised build) is killed.
ProgramEnd runGame(const std::string& dataDir, int frames, rlim_t fileSizeLimit,
                   const std::function<void(pid_t)>& meanwhile = {}, bool ignoreHangUp = false) {
    return testsupport::runProgram(GLOAMREACH_APP,
                                   {"--headless", "--frames", std::to_string(frames), "--renderer", "soft", "--seed",
                                    "3", "--lang", "eng", "--data-dir", dataDir, "--res", GLOAMREACH_SOURCE_DIR},
                                   {.fileSizeLimit = fileSizeLimit,
                                    .ignoreHangUp = ignoreHangUp,
                                    .deadline = std::chrono::seconds(60),
                                    .meanwhile = meanwhile});
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

}  // namespace

TEST(Saving, ARunThatCannotWriteItsSavesTellsThePlayerOnceAndFails) {
    TempDataDir dir;
    const std::string data = dir.path().string() + "/data";
    const std::string settings = data + "/Gloamreachsysinfo.store";
    // A disk as full as can be: no store file fits.
    const ProgramEnd ended = runGame(data, 60, 64);
    EXPECT_EQ(ended.status, 1) << ended.output;
    EXPECT_EQ(occurrences(ended.output, "Notice: Your progress could not be saved: " + settings), 1u) << ended.output;
    EXPECT_EQ(occurrences(ended.output, "gloamreach: progress not saved: " + settings), 1u) << ended.output;
    // Neither a torn store nor a leftover (a store small enough for the limit may be there).
    for (const auto& entry : std::filesystem::directory_iterator(data)) {
        const std::string file = entry.path().filename().string();
        EXPECT_EQ(file.find(".tmp"), std::string::npos) << file;
        EXPECT_NE(file.rfind("Gloamreachsysinfo", 0), 0u) << file;
    }
}

TEST(Saving, AStopSignalEndsTheRunAndTheStoresAreSaved) {
    struct Case {
        int signal;
        bool ignoreHangUp = false;
        int ends = signal;  // the signal the run ends with
    };
    // A run that ignores the hang-up (started by nohup) keeps going until it is told to stop another way.
    const Case cases[] = {{SIGINT}, {SIGTERM}, {SIGHUP}, {.signal = SIGHUP, .ignoreHangUp = true, .ends = SIGTERM}};
    for (const Case& c : cases) {
        SCOPED_TRACE(strsignal(c.signal) + std::string(c.ignoreHangUp ? ", ignored" : ""));
        TempDataDir dir;
        const std::string data = dir.path().string() + "/data";
        int sent = 0;
        // Once start-up has written the settings, the run is told to stop long before its frames are
        // up; a run that goes on is told again a second later, with the signal it ends with.
        std::chrono::steady_clock::time_point firstAt;
        const ProgramEnd ended = runGame(
            data, 1000000, RLIM_INFINITY,
            [&](pid_t pid) {
                if (sent == 0 && std::filesystem::exists(data + "/Gloamreachsysinfo.store") && ::kill(pid, c.signal) == 0) {
                    sent = 1;
                    firstAt = std::chrono::steady_clock::now();
                }
                if (sent == 1 && c.ends != c.signal && std::chrono::steady_clock::now() - firstAt > std::chrono::seconds(1) &&
                    ::kill(pid, c.ends) == 0)
                    sent = 2;
            },
            c.ignoreHangUp);
        ASSERT_EQ(sent, c.ends == c.signal ? 1 : 2);
        EXPECT_EQ(ended.status, 128 + c.ends) << ended.output;
        EXPECT_EQ(ended.output.find("not saved"), std::string::npos) << ended.output;
        platform::SharedObject::setDataDirectory(data);
        auto so = game::openSettings();
        EXPECT_EQ(so->opened(), platform::SharedObject::Opened::Read);
        EXPECT_EQ(so->data().get(game::settings::FWIDTH).toNumber(), 640);
    }
}
