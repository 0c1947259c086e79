/*
 * Points frame objects at poses they own, at another frame's or at constants, and keeps the owner
 * alive through the holder reference. Recording copies values in; copying and clearing only
 * redirect pointers.
 */
#include "devodeVuder/cache/FrameCache.h"

#include "platform/core/Error.h"

namespace devodeVuder {

const DVTransform& FrameCache::ORIGIN_TRAMSFORM() noexcept {
    static const DVTransform transform;
    return transform;
}

const platform::Matrix& FrameCache::ORIGIN_MATRIX() noexcept {
    static const platform::Matrix matrix;
    return matrix;
}

void FrameCache::copy(const FrameCache& frameCache) {
    // Taking holder() rather than the frame itself leads straight to the owner of the objects, so
    // copying a copy builds no chain.
    _holder = platform::Ref<FrameCache>(frameCache.holder());
    globalTransform = frameCache.globalTransform;
    globalTransformMatrix = frameCache.globalTransformMatrix;
}

void FrameCache::clear() {
    _holder = nullptr;
    globalTransform = &ORIGIN_TRAMSFORM();
    globalTransformMatrix = &ORIGIN_MATRIX();
}

void FrameCache::record(const DVTransform& transform, const platform::Matrix& matrix) noexcept {
    _transform = transform;
    _matrix = matrix;
    // No reference to itself is stored: holder() recognises the frame's own transform by its
    // address, and a self-reference would keep the frame alive for ever.
    _holder = nullptr;
    globalTransform = &_transform;
    globalTransformMatrix = &_matrix;
}

void SlotFrameCache::copy(const FrameCache& frameCache) {
    // Checked before anything changes, so a wrong frame type leaves this frame as it was.
    const auto* slotFrame = dynamic_cast<const SlotFrameCache*>(&frameCache);
    if (!slotFrame) throw platform::NullReferenceError("a slot frame cache");
    FrameCache::copy(frameCache);
    colorTransform = slotFrame->colorTransform;
    displayIndex = slotFrame->displayIndex;
}

void SlotFrameCache::clear() {
    FrameCache::clear();
    colorTransform = nullptr;
    displayIndex = -1;
}

void SlotFrameCache::recordColor(const platform::ColorTransform& color) noexcept {
    _color = color;
    colorTransform = &*_color;
}

}  // namespace devodeVuder
