#pragma once
// The statistics box the framework root puts on top of its stage (showStats, showStatsAt): three
// lines with the frame rate and the memory in use, averaged over half a second, and the draw calls
// of the last frame, which the root reports after every frame. Internal to the core package.

#include <cstdint>

#include "lumen/display/Sprite.h"

namespace lumen {

class EnterFrameEvent;
class Quad;
class TextField;

class StatsDisplay : public Sprite {
public:
    static constexpr double UPDATE_INTERVAL = 0.5;

    StatsDisplay();
    ~StatsDisplay() override;

    // Finishes the current batch first: the box never shares a draw call with what is below it.
    void render(RenderSupport& support, double parentAlpha) override;

    // Recomputes and shows the three values.
    virtual void update();

    // The draw calls of the last frame, the box's own two included.
    int32_t drawCount() const noexcept { return mDrawCount; }
    virtual void setDrawCount(int32_t value) { mDrawCount = value; }
    double fps() const noexcept { return mFps; }
    virtual void setFps(double value) { mFps = value; }
    // Megabytes.
    double memory() const noexcept { return mMemory; }
    virtual void setMemory(double value) { mMemory = value; }

private:
    void onAddedToStage();
    void onRemovedFromStage();
    void onEnterFrame(EnterFrameEvent* event);

    platform::Ref<Quad> mBackground;
    platform::Ref<TextField> mTextField;
    int32_t mFrameCount = 0;
    double mTotalTime = 0;
    double mFps = 0;
    double mMemory = 0;
    int32_t mDrawCount = 0;
};

}  // namespace lumen
