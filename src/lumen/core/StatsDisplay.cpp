/*
 * Shows frame rate, memory use and draw count in a small box on the stage. While the box is on a
 * stage it adds up frame times and rewrites its text once per interval; the draw count is handed
 * in from outside through setStatsDisplayDrawCount().
 */
#include "lumen/core/StatsDisplay.h"

#include "lumen/core/Lumen.h"
#include "lumen/core/RenderSupport.h"
#include "lumen/display/Quad.h"
#include "lumen/events/EnterFrameEvent.h"
#include "lumen/text/BitmapFont.h"
#include "lumen/text/TextField.h"
#include "lumen/utils/ScaleMode.h"
#include "platform/runtime/Capabilities.h"
#include "platform/core/Numbers.h"

namespace lumen {

namespace lumen_internal {

platform::Ref<DisplayObject> createStatsDisplay() { return platform::makeRef<StatsDisplay>(); }

void setStatsDisplayDrawCount(DisplayObject& box, int32_t drawCount) {
    // Any other display object is ignored, so the caller needs no knowledge of the concrete type.
    if (auto* stats = dynamic_cast<StatsDisplay*>(&box)) stats->setDrawCount(drawCount);
}

}  // namespace lumen_internal

StatsDisplay::StatsDisplay()
    : mBackground(platform::makeRef<Quad>(50, 25, 0x000000)),
      mTextField(platform::makeRef<TextField>(48, 25, "", BitmapFont::MINI, BitmapFont::NATIVE_SIZE, 0xFFFFFF)) {
    // The text starts 2 in and is 48 wide, which ends it at the background's right edge of 50.
    mTextField->setX(2);
    mTextField->setHAlign(HAlign::LEFT);
    mTextField->setVAlign(VAlign::TOP);
    addChild(mBackground);
    addChild(mTextField);
    setBlendMode("none");
    addEventListener(Event::ADDED_TO_STAGE, platform::Listener(this, &StatsDisplay::onAddedToStage));
    addEventListener(Event::REMOVED_FROM_STAGE, platform::Listener(this, &StatsDisplay::onRemovedFromStage));
}

StatsDisplay::~StatsDisplay() = default;

void StatsDisplay::onAddedToStage() {
    addEventListener(Event::ENTER_FRAME, platform::Listener(this, &StatsDisplay::onEnterFrame));
    // With no time counted yet, update() shows a frame rate of 0 and the draw count as it is.
    mTotalTime = 0;
    mFrameCount = 0;
    update();
}

void StatsDisplay::onRemovedFromStage() {
    // Removal relies on a Listener made from the same object and method matching the one that was
    // added.
    removeEventListener(Event::ENTER_FRAME, platform::Listener(this, &StatsDisplay::onEnterFrame));
}

void StatsDisplay::onEnterFrame(EnterFrameEvent* event) {
    mTotalTime += platform::deref(event, "event").passedTime();
    mFrameCount += 1;
    if (mTotalTime > UPDATE_INTERVAL) {
        // The counters are cleared only after update() has used them: 30 frames in 0.5 seconds
        // give 60.
        update();
        mFrameCount = 0;
        mTotalTime = 0;
    }
}

void StatsDisplay::update() {
    mFps = mTotalTime > 0 ? mFrameCount / mTotalTime : 0;
    // The factor is about 1 / 1048576, turning bytes into megabytes: 52428800 becomes roughly
    // 50.0.
    mMemory = platform::System::totalMemory() * 0.000000954;
    // The box's own two draw calls are left out once frames are counted.
    const int32_t draws = mTotalTime > 0 ? mDrawCount - 2 : mDrawCount;
    // Values from 100 up lose their decimal to keep the lines short: 59.94 reads 59.9 and 120.4
    // reads 120.
    mTextField->setText("FPS: " + platform::toFixed(mFps, mFps < 100 ? 1 : 0) + "\nMEM: " +
                        platform::toFixed(mMemory, mMemory < 100 ? 1 : 0) + "\nDRW: " + std::to_string(draws));
}

void StatsDisplay::render(RenderSupport& support, double parentAlpha) {
    // Draws the content before the box separately, so the box's quads do not join its batch; the
    // fixed two draws taken off in update() depend on this.
    support.finishQuadBatch();
    Sprite::render(support, parentAlpha);
}

}  // namespace lumen
