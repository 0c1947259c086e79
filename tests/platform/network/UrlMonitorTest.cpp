/*
 * Checks that a UrlMonitor turns the answers of its probe into status events, and that TcpProbe
 * reads addresses and makes real connections. The monitor tests run on a HeadlessHost whose frames
 * are stepped by hand, with a FixedProbe giving a set answer after a set delay, so the frame of an
 * event can be worked out exactly. The probe is shared by all monitors, so ProbeScope swaps it and
 * puts the old one back. The TcpProbe test works in real time against a socket on this machine.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/native/NativeStatusEvent.h"
#include "platform/network/UrlMonitor.h"
#include "platform/host/headless/HeadlessHost.h"

using namespace platform;

namespace {
// Installs a probe for the length of a block. OfflineByDefault relies on this, as it expects to
// find the process's own probe in place.
struct ProbeScope {
    explicit ProbeScope(std::unique_ptr<UrlMonitor::Probe> p) : previous(UrlMonitor::setProbe(std::move(p))) {}
    ~ProbeScope() { UrlMonitor::setProbe(std::move(previous)); }
    std::unique_ptr<UrlMonitor::Probe> previous;
};

// "frame code" for each status event of the monitor.
struct StatusLog {
    std::vector<std::string> lines;
    ScopedConnection connection;
    // The callback keeps a pointer to this log, so a log has to stay where it was built. Its
    // connection is declared after lines and is therefore destroyed before them.
    StatusLog(UrlMonitor& monitor, HeadlessHost& host) {
        connection = monitor.addEventListener(UrlMonitor::STATUS, Callback([this, &host](NativeStatusEvent* e) {
            lines.push_back(std::to_string(host.frame()) + " " + e->code());
        }));
    }
};
}  // namespace

TEST(UrlMonitor, ReportsTheFirstAnswerAndThenChanges) {
    HeadlessHost host;
    ProbeScope probe(std::make_unique<FixedProbe>(true, 100));
    auto monitor = makeRef<UrlMonitor>("https://example.org/");
    StatusLog log(*monitor, host);
    host.step();
    monitor->start();
    EXPECT_TRUE(monitor->running());
    // Until the first answer comes in, a running monitor counts as not available.
    EXPECT_FALSE(monitor->available());
    host.runFrames(10);
    // Started in frame 1 (16.7 ms): answered at 116.7 ms, frame 7.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"7 available"}));
    EXPECT_TRUE(monitor->available());

    // Polling: the same answer again is not reported; a change is.
    monitor->setPollInterval(50);
    monitor->stop();
    monitor->start();
    host.runFrames(20);
    // Starting again forgets the earlier answer, so the first one is reported once more and makes
    // the second line. The 20 frames last about 333 ms, time for further polls, whose equal
    // answers add nothing.
    EXPECT_EQ(log.lines.size(), 2u);
    UrlMonitor::setProbe(std::make_unique<FixedProbe>(false, 0));
    host.runFrames(20);
    ASSERT_EQ(log.lines.size(), 3u);
    // Only the code is compared, as the frame depends on where the polling stood when the probe
    // was changed.
    EXPECT_EQ(log.lines[2].substr(log.lines[2].find(' ')), " unavailable");
    EXPECT_FALSE(monitor->available());

    // A stopped monitor drops the answer on its way.
    UrlMonitor::setProbe(std::make_unique<FixedProbe>(true, 100));
    monitor->stop();
    host.runFrames(20);
    EXPECT_EQ(log.lines.size(), 3u);
    EXPECT_THROW(monitor->setPollInterval(-1), RangeError);
}

TEST(UrlMonitor, OfflineByDefault) {
    HeadlessHost host;
    auto monitor = makeRef<UrlMonitor>("https://example.org/");
    StatusLog log(*monitor, host);
    monitor->start();
    host.runFrames(2);
    // Started before any frame has run, the monitor reports in frame 1 and not from within
    // start().
    EXPECT_EQ(log.lines, (std::vector<std::string>{"1 unavailable"}));

    // A probe that never answers leaves the monitor waiting (the caller's time-out decides).
    ProbeScope never(std::make_unique<FixedProbe>(true, -1));
    auto silent = makeRef<UrlMonitor>("https://example.org/");
    StatusLog quiet(*silent, host);
    silent->start();
    host.runFrames(200);
    EXPECT_TRUE(quiet.lines.empty());
}

TEST(TcpProbe, ConnectsToTheAddressesHostAndPort) {
    struct Case {
        const char* url;
        bool ok;
        const char* host;
        uint16_t port;
    };
    // Without a port the scheme decides, 80 for http and 443 for https. The host keeps its case
    // and loses the brackets of an IPv6 address. A port that is empty, 0 or above 65535 is
    // refused, and so is an address with a user name.
    const Case cases[] = {
        {"http://example.org/", true, "example.org", 80},
        {"HTTPS://Example.org", true, "Example.org", 443},
        {"https://example.org:8443/x?y#z", true, "example.org", 8443},
        {"http://[::1]:8080/", true, "::1", 8080},
        {"http://127.0.0.1", true, "127.0.0.1", 80},
        {"ftp://example.org/", false, "", 0},
        {"https://", false, "", 0},
        {"https://example.org:0/", false, "", 0},
        {"https://example.org:99999/", false, "", 0},
        {"https://example.org:/", false, "", 0},
        {"https://user@example.org/", false, "", 0},
        {"https://exa mple.org/", false, "", 0},
        {"javascript:alert(1)", false, "", 0},
    };
    for (const Case& c : cases) {
        std::string host;
        uint16_t port = 0;
        EXPECT_EQ(TcpProbe::hostAndPort(c.url, host, port), c.ok) << c.url;
        if (c.ok) {
            EXPECT_EQ(host, c.host) << c.url;
            EXPECT_EQ(port, c.port) << c.url;
        }
    }

    // A listening socket on this machine answers; once it is closed, nothing does.
    const int server = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port was left at zero, so the system picks a free one, and getsockname reads it back for
    // the address below.
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Listening is enough: the system completes the connection by itself, so the test never has to
    // accept it.
    ASSERT_EQ(listen(server, 4), 0);
    socklen_t length = sizeof address;
    getsockname(server, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";

    TcpProbe probe(2000);
    // Holds -1 until answered, then 0 or 1. It is atomic because the probe answers from another
    // thread while this one polls.
    std::atomic<int> open{-1};
    probe.check(url, [&](bool available) { open = available; });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (open < 0 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(open, 1);
    close(server);

    std::atomic<int> closed{-1};
    probe.check(url, [&](bool available) { closed = available; });
    std::atomic<int> refused{-1};
    probe.check("mailto:someone", [&](bool available) { refused = available; });
    // An address that cannot be parsed is answered before check() returns, so no wait is needed
    // here.
    EXPECT_EQ(refused, 0) << "answered at once, without a thread";
    while (closed < 0 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(closed, 0);
}
