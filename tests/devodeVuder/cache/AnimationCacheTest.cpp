/*
 * Checks that a cache records a slot's state frame by frame and plays it back by progress. A fake
 * generator supplies the state, and the helper changes it before each addFrame, so a frame's x
 * equals its index and tells which frame was read. update then points one shared current frame at
 * the recorded objects, and users bound by name receive that same current frame. Recording must
 * come before update, and the generator must outlive the recording, as the timeline holds its bare
 * address.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "devodeVuder/cache/AnimationCache.h"
#include "devodeVuder/cache/FrameCache.h"
#include "platform/core/Error.h"
#include "platform/core/Numbers.h"

using namespace devodeVuder;
using platform::makeRef;
using platform::Ref;

namespace {

// A slot to record from: its x is whatever the test sets.
struct Generator : ISlotCacheGenerator {
    std::string slotName = "arm";
    DVTransform transform;
    platform::Matrix matrix;
    platform::ColorTransform color;
    bool changed = false;
    int32_t index = 0;
    const std::string& name() const override { return slotName; }
    void setFrameCache(FrameCache*) override {}
    const DVTransform& global() const override { return transform; }
    const platform::Matrix& globalTransformMatrix() const override { return matrix; }
    // Decides whether a recorded frame gets a colour at all; when false, its colorTransform stays
    // null.
    bool colorChanged() const override { return changed; }
    const platform::ColorTransform& colorTransform() const override { return color; }
    int32_t displayIndex() const override { return index; }
};

// Takes what the cache hands over.
struct User : ICacheUser {
    std::string slotName;
    // Not owned: the timeline's current frame must outlive any use of this pointer.
    FrameCache* frame = nullptr;
    explicit User(std::string name) : slotName(std::move(name)) {}
    const std::string& name() const override { return slotName; }
    void setFrameCache(FrameCache* frameCache) override { frame = frameCache; }
};

// A cache of one slot "arm" with frames recorded at x = 0, 1, 2, ...
Ref<AnimationCache> recorded(Generator& generator, int32_t frames, Ref<SlotFrameCache> current) {
    Ref<AnimationCache> cache = makeRef<AnimationCache>();
    Ref<SlotTimelineCache> arm = makeRef<SlotTimelineCache>();
    arm->name = "arm";
    arm->cacheGenerator = &generator;
    arm->currentFrameCache = current;
    cache->slotTimelineCacheList.push_back(arm);
    cache->slotTimelineCacheDic.emplace("arm", arm);
    for (int32_t i = 0; i < frames; ++i) {
        generator.transform.x = i;
        // Odd frames carry a colour and even ones none, while the display index cycles through -1,
        // 0, 1, so neighbouring frames differ in more than x.
        generator.changed = i % 2 == 1;
        generator.color.alphaMultiplier = i / 100.0;
        generator.index = i % 3 - 1;
        cache->addFrame();
    }
    return cache;
}

}  // namespace

TEST(AnimationCache, ProgressPicksARecordedFrame) {
    // The index is progress × (frames - 1), rounded down and held within the list: 0.999 × 30 =
    // 29.97 reads frame 29, and 0.5 × 1 reads frame 0 of two, where 0.5 × 2 would have read frame
    // 1.
    struct Case {
        int32_t frames;
        double progress;
        double x;  // of the frame read; NaN: nothing read (the current frame stays new)
    } cases[] = {
        {31, 0.5, 15}, {31, 1, 30},     {31, 0, 0},  {31, 0.999, 29}, {2, 0.5, 0},
        {31, 1.5, 30}, {31, -0.5, 0},   {1, 0.7, 0}, {0, 0.5, platform::NaN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.frames) + " frames at " + std::to_string(c.progress));
        Generator generator;
        Ref<SlotFrameCache> current = makeRef<SlotFrameCache>();
        Ref<AnimationCache> cache = recorded(generator, c.frames, current);
        EXPECT_EQ(cache->frameNum, c.frames);
        const DVTransform* before = current->globalTransform;
        cache->update(c.progress);
        if (std::isnan(c.x)) {
            EXPECT_EQ(current->globalTransform, before);
            // Leaves before x, here NaN, is converted to an index into an empty list.
            continue;
        }
        EXPECT_EQ(current->globalTransform->x, c.x);
        // The recorded frame's own objects, not copies of them.
        const auto& frame = *cache->slotTimelineCacheList[0]->frameCacheList[size_t(c.x)];
        EXPECT_EQ(current->globalTransform, frame.globalTransform);
        EXPECT_EQ(current->globalTransformMatrix, frame.globalTransformMatrix);
        // The list hands out the base type; the colour and display index need the slot type, and
        // this cast does not check it.
        const auto& slotFrame = static_cast<const SlotFrameCache&>(frame);
        EXPECT_EQ(current->colorTransform, slotFrame.colorTransform);
        EXPECT_EQ(current->displayIndex, int32_t(c.x) % 3 - 1);
        EXPECT_EQ(current->colorTransform != nullptr, int32_t(c.x) % 2 == 1);
    }
}

TEST(AnimationCache, RecordedFramesStandAloneAndCurrentFramesClear) {
    Generator generator;
    Ref<SlotFrameCache> current = makeRef<SlotFrameCache>();
    Ref<AnimationCache> cache = recorded(generator, 3, current);
    // Picks frame 1 of three (0.5 × 2), an odd one, so the colour dereferenced below is not null.
    cache->update(0.5);
    // Recording copied the generator's state: changing it later changes no frame.
    generator.transform.x = 99;
    generator.color.alphaMultiplier = 0.99;
    EXPECT_EQ(current->globalTransform->x, 1);
    EXPECT_DOUBLE_EQ(current->colorTransform->alphaMultiplier, 0.01);
    // The current frame keeps the frame it reads alive.
    const DVTransform* read = current->globalTransform;
    // Drops the list's references, leaving the current frame to hold the transform; read must not
    // be used once that is cleared.
    cache->slotTimelineCacheList[0]->frameCacheList.clear();
    EXPECT_EQ(read->x, 1);

    current->clear();
    EXPECT_EQ(current->globalTransform, &FrameCache::ORIGIN_TRAMSFORM());
    EXPECT_EQ(current->globalTransformMatrix, &FrameCache::ORIGIN_MATRIX());
    EXPECT_EQ(current->colorTransform, nullptr);
    EXPECT_EQ(current->displayIndex, -1);
    // Compares values where the lines above compare addresses: a write through a current frame
    // into the shared origin would show here.
    EXPECT_EQ(FrameCache::ORIGIN_TRAMSFORM(), DVTransform());

    // Users take the shared current frame of their name.
    User arm("arm");
    cache->slotTimelineCacheList[0]->bindCacheUser(arm);
    EXPECT_EQ(arm.frame, current.get());

    FrameCache plain;
    // A plain FrameCache is not a slot frame, so the slot's copy throws instead of taking half a
    // state.
    EXPECT_THROW(current->copy(plain), platform::NullReferenceError);
    Ref<SlotTimelineCache> orphan = makeRef<SlotTimelineCache>();
    // Without a cacheGenerator there is nothing to record from.
    EXPECT_THROW(orphan->addFrame(), platform::NullReferenceError);
}
