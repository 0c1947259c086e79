#include "platform/core/Trace.h"

#include <cstdio>

namespace platform {

namespace {
TraceCapture* gCapture = nullptr;
}

void traceLine(const std::string& line) {
    if (gCapture) {
        gCapture->mLines.push_back(line);
        if (!gCapture->mEcho) return;
    }
    std::fprintf(stderr, "%s\n", line.c_str());
}

TraceCapture::TraceCapture() : mPrevious(gCapture) { gCapture = this; }
TraceCapture::~TraceCapture() { gCapture = mPrevious; }

bool TraceCapture::contains(const std::string& fragment) const {
    for (const auto& l : mLines)
        if (l.find(fragment) != std::string::npos) return true;
    return false;
}

}  // namespace platform
