/*
 * Stores key frames under their base type and hands them out in their concrete type; the frameAt
 * methods of both derived timelines are defined here to share one checked cast.
 */
#include "devodeVuder/objects/Timeline.h"

#include "devodeVuder/objects/DataLists.h"
#include "devodeVuder/objects/SlotTimeline.h"
#include "devodeVuder/objects/TransformTimeline.h"

namespace devodeVuder {

namespace {

// An index past the end throws std::out_of_range from at(); a frame of another type turns the cast
// into null, which deref reports under the given label.
template <class F>
F& typedFrame(const std::vector<platform::Ref<Frame>>& frames, size_t i) {
    return platform::deref(dynamic_cast<F*>(frames.at(i).get()), "key frame");
}

}  // namespace

void Timeline::addFrame(const platform::Ref<Frame>& frame) { detail::addUnique(_frameList, frame); }

void Timeline::dispose() noexcept {
    for (auto it = _frameList.rbegin(); it != _frameList.rend(); ++it) (*it)->dispose();
    _frameList.clear();
}

TransformFrame& TransformTimeline::frameAt(size_t i) const { return typedFrame<TransformFrame>(frameList(), i); }
SlotFrame& SlotTimeline::frameAt(size_t i) const { return typedFrame<SlotFrame>(frameList(), i); }

}  // namespace devodeVuder
