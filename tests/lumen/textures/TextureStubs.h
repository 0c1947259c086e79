#pragma once
// A root texture of a given size in points that needs no GPU, for tests of the texture maths.

#include <string>

#include "lumen/events/EventDispatcher.h"
#include "lumen/textures/Texture.h"
#include "lumen/textures/TextureHost.h"

namespace texture_test {

class RootStub : public lumen::Texture {
public:
    RootStub(double w, double h, double scale = 1) : mW(w), mH(h), mScale(scale) {}
    double width() const override { return mW; }
    double height() const override { return mH; }
    double scale() const override { return mScale; }
    bool premultipliedAlpha() const override { return true; }
    // Only counts, so a test can tell zero, one and repeated disposals apart and go on using the
    // object.
    void dispose() override { ++disposals; }
    int disposals = 0;

private:
    double mW, mH, mScale;
};

// A framework instance as textures see it, current while it lives.
class HostStub : public lumen::TextureHost {
public:
    explicit HostStub(std::string profile = "baselineConstrained", double contentScale = 1,
                      platform::GpuContext* context = nullptr)
        : mProfile(std::move(profile)), mContentScale(contentScale), mContext(context),
          mEvents(platform::makeRef<lumen::EventDispatcher>()) {
        setCurrent(this);
    }
    // Leaves no current host instead of bringing back an earlier one, so hosts should follow one
    // another and not nest.
    ~HostStub() override { setCurrent(nullptr); }

    platform::GpuContext* context() const override { return mContext; }
    const std::string& profile() const override { return mProfile; }
    double contentScaleFactor() const override { return mContentScale; }
    bool handleLostContext() const override { return handleLost; }
    lumen::EventDispatcher& contextEvents() override { return *mEvents; }

    // Swaps the pointer only; no event is sent through contextEvents.
    void setContext(platform::GpuContext* context) { mContext = context; }
    bool handleLost = true;

private:
    std::string mProfile;
    double mContentScale;
    platform::GpuContext* mContext;
    platform::Ref<lumen::EventDispatcher> mEvents;
};

}  // namespace texture_test
