#pragma once
// The recorded frames of one slot in one animation cache, and the current-frame object that the
// slot's users read.

#include <string>
#include <vector>

#include "devodeVuder/cache/FrameCache.h"
#include "devodeVuder/core/ICacheUser.h"
#include "platform/core/Object.h"

namespace devodeVuder {

class TimelineCache : public platform::Object {
public:
    std::string qualifiedClassName() const override { return "devodeVuder.cache::TimelineCache"; }

    // Records the generator's state as the next frame (nothing here; a slot cache records).
    virtual void addFrame() {}
    // The current frame takes the recorded frame at frameIndex.
    void update(int32_t frameIndex);
    // The user reads the current frame from now on.
    void bindCacheUser(ICacheUser& cacheUser);

    // The slot's name.
    std::string name;
    std::vector<platform::Ref<FrameCache>> frameCacheList;
    platform::Ref<FrameCache> currentFrameCache;
};

class SlotTimelineCache : public TimelineCache {
public:
    std::string qualifiedClassName() const override { return "devodeVuder.cache::SlotTimelineCache"; }

    // The null-reference error without a generator.
    void addFrame() override;

    // The recording armature's slot of this name; the cache does not keep it alive.
    ISlotCacheGenerator* cacheGenerator = nullptr;
};

}  // namespace devodeVuder
