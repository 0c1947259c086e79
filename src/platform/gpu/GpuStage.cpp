/*
 * Answers a context request in two steps: the arguments are checked during the call, then a posted
 * completion creates the device and dispatches the outcome. A device loss, or a disposal with
 * recreate, sends the last successful request down the same path. Stage and context point at each
 * other, so replacing the context or destroying the stage also clears the context's pointer back.
 */
#include "platform/gpu/GpuStage.h"

#include "platform/core/Error.h"
#include "platform/native/NativeEvent.h"
#include "platform/gpu/GpuContext.h"

namespace platform {

namespace gpu {
namespace {
BackendFactory& factory() {
    static BackendFactory f;
    return f;
}
}  // namespace

Ref<Backend> defaultBackend() {
    if (!factory()) throw IllegalOperationError("No GPU backend was installed (gpu::setDefaultBackendFactory)");
    return factory()();
}

void setDefaultBackendFactory(BackendFactory f) { factory() = std::move(f); }

void Backend::loseContext() {
    if (GpuStage* s = stage()) s->deviceLost();
}
}  // namespace gpu

GpuStage::GpuStage() : GpuStage(gpu::defaultBackend()) {}

GpuStage::GpuStage(Ref<gpu::Backend> backend) : mBackend(std::move(backend)) {
    deref(mBackend, "backend").attach(this);
}

GpuStage::~GpuStage() {
    // The backend may have been attached to another stage since; that link must stay.
    if (mBackend->stage() == this) mBackend->attach(nullptr);
    if (mContext) mContext->mStage = nullptr;
}

void GpuStage::requestGpuContext(std::string_view renderMode, std::string_view profile) {
    if (renderMode != "auto" && renderMode != "software")
        throw ArgumentError("Invalid render mode: \"" + std::string(renderMode) + "\"");
    const Profile p = gpu::parseProfile(profile);
    mBackend->beginRequest(renderMode, p);
    post({std::string(renderMode), p});
}

// The lambda holds a bare this, so the completion is posted under the stage's lifeline.
void GpuStage::post(Request request) {
    postCompletion(mLifeline, [this, request = std::move(request)] { complete(request); });
}

void GpuStage::complete(const Request& request) {
    gpu::DeviceRequest r = mBackend->createDevice(request.renderMode, request.profile);
    // A failed request leaves the current context and mLastRequest as they were.
    if (!r.device) {
        Ref<NativeEvent> e(new NativeErrorEvent(ERROR, r.errorText, r.errorID));
        dispatchEvent(e.get());
        return;
    }
    // A context replaced by a new one is released with everything it made.
    if (mContext) {
        mContext->lose();
        mContext->mStage = nullptr;
    }
    mContext = makeRef<GpuContext>(this, std::move(r.device), request.profile);
    mLastRequest = request;
    Ref<NativeEvent> e(new NativeEvent(GPU_CONTEXT_CREATE));
    dispatchEvent(e.get());
}

void GpuStage::deviceLost() {
    // A second report for a context already lost stops here, so one loss posts one request.
    if (!mContext || !mContext->valid()) return;
    mContext->lose();
    if (mLastRequest) post(*mLastRequest);
}

void GpuStage::contextDisposed(GpuContext* context, bool recreate) {
    if (recreate && context == mContext.get() && mLastRequest) post(*mLastRequest);
}

}  // namespace platform
