#pragma once
// The key-frame walk every timeline shares, in both armature families: from the current key
// frame, move forward (wrapping to the first frame, at most once round the list) to the frame that
// holds the time, telling of every frame crossed on the way and of the frame reached.
//
// Internal to the animation classes.

#include <cstdint>
#include <vector>

#include "devodeVuder/objects/Frame.h"
#include "platform/core/Object.h"

namespace devodeVuder::detail {

struct KeyFrameCursor {
    int32_t index = -1;
    int32_t position = 0;
    int32_t duration = 0;
};

// Moves cursor to the frame that holds currentTime. A time before the previous one (lastTime, when
// given) counts as wrapped and moves on too, and lastTime follows the time at each move. At the end
// of the list a complete timeline stays on its last frame; any other wraps round. currentTime and
// isComplete are read afresh at every move, as listeners told of a frame may change them; a
// caller whose walk must not follow such changes passes copies.
// arrive(frame, isCross) is told of each frame crossed and of the frame reached, and answers
// false to stop the walk (the timeline was let go meanwhile). Returns the frame reached, or null
// when the time stays in the current frame or the walk was stopped.
template <class Arrive>
platform::Ref<Frame> seekKeyFrame(const std::vector<platform::Ref<Frame>>& frames, KeyFrameCursor& cursor,
                                  const int32_t& currentTime, int32_t* lastTime, const bool& isComplete,
                                  Arrive&& arrive) {
    const int32_t frameCount = int32_t(frames.size());
    platform::Ref<Frame> reached;
    for (int32_t pass = 0; pass < frameCount; ++pass) {
        if (cursor.index < 0) {
            cursor.index = 0;
        } else if (currentTime < cursor.position || currentTime >= cursor.position + cursor.duration ||
                   (lastTime && currentTime < *lastTime)) {
            ++cursor.index;
            if (lastTime) *lastTime = currentTime;
            if (cursor.index >= frameCount) {
                if (isComplete) {
                    --cursor.index;
                    break;
                }
                cursor.index = 0;
            }
        } else {
            break;
        }
        platform::Ref<Frame> frame = frames[size_t(cursor.index)];
        if (reached && !arrive(reached.get(), true)) return nullptr;
        cursor.duration = frame->duration;
        cursor.position = frame->position;
        reached = std::move(frame);
    }
    if (reached && !arrive(reached.get(), false)) return nullptr;
    return reached;
}

}  // namespace devodeVuder::detail
