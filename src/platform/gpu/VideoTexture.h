#pragma once
// A texture fed by a video source. The devices here decode no video, so no context makes one
// (GpuContext::createVideoTexture refuses); the type lets a platform that plays video hand its
// textures to the framework. Frames arriving announce themselves with "textureReady".

#include "platform/Video.h"
#include "platform/gpu/TextureBase.h"

namespace platform {

class VideoTexture : public TextureBase {
public:
    std::string qualifiedClassName() const override { return "native.gpu.textures::VideoTexture"; }

    // The size of the frames received so far; 0 before the first one.
    virtual int videoWidth() const = 0;
    virtual int videoHeight() const = 0;
    virtual void attachNetStream(NetStream* netStream) = 0;
    virtual void attachCamera(Camera* camera) = 0;

protected:
    explicit VideoTexture(GpuContext* context) : TextureBase(context, gpu::TextureKind::Rectangle, 0, 0, 1, false) {}
};

}  // namespace platform
