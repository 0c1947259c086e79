#pragma once
// The software reference backend: a deterministic rasterizer that executes the shader bytecode on
// the CPU. Every golden image and every headless run is drawn with it.
//
// It also lets tests stand in for a real device's moods (the control API below): fail a context
// request, answer one with an error event, change driverInfo, count what was drawn and uploaded,
// and read the presented frame (losing the context is every backend's, see Device.h).
//
//   auto backend = makeRef<gpu::soft::SoftBackend>();
//   auto stage = makeRef<GpuStage>(backend);
//   stage->requestGpuContext("auto", "baselineConstrained");
//   CompletionQueue::instance().runPending();          // "gpuContextCreate"
//   ... draw, then stage->gpuContext()->present() ...
//   Ref<BitmapData> frame = backend->presentedFrame();

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/image/BitmapData.h"
#include "platform/gpu/Device.h"

namespace platform::gpu::soft {

struct SoftStats {
    uint64_t draws = 0;       // drawTriangles calls that reached the device
    uint64_t fastDraws = 0;   // those whose fragment program ran as a fast path
    uint64_t triangles = 0;
    uint64_t clears = 0;
    uint64_t presents = 0;
    uint64_t programUploads = 0;
    uint64_t vertexUploads = 0;
    uint64_t indexUploads = 0;
    uint64_t textureUploads = 0;  // one per uploaded level
};

class SoftDevice;

class SoftBackend : public Backend {
public:
    static inline const std::string DRIVER_INFO = "Software (Gloamreach reference rasterizer)";

    SoftBackend();
    ~SoftBackend() override;

    // --- control API for tests ---

    // The next requestGpuContext throws Error(message) at once.
    void failNextRequest(std::string message);
    // The next request that completes dispatches "error" with this id and text instead of a context.
    void answerNextRequestWithError(int errorID, std::string text);
    // driverInfo of the current and every later context (until changed again).
    void setDriverInfo(std::string info);
    const std::string& driverInfo() const noexcept { return mDriverInfo; }
    // Runs recognised programs as specialised loops (on by default; the results are the same).
    void setFastPaths(bool enabled) noexcept { mFastPaths = enabled; }
    bool fastPaths() const noexcept { return mFastPaths; }

    const SoftStats& stats() const noexcept { return mStats; }
    void resetStats() noexcept { mStats = {}; }

    Ref<BitmapData> presentedFrame() const override;
    // The last presented frame as stored: premultiplied ARGB, row 0 at the top.
    const PixelBuffer& presentedPixels() const noexcept { return mFront; }
    int presentedWidth() const noexcept { return mFrontWidth; }
    int presentedHeight() const noexcept { return mFrontHeight; }

    void setPresentSink(PresentSink sink) override { mSink = std::move(sink); }

    // --- Backend ---
    void beginRequest(std::string_view renderMode, Profile profile) override;
    DeviceRequest createDevice(std::string_view renderMode, Profile profile) override;

private:
    friend class SoftDevice;
    std::string mDriverInfo = DRIVER_INFO;
    std::optional<std::string> mFailNext;
    std::optional<std::pair<int, std::string>> mErrorNext;
    bool mFastPaths = true;
    SoftStats mStats;
    PixelBuffer mFront;
    int mFrontWidth = 0, mFrontHeight = 0;
    PresentSink mSink;
};

}  // namespace platform::gpu::soft
