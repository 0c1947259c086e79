#pragma once
// The recording of one animation: for every sampled frame, the state of each slot whose bone the
// animation moves.

#include <string>
#include <unordered_map>
#include <vector>

#include "devodeVuder/cache/FrameCache.h"
#include "devodeVuder/cache/TimelineCache.h"
#include "devodeVuder/core/ICacheUser.h"
#include "devodeVuder/objects/AnimationData.h"
#include "devodeVuder/objects/ArmatureData.h"
#include "platform/core/Object.h"

namespace devodeVuder {

class AnimationCache : public platform::Object {
public:
    using SlotFrameCacheDic = std::unordered_map<std::string, platform::Ref<SlotFrameCache>>;

    std::string qualifiedClassName() const override { return "devodeVuder.cache::AnimationCache"; }

    // An empty cache with one slot cache per slot whose bone has a timeline in the animation.
    static platform::Ref<AnimationCache> initWithAnimationData(const AnimationData& animationData,
                                                              const ArmatureData& armatureData);

    // Gives each slot cache the generator slot and the shared current frame of its name.
    void initSlotTimelineCacheDic(const ICacheableArmature::SlotDic& slotCacheGeneratorDic,
                                  const SlotFrameCacheDic& slotFrameCacheDic);
    // The users among the slots read the current frames of their names from now on.
    void bindCacheUserSlotDic(const ICacheableArmature::SlotDic& slotDic);
    // Records one frame of every slot.
    void addFrame();
    // Points the current frames at the recorded frame for progress (0: the first, 1: the last).
    void update(double progress);

    std::string name;
    std::vector<platform::Ref<SlotTimelineCache>> slotTimelineCacheList;
    std::unordered_map<std::string, platform::Ref<SlotTimelineCache>> slotTimelineCacheDic;
    int32_t frameNum = 0;
};

}  // namespace devodeVuder
