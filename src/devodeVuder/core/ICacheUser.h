#pragma once
// The three sides of an animation cache: what takes its pose from a cache frame (a user), what a
// slot's frames are recorded from (a generator), and the armature that records or plays a cache.

#include <string>
#include <unordered_map>

#include "devodeVuder/IArmature.h"
#include "devodeVuder/objects/DVTransform.h"
#include "platform/core/Object.h"
#include "platform/geom/ColorTransform.h"
#include "platform/geom/Matrix.h"

namespace devodeVuder {

class FrameCache;
class FastSlot;

class ICacheUser {
public:
    virtual ~ICacheUser() = default;
    virtual const std::string& name() const = 0;
    // The frame the user takes its state from; null for none.
    virtual void setFrameCache(FrameCache* frameCache) = 0;
};

class ISlotCacheGenerator : public ICacheUser {
public:
    virtual const DVTransform& global() const = 0;
    virtual const platform::Matrix& globalTransformMatrix() const = 0;
    virtual bool colorChanged() const = 0;
    virtual const platform::ColorTransform& colorTransform() const = 0;
    virtual int32_t displayIndex() const = 0;
};

class ICacheableArmature : public IArmature {
public:
    using SlotDic = std::unordered_map<std::string, platform::Ref<FastSlot>>;

    virtual bool enableCache() const = 0;
    virtual void setEnableCache(bool value) = 0;
    virtual bool enableEventDispatch() const = 0;
    virtual void setEnableEventDispatch(bool value) = 0;
    // Slot name to slot.
    virtual const SlotDic& getSlotDic() const = 0;
};

}  // namespace devodeVuder
