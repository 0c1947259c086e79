#pragma once
// The URL availability monitor: checks whether an address answers and reports it as "status"
// events (NativeStatusEvent, code "available" or "unavailable").
//
// start() checks at once and, with a poll interval, again every interval; the answer arrives
// between frames. The first answer after start() is always reported, later ones when the
// availability changes. stop() ends the checking; an answer still on its way is dropped.
//
// How an address is checked is the process's probe. The default one is offline: it answers
// "unavailable" to everything without touching the network. FixedProbe answers what it is told
// (headless runs, tests); TcpProbe really connects (a desktop that wants the network).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/runtime/Completions.h"
#include "platform/native/NativeEventDispatcher.h"

namespace platform {

class UrlMonitor : public NativeEventDispatcher {
public:
    static inline const std::string STATUS = "status";
    static inline const std::string AVAILABLE = "available";
    static inline const std::string UNAVAILABLE = "unavailable";

    class Probe {
    public:
        virtual ~Probe() = default;
        // Checks the address; answer is called once, on any thread, maybe at once.
        virtual void check(const std::string& url, std::function<void(bool available)> answer) = 0;
    };
    // Installs the probe (null: the offline one again); returns the previous one.
    static std::unique_ptr<Probe> setProbe(std::unique_ptr<Probe> probe);

    explicit UrlMonitor(std::string url);
    ~UrlMonitor() override;
    std::string qualifiedClassName() const override { return "native.net::UrlMonitor"; }

    const std::string& url() const noexcept { return mUrl; }
    // True when the last check reached the address (false before the first answer).
    bool available() const noexcept { return mAvailable; }
    bool running() const noexcept { return mRunning; }
    // Milliseconds between checks while running; 0 (the default): only the check at start.
    double pollInterval() const noexcept { return mPollInterval; }
    void setPollInterval(double ms);

    void start();
    void stop();

private:
    void check();
    void scheduleCheck();
    void answered(uint64_t round, bool available);

    std::string mUrl;
    bool mAvailable = false;
    bool mRunning = false;
    bool mReported = false;
    double mPollInterval = 0;
    uint64_t mRound = 0;  // a new round with every start and stop: older answers are dropped
    uint32_t mTimer = 0;
    Lifeline mLifeline;
};

// Answers every check with the same result after delayMs of the platform clock (so on the
// headless host's virtual clock); a negative delay never answers.
class FixedProbe : public UrlMonitor::Probe {
public:
    explicit FixedProbe(bool available, double delayMs = 0) : mAvailable(available), mDelayMs(delayMs) {}
    void check(const std::string& url, std::function<void(bool)> answer) override;

private:
    bool mAvailable;
    double mDelayMs;
    Lifeline mLifeline;
};

// Available when a TCP connection to the address's host and port (80 for http, 443 for https,
// unless the address names one) opens within the time-out; nothing is sent. Addresses other than
// http and https are unavailable at once.
//
// One worker thread at a time runs the checks, in the order they came; at most MAX_WAITING wait
// for it, and any more are unavailable at once. The connection has the time-out; looking the name
// up has the system resolver's own. The probe never waits for its worker: once it is gone, the
// answers still to come are dropped.
class TcpProbe : public UrlMonitor::Probe {
public:
    static constexpr size_t MAX_WAITING = 8;

    explicit TcpProbe(int timeoutMs = 5000);
    ~TcpProbe() override;
    void check(const std::string& url, std::function<void(bool)> answer) override;

    // "host" and port of an http or https address; false when it is neither or is malformed.
    static bool hostAndPort(const std::string& url, std::string& host, uint16_t& port);

private:
    struct Checks;
    static void work(std::shared_ptr<Checks> checks);
    std::shared_ptr<Checks> mChecks;
};

}  // namespace platform
