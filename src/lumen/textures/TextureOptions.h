#pragma once
// The creation options of Texture::fromData.

#include <string>

#include "platform/core/Callback.h"
#include "platform/core/Object.h"

namespace lumen {

class TextureOptions : public platform::Object {
public:
    // Stored exactly as given (a scale of 0 stays 0 here; only the setter replaces it).
    explicit TextureOptions(double scale = 1.0, bool mipMapping = false, std::string format = "bgra",
                            bool repeat = false)
        : mScale(scale), mFormat(std::move(format)), mMipMapping(mipMapping), mRepeat(repeat) {}
    std::string qualifiedClassName() const override { return "lumen.textures::TextureOptions"; }

    // A copy of all six options.
    virtual platform::Ref<TextureOptions> clone() const;

    virtual double scale() const { return mScale; }
    // A value that is not above 0 (NaN included) means the content scale factor.
    virtual void setScale(double value);
    virtual const std::string& format() const { return mFormat; }
    virtual void setFormat(std::string value) { mFormat = std::move(value); }
    virtual bool mipMapping() const { return mMipMapping; }
    virtual void setMipMapping(bool value) { mMipMapping = value; }
    virtual bool optimizeForRenderToTexture() const { return mOptimizeForRenderToTexture; }
    virtual void setOptimizeForRenderToTexture(bool value) { mOptimizeForRenderToTexture = value; }
    virtual bool repeat() const { return mRepeat; }
    virtual void setRepeat(bool value) { mRepeat = value; }
    // Called with the texture once asynchronously uploaded data is ready.
    virtual const platform::Callback& onReady() const { return mOnReady; }
    virtual void setOnReady(platform::Callback value) { mOnReady = std::move(value); }

private:
    double mScale;
    std::string mFormat;
    bool mMipMapping;
    bool mOptimizeForRenderToTexture = false;
    platform::Callback mOnReady;
    bool mRepeat;
};

}  // namespace lumen
