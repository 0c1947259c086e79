#pragma once
// Test bodies in a child process of their own, for what must not reach the test process: a lower
// file size limit, fewer privileges, a kill at a random moment.
//
// Root reads and writes whatever the permissions say, so a child that is to meet them gives up
// root for the user "nobody" (when the test runs as another user, the permissions hold already).
//
//   ChildEnd end = runInChild({.unprivileged = true}, [] { return std::string("what it saw"); });
//   if (end.skipped) GTEST_SKIP() << end.trouble;
//   EXPECT_EQ(end.output, "what it saw") << end.trouble;
//
//   pid_t pid = startChild([] { for (;;) work(); });
//   ::kill(pid, SIGKILL);
//   ::waitpid(pid, nullptr, 0);

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <functional>
#include <string>

namespace testsupport {

struct ChildOptions {
    bool unprivileged = false;
    // The soft limit on the size of the files the child writes; writing past it fails with EFBIG.
    rlim_t fileSizeLimit = RLIM_INFINITY;
};

struct ChildEnd {
    std::string output;   // what the body returned
    std::string trouble;  // why the child ended otherwise; "" when it ran to its end
    bool skipped = false;  // the child could not give up root
};

// Limits the size of the files this process writes: past it a write fails with EFBIG, as on a full
// disk, instead of ending the process. RLIM_INFINITY lifts the limit as far as the hard one.
inline void limitFileSize(rlim_t size) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = size == RLIM_INFINITY ? limit.rlim_max : size;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

namespace detail {
constexpr int CANNOT_DROP_ROOT = 77;
constexpr uid_t NOBODY = 65534;
}  // namespace detail

// Runs the body in a forked child as the options say; the text it returns comes back.
inline ChildEnd runInChild(const ChildOptions& options, const std::function<std::string()>& body) {
    int pipe[2];
    if (::pipe(pipe) != 0) return {.output = "", .trouble = "no pipe"};
    const pid_t pid = ::fork();
    if (pid < 0) return {.output = "", .trouble = "no fork"};
    if (pid == 0) {
        ::close(pipe[0]);
        if (options.fileSizeLimit != RLIM_INFINITY) limitFileSize(options.fileSizeLimit);
        if (options.unprivileged && ::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(detail::NOBODY) != 0 || ::setuid(detail::NOBODY) != 0))
            ::_exit(detail::CANNOT_DROP_ROOT);
        std::string out;
        try {
            out = body();
        } catch (const std::exception& e) {
            out = std::string("exception: ") + e.what();
        }
        for (size_t done = 0; done < out.size();) {
            const ssize_t w = ::write(pipe[1], out.data() + done, out.size() - done);
            if (w <= 0) ::_exit(3);
            done += static_cast<size_t>(w);
        }
        // No exit handlers: they belong to the test process.
        ::_exit(0);
    }
    ::close(pipe[1]);
    ChildEnd end;
    char buffer[4096];
    for (ssize_t r; (r = ::read(pipe[0], buffer, sizeof buffer)) != 0;) {
        if (r < 0) break;
        end.output.append(buffer, static_cast<size_t>(r));
    }
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == detail::CANNOT_DROP_ROOT) {
        end.skipped = true;
        end.trouble = "running as root, and root cannot be given up here, so permissions do not hold";
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        end.trouble = WIFSIGNALED(status) ? "the child ended by signal " + std::to_string(WTERMSIG(status))
                                          : "the child exited with " + std::to_string(WEXITSTATUS(status));
    }
    return end;
}

// Starts the body in a forked child that runs until the caller ends it (kill, then waitpid).
inline pid_t startChild(const std::function<void()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        body();
        ::_exit(0);
    }
    return pid;
}

}  // namespace testsupport
