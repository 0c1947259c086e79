/*
 * Sends each line to the innermost living capture, and to stderr when there is none or when that
 * capture echoes.
 */
#include "platform/core/Trace.h"

#include <cstdio>
#include <mutex>

namespace platform {

namespace {
TraceCapture* gCapture = nullptr;
// Loader threads trace too (a damaged package found while unpacking it).
std::mutex gLines;
}

void traceLine(const std::string& line) {
    std::lock_guard<std::mutex> lock(gLines);
    if (gCapture) {
        gCapture->mLines.push_back(line);
        if (!gCapture->mEcho) return;
    }
    std::fprintf(stderr, "%s\n", line.c_str());
}

TraceCapture::TraceCapture() : mPrevious(gCapture) { gCapture = this; }
// Puts back the capture that was current at construction, so nested captures must end in reverse
// order.
TraceCapture::~TraceCapture() { gCapture = mPrevious; }

bool TraceCapture::contains(const std::string& fragment) const {
    std::lock_guard<std::mutex> lock(gLines);
    for (const auto& l : mLines)
        if (l.find(fragment) != std::string::npos) return true;
    return false;
}

}  // namespace platform
