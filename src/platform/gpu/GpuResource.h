#pragma once
// The tie between a GPU resource and the context that made it. The context keeps a list of its
// live resources so that losing or disposing it releases every device object at once; a resource
// outlives its context safely and then refuses every use except dispose().

#include <string>

namespace platform {

class GpuContext;

namespace gpu {

class ResourceLink {
public:
    ResourceLink(const ResourceLink&) = delete;
    ResourceLink& operator=(const ResourceLink&) = delete;

    // The context while the resource may be used; null after dispose or when the context is gone.
    GpuContext* context() const noexcept { return mContext; }
    bool usable() const noexcept { return mContext != nullptr; }
    // Releases the device object; the resource is unusable from then on. Safe at any time, also
    // after the context is gone.
    void dispose();

protected:
    explicit ResourceLink(GpuContext* context);
    virtual ~ResourceLink();

    // Throws Error "<what> was disposed or its context was lost" when the resource is not usable.
    void checkUsable(const char* what) const;
    // Releases the device object and leaves the context; safe to call more than once.
    void unlink();
    // Drops the device object (called by unlink and when the context goes).
    virtual void releaseDevice() = 0;

private:
    friend class platform::GpuContext;
    GpuContext* mContext;
    ResourceLink* mPrev = nullptr;
    ResourceLink* mNext = nullptr;
};

}  // namespace gpu
}  // namespace platform
