/*
 * Maintains a tree of display objects in which a container owns its children through Refs and each
 * child points back with a plain parent pointer. addChild, removeChild and the container's
 * destructor keep the two directions in step. stage() and contains() climb the parent pointers,
 * while collectListeners descends through the child lists.
 */
#include "platform/native/NativeDisplay.h"

#include <algorithm>

#include "platform/core/Error.h"
#include "platform/gpu/GpuTypes.h"

namespace platform {

NativeDisplayObject::~NativeDisplayObject() = default;

NativeStage* NativeDisplayObject::stage() const noexcept {
    const NativeDisplayObject* o = this;
    while (o->mParent) o = o->mParent;
    // An object without a parent is its own root, so a stage finds itself and a detached subtree
    // gives null.
    return dynamic_cast<NativeStage*>(const_cast<NativeDisplayObject*>(o));
}

NativeDisplayObjectContainer::~NativeDisplayObjectContainer() {
    // Children held by other Refs outlive the container, so their back pointers must not dangle.
    for (const auto& c : mChildren) c->mParent = nullptr;
}

bool NativeDisplayObjectContainer::contains(const NativeDisplayObject* object) const noexcept {
    for (; object; object = object->parent())
        if (object == this) return true;
    return false;
}

NativeDisplayObject* NativeDisplayObjectContainer::addChild(const Ref<NativeDisplayObject>& child) {
    deref(child, "child");
    auto* asContainer = dynamic_cast<NativeDisplayObjectContainer*>(child.get());
    // Checked before anything changes, so a refused child stays with its former parent.
    if (asContainer && asContainer->contains(this))
        throw ArgumentError("An object cannot be added as a child of itself or of one of its children.");
    // Holds the child while removeChild drops the former parent's Ref. Adding a child again to the
    // same container moves it to the end: adding A to [A, B, C] gives [B, C, A].
    Ref<NativeDisplayObject> keep = child;
    if (child->mParent) child->mParent->removeChild(child.get());
    mChildren.push_back(keep);
    child->mParent = this;
    return child.get();
}

void NativeDisplayObjectContainer::removeChild(NativeDisplayObject* child) {
    auto it = std::find_if(mChildren.begin(), mChildren.end(), [&](const auto& c) { return c.get() == child; });
    if (!child || it == mChildren.end()) throw ArgumentError("The object is not a child of this container.");
    // The list may hold the last Ref; without this copy, erase could destroy the child before its
    // parent pointer is cleared.
    Ref<NativeDisplayObject> keep = *it;
    mChildren.erase(it);
    child->mParent = nullptr;
}

NativeDisplayObject* NativeDisplayObjectContainer::getChildAt(int32_t index) const {
    if (index < 0 || index >= numChildren()) throw RangeError("The child index is out of range.");
    return mChildren[static_cast<size_t>(index)].get();
}

void NativeDisplayObjectContainer::collectListeners(std::string_view type,
                                                    std::vector<Ref<NativeDisplayObject>>& out) {
    if (hasEventListener(type)) out.emplace_back(this);
    for (const auto& c : mChildren) {
        if (auto* container = dynamic_cast<NativeDisplayObjectContainer*>(c.get()))
            container->collectListeners(type, out);
        else if (c->hasEventListener(type))
            out.push_back(c);
    }
}

NativeStage::NativeStage(int32_t width, int32_t height, double frameRate, uint32_t color)
    : mStageWidth(width),
      mStageHeight(height),
      mFullScreenWidth(width),
      mFullScreenHeight(height),
      mFrameRate(frameRate),
      mColor(color & 0xFFFFFF) {}

void NativeStage::setStageSize(int32_t width, int32_t height) noexcept {
    // A zero or negative side becomes 1.
    mStageWidth = std::clamp(width, 1, gpu::MAX_BACK_BUFFER_SIDE);
    mStageHeight = std::clamp(height, 1, gpu::MAX_BACK_BUFFER_SIDE);
}

void NativeStage::setFullScreenSize(int32_t width, int32_t height) noexcept {
    mFullScreenWidth = width;
    mFullScreenHeight = height;
}

void NativeStage::addGpuStage(Ref<GpuStage> gpuStage) {
    deref(gpuStage, "gpuStage");
    mGpuStages.push_back(std::move(gpuStage));
}

}  // namespace platform
