#pragma once
// The debug log: one line per call, the values separated by single spaces. Lines go to stderr
// unless a test has installed a capture. Any thread may trace.

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Value.h"

namespace platform {

void traceLine(const std::string& line);

template <class... A>
void trace(A&&... values) {
    std::string line;
    bool first = true;
    (((first ? void() : void(line += ' ')), first = false, line += Value(std::forward<A>(values)).toString()), ...);
    traceLine(line);
}

// Collects every traced line while it lives (nested captures see only their own lines).
class TraceCapture {
public:
    TraceCapture();
    ~TraceCapture();
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    const std::vector<std::string>& lines() const noexcept { return mLines; }
    bool contains(const std::string& fragment) const;
    void clear() { mLines.clear(); }
    // Also echo lines to stderr while capturing.
    void setEcho(bool echo) { mEcho = echo; }

private:
    friend void traceLine(const std::string&);
    std::vector<std::string> mLines;
    TraceCapture* mPrevious;
    bool mEcho = false;
};

}  // namespace platform
