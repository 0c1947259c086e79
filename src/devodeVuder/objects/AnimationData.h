#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "devodeVuder/objects/SlotTimeline.h"
#include "devodeVuder/objects/Timeline.h"
#include "devodeVuder/objects/TransformTimeline.h"
#include "platform/core/Numbers.h"

namespace devodeVuder {

// One animation of an armature. Its own frames (actions, events, sounds) are TransformFrames.
class AnimationData : public Timeline {
public:
    std::string qualifiedClassName() const override { return "devodeVuder.objects::AnimationData"; }

    const std::vector<platform::Ref<TransformTimeline>>& timelineList() const noexcept { return _timelineList; }
    const std::vector<platform::Ref<SlotTimeline>>& slotTimelineList() const noexcept { return _slotTimelineList; }
    // The last timeline of that name, or null.
    TransformTimeline* getTimeline(std::string_view timelineName) const noexcept;
    SlotTimeline* getSlotTimeline(std::string_view timelineName) const noexcept;
    // ArgumentError (empty message) for null; a timeline already in the list is ignored.
    void addTimeline(const platform::Ref<TransformTimeline>& timeline);
    void addSlotTimeline(const platform::Ref<SlotTimeline>& timeline);
    void dispose() noexcept override;

    std::string name;
    // Frames per second of the source data.
    uint32_t frameRate = 0;
    // Seconds.
    double fadeTime = 0;
    // 0 plays without end.
    int32_t playTimes = 0;
    // NaN leaves each frame's own easing in force.
    double tweenEasing = platform::NaN;
    bool autoTween = true;
    int32_t lastFrameDuration = 0;
    // Bones without a timeline in this animation.
    std::vector<std::string> hideTimelineNameMap;

private:
    std::vector<platform::Ref<TransformTimeline>> _timelineList;
    std::vector<platform::Ref<SlotTimeline>> _slotTimelineList;
};

}  // namespace devodeVuder
