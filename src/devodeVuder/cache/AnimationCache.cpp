/*
 * Records slot poses frame by frame and plays them back by index. A cache starts with empty slot
 * caches, is given its generator slots and current frames, then grows by one frame per addFrame()
 * call; update() turns progress into an index and points the current frames at that recording. The
 * current frames come from outside, so several caches can share one per slot, and a bound user
 * keeps reading the same object when the animation changes.
 */
#include "devodeVuder/cache/AnimationCache.h"

#include <algorithm>

#include "devodeVuder/fast/FastSlot.h"
#include "platform/core/Error.h"
#include "platform/core/Numbers.h"

using platform::makeRef;
using platform::Ref;

namespace devodeVuder {

void TimelineCache::update(int32_t frameIndex) {
    // Without a current frame or a recorded frame at this index, users go on reading what they
    // had.
    if (!currentFrameCache || frameIndex < 0 || size_t(frameIndex) >= frameCacheList.size()) return;
    currentFrameCache->copy(*frameCacheList[size_t(frameIndex)]);
}

void TimelineCache::bindCacheUser(ICacheUser& cacheUser) { cacheUser.setFrameCache(currentFrameCache.get()); }

void SlotTimelineCache::addFrame() {
    const ISlotCacheGenerator& generator = platform::deref(cacheGenerator, "the slot cache's generator");
    Ref<SlotFrameCache> frame = makeRef<SlotFrameCache>();
    frame->record(generator.global(), generator.globalTransformMatrix());
    // Left null otherwise, which tells users that the colour is unchanged.
    if (generator.colorChanged()) frame->recordColor(generator.colorTransform());
    frame->displayIndex = generator.displayIndex();
    frameCacheList.push_back(std::move(frame));
}

Ref<AnimationCache> AnimationCache::initWithAnimationData(const AnimationData& animationData,
                                                          const ArmatureData& armatureData) {
    Ref<AnimationCache> cache = makeRef<AnimationCache>();
    cache->name = animationData.name;
    // The slots whose bones the animation moves; its slot timelines play no part in the choice.
    for (const Ref<TransformTimeline>& timeline : animationData.timelineList())
        for (const Ref<SlotData>& slotData : armatureData.slotDataList()) {
            // A slot is taken once, even if two timelines carry its bone's name.
            if (slotData->parent != timeline->name || cache->slotTimelineCacheDic.count(slotData->name)) continue;
            Ref<SlotTimelineCache> slotCache = makeRef<SlotTimelineCache>();
            slotCache->name = slotData->name;
            cache->slotTimelineCacheList.push_back(slotCache);
            cache->slotTimelineCacheDic.emplace(slotData->name, slotCache);
        }
    return cache;
}

void AnimationCache::initSlotTimelineCacheDic(const ICacheableArmature::SlotDic& slotCacheGeneratorDic,
                                              const SlotFrameCacheDic& slotFrameCacheDic) {
    for (const Ref<SlotTimelineCache>& slotCache : slotTimelineCacheList) {
        auto generator = slotCacheGeneratorDic.find(slotCache->name);
        // A slot the generator lacks gets null here, and addFrame() then raises the null-reference
        // error for it.
        slotCache->cacheGenerator = generator == slotCacheGeneratorDic.end() ? nullptr : generator->second.get();
        auto frame = slotFrameCacheDic.find(slotCache->name);
        slotCache->currentFrameCache = frame == slotFrameCacheDic.end() ? nullptr : Ref<FrameCache>(frame->second);
    }
}

void AnimationCache::bindCacheUserSlotDic(const ICacheableArmature::SlotDic& slotDic) {
    for (const auto& [slotName, slot] : slotDic) {
        // A slot the recording does not cover keeps what it reads.
        auto slotCache = slotTimelineCacheDic.find(slotName);
        if (slotCache != slotTimelineCacheDic.end() && slot) slotCache->second->bindCacheUser(*slot);
    }
}

void AnimationCache::addFrame() {
    // Each slot's list grows by one as well, so as long as frames are added only here, frameNum -
    // 1 is the last index in them all.
    ++frameNum;
    for (const Ref<SlotTimelineCache>& slotCache : slotTimelineCacheList) slotCache->addFrame();
}

void AnimationCache::update(double progress) {
    // Nothing recorded: nothing to show. A progress past the ends reads the first or last frame.
    if (frameNum <= 0) return;
    // With 5 frames, progress 0.5 gives index 2, and 1.5 gives 6, which is clamped to 4.
    const int32_t frameIndex = std::clamp(platform::toInt32((frameNum - 1) * progress), 0, frameNum - 1);
    for (const Ref<SlotTimelineCache>& slotCache : slotTimelineCacheList) slotCache->update(frameIndex);
}

}  // namespace devodeVuder
