#pragma once
// A program run as a whole from the test process: forked, exec'd with its arguments (no shell), its
// standard output and error gathered into one text, its exit status; a run past the deadline is
// killed. What differs between runs is in the options:
//
//   const ProgramEnd end = runProgram(GLOAMREACH_APP, {"--headless", "--frames", "10"},
//                                     {.unset = {"DISPLAY"}, .fileSizeLimit = 64});
//   EXPECT_EQ(end.status, 1) << end.output;

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/ChildProcess.h"

namespace testsupport {

struct RunOptions {
    // Environment variables removed, then those set, in the program's environment.
    std::vector<std::string> unset = {};
    std::vector<std::pair<std::string, std::string>> set = {};
    // The soft limit on the size of the files the program writes (writes past it fail as on a full disk).
    rlim_t fileSizeLimit = RLIM_INFINITY;
    // The hang-up ignored, as nohup starts a program; otherwise its default, whatever the test process
    // was started with.
    bool ignoreHangUp = false;
    // A run that takes longer is killed: the time it may take in an optimised build, stretched by
    // GLOAMREACH_TEST_TIME_SCALE in this one (an unoptimised build runs the program slower).
    std::chrono::milliseconds deadline = std::chrono::seconds(120);
    // Called with the program's process id about every 10 ms while it runs.
    std::function<void(pid_t)> meanwhile = {};
};

struct ProgramEnd {
    int status = -1;  // the exit status, or -1 when the run did not exit by itself
    std::string output;  // standard output and error, as they came
};

inline ProgramEnd runProgram(const std::string& program, const std::vector<std::string>& args,
                             const RunOptions& options = {}) {
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0) return {.status = -1, .output = "(no pipe)"};
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(out[0]);
        ::close(out[1]);
        return {.status = -1, .output = "(no fork)"};
    }
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        ::close(out[0]);
        ::close(out[1]);
#ifdef GLOAMREACH_LSAN_OPTIONS
        // A sanitizer build's program leaves out the known third-party leaks, as the tests do,
        // unless whoever runs the test set the options themselves.
        ::setenv("LSAN_OPTIONS", GLOAMREACH_LSAN_OPTIONS, 0);
#endif
        for (const std::string& name : options.unset) ::unsetenv(name.c_str());
        for (const auto& [name, value] : options.set) ::setenv(name.c_str(), value.c_str(), 1);
        if (options.fileSizeLimit != RLIM_INFINITY) limitFileSize(options.fileSizeLimit);
        ::signal(SIGHUP, options.ignoreHangUp ? SIG_IGN : SIG_DFL);
        ::execv(argv[0], argv.data());
        // Said in the output the test reports; write() only, as in any child of a forked process.
        const char says[] = "cannot run ";
        (void)!::write(2, says, sizeof says - 1);
        (void)!::write(2, argv[0], std::strlen(argv[0]));
        (void)!::write(2, "\n", 1);
        ::_exit(127);
    }
    ::close(out[1]);
    ProgramEnd end;
    const auto deadline = std::chrono::steady_clock::now() + options.deadline * GLOAMREACH_TEST_TIME_SCALE;
    for (;;) {
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, 10) > 0) {
            char buffer[4096];
            const ssize_t r = ::read(out[0], buffer, sizeof buffer);
            if (r <= 0) break;
            end.output.append(buffer, static_cast<size_t>(r));
        }
        if (options.meanwhile) options.meanwhile(pid);
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            end.output += "\n(killed: it went on past the deadline)";
            break;
        }
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) end.status = WEXITSTATUS(status);
    return end;
}

}  // namespace testsupport
