// The game's saving as a whole program: a run that cannot write its saves says so and fails, and a
// stop signal (interrupt, terminate, hang-up) ends a run as closing the window does, with the
// stores saved.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/settings/Settings.h"
#include "platform/storage/SharedObject.h"
#include "support/ChildProcess.h"
#include "support/TempDataDir.h"

using testsupport::TempDataDir;

namespace {

struct Ended {
    int status = -1;  // the exit status, or -1 when the run did not exit by itself
    std::string output;
};

// Runs gloamreach headless for the frames with its stores in the folder, its files limited to
// the size (writes past it fail as on a full disk), the hang-up ignored when asked (as nohup
// starts a program). While it runs, `meanwhile` is called with its process id about every 10 ms.
// A run that takes more than 60 s is killed.
Ended runGame(const std::string& dataDir, int frames, rlim_t fileSizeLimit,
              const std::function<void(pid_t)>& meanwhile = [](pid_t) {}, bool ignoreHangUp = false) {
    const std::vector<std::string> args = {GLOAMREACH_APP, "--headless", "--frames", std::to_string(frames), "--renderer",
                                           "soft", "--seed", "3", "--lang", "eng", "--data-dir", dataDir, "--res",
                                           GLOAMREACH_SOURCE_DIR};
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        ::close(out[0]);
        ::close(out[1]);
        if (fileSizeLimit != RLIM_INFINITY) testsupport::limitFileSize(fileSizeLimit);
        // Whatever the test process was started with.
        ::signal(SIGHUP, ignoreHangUp ? SIG_IGN : SIG_DFL);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    Ended ended;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, 10) > 0) {
            char buffer[4096];
            const ssize_t r = ::read(out[0], buffer, sizeof buffer);
            if (r <= 0) break;
            ended.output.append(buffer, static_cast<size_t>(r));
        }
        meanwhile(pid);
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ended.output += "\n(killed: it took too long)";
            break;
        }
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) ended.status = WEXITSTATUS(status);
    return ended;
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
    const Ended ended = runGame(data, 60, 64);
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
        const Ended ended = runGame(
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
