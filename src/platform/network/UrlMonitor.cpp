/*
 * Polls an address through the process-wide probe and turns the answers into status events. A
 * check goes from start() or the timer to the probe, whose answer may come on a worker thread; it
 * is posted to the completion queue and reaches answered() from there, so the probe's thread
 * leaves the monitor's fields alone. A round number, raised by start() and stop(), ties timers and
 * answers to the run that caused them. The TCP probe keeps its queue in a shared block under one
 * mutex, because its detached worker can outlive it.
 */
#include "platform/network/UrlMonitor.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/core/Error.h"
#include "platform/native/NativeStatusEvent.h"
#include "platform/runtime/Timers.h"

namespace platform {

namespace {
class OfflineProbe : public UrlMonitor::Probe {
public:
    void check(const std::string&, std::function<void(bool)> answer) override { answer(false); }
};

std::unique_ptr<UrlMonitor::Probe>& currentProbe() {
    static std::unique_ptr<UrlMonitor::Probe> probe = std::make_unique<OfflineProbe>();
    return probe;
}
}  // namespace

std::unique_ptr<UrlMonitor::Probe> UrlMonitor::setProbe(std::unique_ptr<Probe> probe) {
    // The slot is never left null, which is why check() can use the probe without testing it.
    if (!probe) probe = std::make_unique<OfflineProbe>();
    std::swap(probe, currentProbe());
    return probe;
}

UrlMonitor::UrlMonitor(std::string url) : mUrl(std::move(url)) {}

UrlMonitor::~UrlMonitor() {
    if (mTimer) clearTimeout(mTimer);
}

void UrlMonitor::setPollInterval(double ms) {
    // Written as a negated comparison so that NaN is refused too; infinity needs the second test.
    if (!(ms >= 0) || !std::isfinite(ms)) throw RangeError("A poll interval is a number of milliseconds from 0");
    mPollInterval = ms;
    if (!mRunning) return;
    // The pending timer still has the old interval, so it is replaced; the new interval counts
    // from now.
    if (mTimer) clearTimeout(std::exchange(mTimer, 0));
    scheduleCheck();
}

void UrlMonitor::scheduleCheck() {
    if (mPollInterval <= 0) return;
    const uint64_t round = mRound;
    // Checks follow the interval whether or not the last one was answered: a probe that never
    // answers does not end the polling.
    mTimer = setTimeout(mLifeline, Callback([this, round] {
                            // This timer has fired, so its id is forgotten before anything could
                            // try to clear it.
                            mTimer = 0;
                            if (round != mRound || !mRunning) return;
                            check();
                            scheduleCheck();
                        }),
                        mPollInterval);
}

void UrlMonitor::start() {
    if (mRunning) return;
    mRunning = true;
    mReported = false;
    // An answer from an earlier run carries a smaller round and is dropped, even after a quick
    // stop() and start().
    ++mRound;
    check();
    scheduleCheck();
}

void UrlMonitor::stop() {
    if (!mRunning) return;
    mRunning = false;
    ++mRound;
    if (mTimer) clearTimeout(std::exchange(mTimer, 0));
}

void UrlMonitor::check() {
    const uint64_t round = mRound;
    // The watch is taken here, on the calling thread, because the answer may run on another.
    // Posting even an immediate answer keeps events from being dispatched inside start().
    currentProbe()->check(mUrl, [watch = mLifeline.watch(), this, round](bool available) {
        CompletionQueue::instance().post(watch, [this, round, available] { answered(round, available); });
    });
}

void UrlMonitor::answered(uint64_t round, bool available) {
    if (round != mRound || !mRunning) return;
    // Answers true, true, false after a start give two events: the first and the change.
    const bool report = !mReported || available != mAvailable;
    mAvailable = available;
    mReported = true;
    if (!report) return;
    // A listener may let go of the monitor during the dispatch.
    KeepAlive keep(this);
    dispatchEvent(makeRef<NativeStatusEvent>(STATUS, available ? AVAILABLE : UNAVAILABLE).get());
}

// --- FixedProbe ---

void FixedProbe::check(const std::string&, std::function<void(bool)> answer) {
    if (mDelayMs < 0) return;
    if (mDelayMs == 0) return answer(mAvailable);
    // The result is captured now, and the lifeline ties the timer to this probe.
    setTimeout(mLifeline, Callback([answer = std::move(answer), available = mAvailable] { answer(available); }),
               mDelayMs);
}

// --- TcpProbe ---

bool TcpProbe::hostAndPort(const std::string& url, std::string& host, uint16_t& port) {
    std::string lower;
    for (char c : url.substr(0, 8)) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t at;
    if (lower.rfind("http://", 0) == 0) {
        at = 7;
        port = 80;
    } else if (lower.rfind("https://", 0) == 0) {
        at = 8;
        port = 443;
    } else {
        return false;
    }
    const size_t end = url.find_first_of("/?#", at);
    const std::string authority = url.substr(at, end == std::string::npos ? std::string::npos : end - at);
    std::string portText;
    // Brackets hold an IPv6 address, whose own colons would be confused with the one before the
    // port: "[::1]:81" gives "::1" and 81.
    if (!authority.empty() && authority[0] == '[') {
        const size_t close = authority.find(']');
        if (close == std::string::npos) return false;
        host = authority.substr(1, close - 1);
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':') return false;
            portText = authority.substr(close + 2);
            if (portText.empty()) return false;
        }
        for (char c : host)
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
    } else {
        const size_t colon = authority.rfind(':');
        host = authority.substr(0, colon);
        if (colon != std::string::npos) {
            portText = authority.substr(colon + 1);
            if (portText.empty()) return false;
        }
        // This also refuses user names ("me@host") and IPv6 addresses without brackets.
        for (char c : host)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') return false;
    }
    if (host.empty()) return false;
    if (!portText.empty()) {
        // Five digits at most keep the sum below 100000, so it cannot overflow before the range
        // test.
        if (portText.size() > 5) return false;
        unsigned value = 0;
        for (char c : portText) {
            if (c < '0' || c > '9') return false;
            value = value * 10 + unsigned(c - '0');
        }
        if (value == 0 || value > 65535) return false;
        port = static_cast<uint16_t>(value);
    }
    return true;
}

namespace {
bool connects(const std::string& host, uint16_t port, int timeoutMs) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list) != 0) return false;
    // The deadline is set after the name lookup and shared by all addresses found: if the first
    // uses 3000 of 5000 ms, the second has 2000 left.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool ok = false;
    for (addrinfo* a = list; a && !ok; a = a->ai_next) {
        const int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        if (connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
            ok = true;
        } else if (errno == EINPROGRESS) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd p{fd, POLLOUT, 0};
            int error = 0;
            socklen_t length = sizeof error;
            // No time left must fail before poll, which takes a negative time-out as endless. A
            // refused connection also wakes poll, so SO_ERROR decides whether it opened.
            ok = left.count() > 0 && poll(&p, 1, static_cast<int>(left.count())) == 1 &&
                 getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
        }
        close(fd);
    }
    freeaddrinfo(list);
    return ok;
}
}  // namespace

// Shared by the probe and its worker, which may outlive it.
struct TcpProbe::Checks {
    struct Check {
        std::string host;
        uint16_t port;
        std::function<void(bool)> answer;
    };
    std::mutex mutex;
    std::deque<Check> waiting;
    int timeoutMs;
    bool working = false;
    bool closed = false;
};

TcpProbe::TcpProbe(int timeoutMs) : mChecks(std::make_shared<Checks>()) { mChecks->timeoutMs = timeoutMs; }

TcpProbe::~TcpProbe() {
    // Answers are given under the lock, so none is on its way once this returns.
    std::lock_guard lock(mChecks->mutex);
    // The worker sees this flag before its next check or answer; a connection attempt under way
    // simply runs out.
    mChecks->closed = true;
    mChecks->waiting.clear();
}

void TcpProbe::check(const std::string& url, std::function<void(bool)> answer) {
    std::string host;
    uint16_t port = 0;
    if (!hostAndPort(url, host, port)) return answer(false);
    std::unique_lock lock(mChecks->mutex);
    if (mChecks->waiting.size() >= MAX_WAITING) {
        // Unlocked first, so that the caller's answer does not run under the mutex.
        lock.unlock();
        return answer(false);
    }
    mChecks->waiting.push_back({host, port, std::move(answer)});
    // The flag changes only under the mutex, so a second worker is never started beside the first.
    if (mChecks->working) return;
    mChecks->working = true;
    std::thread(&TcpProbe::work, mChecks).detach();
}

void TcpProbe::work(std::shared_ptr<Checks> checks) {
    for (;;) {
        Checks::Check check;
        {
            std::lock_guard lock(checks->mutex);
            if (checks->closed || checks->waiting.empty()) {
                // Cleared under the same lock that found the queue empty, so a check added
                // afterwards starts a new worker and is not stranded.
                checks->working = false;
                return;
            }
            check = std::move(checks->waiting.front());
            checks->waiting.pop_front();
        }
        // Connecting happens without the lock, so neither check() nor the destructor waits for the
        // network.
        const bool available = connects(check.host, check.port, checks->timeoutMs);
        std::lock_guard lock(checks->mutex);
        // The mutex is held during the answer, so an answer must not call back into this probe:
        // that would deadlock.
        if (!checks->closed) check.answer(available);
    }
}

}  // namespace platform
