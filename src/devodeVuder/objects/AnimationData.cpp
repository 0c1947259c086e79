/*
 * Finds and adds an animation's bone and slot timelines through shared list helpers, and on
 * dispose empties every timeline before letting go of it.
 */
#include "devodeVuder/objects/AnimationData.h"

#include "devodeVuder/objects/DataLists.h"

namespace devodeVuder {

TransformTimeline* AnimationData::getTimeline(std::string_view timelineName) const noexcept {
    return detail::findLastByName(_timelineList, timelineName);
}

SlotTimeline* AnimationData::getSlotTimeline(std::string_view timelineName) const noexcept {
    return detail::findLastByName(_slotTimelineList, timelineName);
}

void AnimationData::addTimeline(const platform::Ref<TransformTimeline>& timeline) {
    detail::addIgnoringRepeats(_timelineList, timeline);
}

void AnimationData::addSlotTimeline(const platform::Ref<SlotTimeline>& timeline) {
    detail::addIgnoringRepeats(_slotTimelineList, timeline);
}

void AnimationData::dispose() noexcept {
    // The base part goes first; each timeline is then disposed before its list is cleared, as
    // clearing may drop the last reference.
    Timeline::dispose();
    hideTimelineNameMap.clear();
    for (auto& t : _timelineList) t->dispose();
    _timelineList.clear();
    for (auto& t : _slotTimelineList) t->dispose();
    _slotTimelineList.clear();
}

}  // namespace devodeVuder
