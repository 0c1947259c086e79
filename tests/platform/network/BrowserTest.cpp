/*
 * Checks how an address is handed to the system's browser: which addresses are accepted, how the
 * opener program is started, and what the player is told when that fails. The first test replaces
 * the launcher with a recorder; the other two start real processes and steer which xdg-open is
 * found through PATH. The opener runs on its own, so those tests poll with a deadline, and a
 * failure it reports on ending arrives through CompletionQueue.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/network/Browser.h"
#include "platform/runtime/Completions.h"
#include "platform/native/Notice.h"
#include "platform/core/Trace.h"
#include "support/TempDataDir.h"

using namespace platform;

TEST(Browser, OpensOnlyWebAddresses) {
    std::vector<std::vector<std::string>> launched;
    ProgramLauncher previous = setBrowserLauncher([&](const std::vector<std::string>& argv) {
        launched.push_back(argv);
        return true;
    });
    TraceCapture traces;
    // The scheme is matched in either case, and a bracketed IPv6 host, a port, a query and a
    // fragment are all allowed.
    for (const char* good : {"https://example.org/store?id=1&x=2", "HTTP://example.org", "http://[::1]:8080/a#b"})
        EXPECT_TRUE(openInBrowser(good)) << good;
    for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "example.org", "https://", "https:///path",
                            "https://exa mple.org", "https://example.org/\n", "ftp://example.org", "-https://x",
                            ""})
        EXPECT_FALSE(openInBrowser(bad)) << bad;
    EXPECT_FALSE(openInBrowser("https://example.org/" + std::string(3000, 'a')));
    // Only the three good addresses reached the launcher; the refused ones, including the one of
    // over 3000 characters, were stopped before it.
    ASSERT_EQ(launched.size(), 3u);
    EXPECT_EQ(launched[0], (std::vector<std::string>{"xdg-open", "https://example.org/store?id=1&x=2"}));
    EXPECT_TRUE(traces.contains("Refused to open an address that is not http or https: file:///etc/passwd"));
    // The newline in the refused address is traced as a question mark, so an address cannot break
    // the trace into extra lines.
    EXPECT_TRUE(traces.contains("Refused to open an address that is not http or https: https://example.org/?"));
    // The recorder refers to this test's own vector, so it must not stay installed after the test.
    setBrowserLauncher(std::move(previous));
}

TEST(Browser, TheOpenerGetsTheAddressAsOneArgumentWithoutAShell) {
    // A stand-in xdg-open on PATH that writes its arguments, one per line.
    testsupport::TempDataDir dir;
    const auto bin = dir.path() / "bin";
    std::filesystem::create_directories(bin);
    const auto out = dir.path() / "args.txt";
    {
        // The inner block closes the script before it is run: that flushes it, and Linux refuses
        // to execute a file still open for writing.
        std::ofstream script(bin / "xdg-open");
        // The arguments go to a temporary name that is then renamed, so once args.txt exists it is
        // complete and the polling loop cannot read half of it.
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" << out.string() << ".tmp\"\nmv \""
               << out.string() << ".tmp\" \"" << out.string() << "\"\n";
    }
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);

    // A shell would run the substitution and the backquotes and split at the semicolon and the
    // bar. Passed as one argument, the address comes back whole on one line and no file named
    // pwned appears.
    const std::string url = "https://example.org/a?b=$(touch${IFS}pwned)&c=`id`;d|e";
    EXPECT_TRUE(openInBrowser(url));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(out) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    setenv("PATH", oldPath.c_str(), 1);

    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), url + "\n");
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    EXPECT_FALSE(launchProgram({"gloamreach-no-such-program"}));
}

// Where no browser can be started, the player is shown the address instead: when the opener is
// missing at once, when it gives up (xdg-open finds no browser) once it has ended.
TEST(Browser, ShowsTheAddressWhenNoBrowserCanBeStarted) {
    testsupport::TempDataDir dir;
    const auto bin = dir.path() / "bin";
    std::filesystem::create_directories(bin);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    const std::string url = "https://example.org/more";
    const std::string told = "The browser could not be opened. The address is:\n" + url;

    // PATH holds only an empty folder, so no opener can be found and the call itself fails.
    setenv("PATH", bin.string().c_str(), 1);
    clearNoticesShown();
    EXPECT_FALSE(openInBrowser(url));
    ASSERT_EQ(noticesShown().size(), 1u);
    EXPECT_EQ(noticesShown()[0].text, told);
    EXPECT_EQ(noticesShown()[0].chinese, "无法打开浏览器。网址是：\n" + url);

    {
        std::ofstream script(bin / "xdg-open");
        script << "#!/bin/sh\nexit 3\n";
    }
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    clearNoticesShown();
    // True says only that the opener was started. Its exit code of 3 is learnt later, and the
    // notice appears once this thread runs the queue, which is why the loop calls runPending.
    EXPECT_TRUE(openInBrowser(url));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (noticesShown().empty() && std::chrono::steady_clock::now() < until) {
        CompletionQueue::instance().runPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    setenv("PATH", oldPath.c_str(), 1);
    ASSERT_EQ(noticesShown().size(), 1u);
    EXPECT_EQ(noticesShown()[0].text, told);
}
