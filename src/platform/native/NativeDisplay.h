#pragma once
// The native display list: the native stage and the plain sprites placed on it (the framework's
// overlay, the game's main object). It draws nothing by itself; frames, activation and input
// reach its objects as native events. Like every shared object, display objects live in Refs.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/native/NativeEventDispatcher.h"
#include "platform/gpu/GpuStage.h"

namespace platform {

class NativeDisplayObjectContainer;
class NativeStage;

class NativeDisplayObject : public NativeEventDispatcher {
public:
    NativeDisplayObject() = default;
    ~NativeDisplayObject() override;

    double x() const noexcept { return mX; }
    void setX(double v) noexcept { mX = v; }
    double y() const noexcept { return mY; }
    void setY(double v) noexcept { mY = v; }
    double scaleX() const noexcept { return mScaleX; }
    void setScaleX(double v) noexcept { mScaleX = v; }
    double scaleY() const noexcept { return mScaleY; }
    void setScaleY(double v) noexcept { mScaleY = v; }
    bool visible() const noexcept { return mVisible; }
    void setVisible(bool v) noexcept { mVisible = v; }

    NativeDisplayObjectContainer* parent() const noexcept { return mParent; }
    // The stage this object is on, or null.
    NativeStage* stage() const noexcept;

private:
    friend class NativeDisplayObjectContainer;
    NativeDisplayObjectContainer* mParent = nullptr;
    double mX = 0, mY = 0, mScaleX = 1, mScaleY = 1;
    bool mVisible = true;
};

class NativeDisplayObjectContainer : public NativeDisplayObject {
public:
    ~NativeDisplayObjectContainer() override;

    // Appends the child (taking it from its former parent); ArgumentError for this object or one
    // of its ancestors.
    NativeDisplayObject* addChild(const Ref<NativeDisplayObject>& child);
    // ArgumentError when it is not a child of this container.
    void removeChild(NativeDisplayObject* child);
    int32_t numChildren() const noexcept { return static_cast<int32_t>(mChildren.size()); }
    // RangeError outside 0 … numChildren − 1.
    NativeDisplayObject* getChildAt(int32_t index) const;
    // True for this object and everything below it.
    bool contains(const NativeDisplayObject* object) const noexcept;

    // Appends this object and every object below it that listens for the type, parents first.
    void collectListeners(std::string_view type, std::vector<Ref<NativeDisplayObject>>& out);

private:
    std::vector<Ref<NativeDisplayObject>> mChildren;
};

class NativeSprite : public NativeDisplayObjectContainer {};

class NativeStage : public NativeDisplayObjectContainer {
public:
    NativeStage(int32_t width = 640, int32_t height = 960, double frameRate = 60, uint32_t color = 0);

    // The size in pixels; the host changes it (and then dispatches "resize"). Each side is kept
    // within 1 and the largest back buffer (gpu::MAX_BACK_BUFFER_SIDE).
    int32_t stageWidth() const noexcept { return mStageWidth; }
    int32_t stageHeight() const noexcept { return mStageHeight; }
    void setStageSize(int32_t width, int32_t height) noexcept;
    // The whole screen's size in pixels; it does not follow resizes.
    int32_t fullScreenWidth() const noexcept { return mFullScreenWidth; }
    int32_t fullScreenHeight() const noexcept { return mFullScreenHeight; }
    void setFullScreenSize(int32_t width, int32_t height) noexcept;

    // Frames per second the host runs at.
    double frameRate() const noexcept { return mFrameRate; }
    void setFrameRate(double v) noexcept { mFrameRate = v; }
    // RGB clear colour.
    uint32_t color() const noexcept { return mColor; }
    void setColor(uint32_t v) noexcept { mColor = v & 0xFFFFFF; }
    // Stored only: the stage always reports its real pixel size and never scales.
    const std::string& scaleMode() const noexcept { return mScaleMode; }
    void setScaleMode(std::string v) { mScaleMode = std::move(v); }
    const std::string& align() const noexcept { return mAlign; }
    void setAlign(std::string v) { mAlign = std::move(v); }

    // Back-buffer pixels per stage pixel on a high-density screen; absent where the platform
    // does not report it.
    std::optional<double> contentsScaleFactor() const noexcept { return mContentsScaleFactor; }
    void setContentsScaleFactor(std::optional<double> v) noexcept { mContentsScaleFactor = v; }

    const std::vector<Ref<GpuStage>>& gpuStages() const noexcept { return mGpuStages; }
    void addGpuStage(Ref<GpuStage> gpuStage);

private:
    int32_t mStageWidth, mStageHeight, mFullScreenWidth, mFullScreenHeight;
    double mFrameRate;
    uint32_t mColor;
    std::string mScaleMode = "showAll";
    std::string mAlign;
    std::optional<double> mContentsScaleFactor;
    std::vector<Ref<GpuStage>> mGpuStages;
};

}  // namespace platform
