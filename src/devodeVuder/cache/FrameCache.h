#pragma once
// One recorded frame of an animation cache, and the current-frame objects that users read.
//
// A recorded frame owns the transform, matrix and colour it recorded. A current frame owns
// nothing of its own: copy() points it at a recorded frame's objects (shared, never copied), and
// clear() at the shared unchanged constants. Nothing changes a recorded frame after recording.

#include <optional>
#include <string>

#include "devodeVuder/objects/DVTransform.h"
#include "platform/core/Object.h"
#include "platform/geom/ColorTransform.h"
#include "platform/geom/Matrix.h"

namespace devodeVuder {

class FrameCache : public platform::Object {
public:
    FrameCache() noexcept : globalTransform(&_transform), globalTransformMatrix(&_matrix) {}
    std::string qualifiedClassName() const override { return "devodeVuder.cache::FrameCache"; }

    // A new transform and the identity matrix, shared by every cache and never changed.
    static const DVTransform& ORIGIN_TRAMSFORM() noexcept;
    static const platform::Matrix& ORIGIN_MATRIX() noexcept;

    // Takes the other frame's objects themselves.
    virtual void copy(const FrameCache& frameCache);
    virtual void clear();
    // Keeps copies of the pose as this frame's own.
    void record(const DVTransform& transform, const platform::Matrix& matrix) noexcept;

    // The frame whose objects these are (this frame, or the one copied); null for the constants.
    // Whoever keeps the pointers keeps this too.
    FrameCache* holder() const noexcept {
        return globalTransform == &_transform ? const_cast<FrameCache*>(this) : _holder.get();
    }

    const DVTransform* globalTransform;
    const platform::Matrix* globalTransformMatrix;

protected:
    platform::Ref<FrameCache> _holder;

private:
    DVTransform _transform;
    platform::Matrix _matrix;
};

class SlotFrameCache : public FrameCache {
public:
    std::string qualifiedClassName() const override { return "devodeVuder.cache::SlotFrameCache"; }

    // The null-reference error unless the other frame is a slot frame too.
    void copy(const FrameCache& frameCache) override;
    void clear() override;
    // Keeps a copy of the colour as this frame's own.
    void recordColor(const platform::ColorTransform& color) noexcept;

    // Null when the slot's colour is unchanged.
    const platform::ColorTransform* colorTransform = nullptr;
    int32_t displayIndex = -1;

private:
    std::optional<platform::ColorTransform> _color;
};

}  // namespace devodeVuder
