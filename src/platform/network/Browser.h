#pragma once
// Opening a web address in the system browser.
//
// Only http and https addresses are opened; anything else (file:, javascript:, a bare word, an
// address with spaces or control characters) is refused and logged. The address is handed to the
// desktop's opener as one argument of its own — `xdg-open ADDRESS`, started directly, never
// through a shell — and the program does not wait for it. When the opener cannot be started, or
// ends in failure (no browser to start), the address is shown to the player in a notice, so that
// it can be typed elsewhere.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// True when the address went to the opener.
bool openInBrowser(const std::string& url);

// Whether openInBrowser takes the address.
bool isBrowserAddress(std::string_view url);

// Starts a program with the argument vector (argv[0] looked up on PATH) without waiting for it;
// false when it cannot be started. When it has ended with a status other than 0, failed (if
// given) runs on the main thread with that status, among the completions.
using ProgramLauncher = std::function<bool(const std::vector<std::string>& argv)>;
bool launchProgram(const std::vector<std::string>& argv, std::function<void(int status)> failed = {});
// Installs how openInBrowser starts the opener (empty: launchProgram again); returns the previous.
ProgramLauncher setBrowserLauncher(ProgramLauncher launcher);

}  // namespace platform
