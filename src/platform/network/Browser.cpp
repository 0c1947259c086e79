/*
 * Checks a web address, hands it to the desktop's opener and shows it to the player when that
 * fails. Failure arrives by two routes: at once, when the opener cannot be started, or later, when
 * a detached thread sees it end badly and posts a completion. The launcher is a process-wide slot;
 * with a replacement installed, only the immediate route is handled here.
 */
#include "platform/network/Browser.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <thread>
#include <utility>

#include "platform/runtime/Completions.h"
#include "platform/native/Notice.h"
#include "platform/core/Trace.h"

extern char** environ;

namespace platform {

namespace {
ProgramLauncher& launcher() {
    static ProgramLauncher l;
    return l;
}
constexpr size_t kMaxAddress = 2048;
// The owner of the launched programs' completions: the process.
const Lifeline& launches() {
    static const Lifeline process;
    return process;
}

// Long enough to copy the address by hand; a tap closes it sooner.
constexpr double ADDRESS_SECONDS = 30;
void showAddress(const std::string& url) { showNotice(say(Say::BrowserFailed, {url}), ADDRESS_SECONDS); }
}  // namespace

bool isBrowserAddress(std::string_view url) {
    if (url.empty() || url.size() > kMaxAddress) return false;
    // The cast matters where char is signed: bytes of UTF-8 text would otherwise be negative and
    // count as control characters.
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
    std::string scheme;
    const size_t colon = url.find("://");
    if (colon == std::string_view::npos) return false;
    for (char c : url.substr(0, colon)) scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != "http" && scheme != "https") return false;
    // Something must follow as the host.
    const std::string_view rest = url.substr(colon + 3);
    return !rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#';
}

bool launchProgram(const std::vector<std::string>& argv, std::function<void(int status)> failed) {
    if (argv.empty()) return false;
    std::vector<char*> args;
    // The pointers borrow from argv's strings, which must stay unchanged until the spawn call
    // returns; the closing null ends the list.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
    // Reaped on the side, so that the opener never lingers as a zombie.
    std::thread([pid, failed = std::move(failed)] {
        int status = 0;
        pid_t ended = -1;
        do ended = waitpid(pid, &status, 0);
        while (ended < 0 && errno == EINTR);
        if (ended != pid || !failed) return;
        // Death by signal is reported the shell's way, as 128 plus the signal number: signal 9
        // gives 137, so it never looks like success.
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        // This runs on the waiting thread, so the callback is posted instead of called here.
        if (code != 0) CompletionQueue::instance().post(launches(), [failed, code] { failed(code); });
    }).detach();
    return true;
}

bool openInBrowser(const std::string& url) {
    if (!isBrowserAddress(url)) {
        // The log shows a printable beginning of the address only.
        std::string shown = url.substr(0, 80);
        for (char& c : shown)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
        trace("Refused to open an address that is not http or https:", shown);
        return false;
    }
    // A copy, so that the launcher may install another one while it runs.
    const ProgramLauncher l = launcher();
    const bool started = l ? l({"xdg-open", url}) : launchProgram({"xdg-open", url}, [url](int status) {
        trace("xdg-open failed with status", status, "to open", url);
        showAddress(url);
    });
    if (!started) {
        trace("Cannot start xdg-open to open", url);
        showAddress(url);
    }
    return started;
}

ProgramLauncher setBrowserLauncher(ProgramLauncher l) { return std::exchange(launcher(), std::move(l)); }

}  // namespace platform
