#pragma once
// The skeleton factory of the display framework: atlases are framework textures, every armature's
// display is a framework Sprite, slots are LumenSlots and texture displays are Images.
//
//   auto factory = makeRef<LumenFactory>();
//   factory->parseData(packageBytes.get());          // "complete" follows once the image is decoded
//   Ref<Armature> hero = factory->buildArmature("Human");
//   hero->animation()->gotoAndPlay("stand");
//   WorldClock::clock()->add(hero.get());

#include <cstdint>
#include <string>

#include "devodeVuder/factories/BaseFactory.h"

namespace devodeVuder {

class LumenFactory : public BaseFactory {
public:
    LumenFactory() = default;
    std::string qualifiedClassName() const override { return "devodeVuder.factories::LumenFactory"; }

    // n itself for 0 and powers of two, else the next power of two (0 past 2^31).
    static uint32_t getNearest2N(uint32_t n) noexcept;

    bool generateMipMaps = false;
    bool optimizeForRenderToTexture = false;
    double scaleForTexture = 1;

protected:
    // A decoded bitmap becomes the texture of a LumenTextureAtlas; anything else raises Error.
    platform::Ref<platform::Object> generateTextureAtlas(platform::Object* content,
                                                         const platform::Value& textureAtlasRawData) override;
    platform::Ref<Armature> generateArmature() override;
    platform::Ref<Slot> generateSlot() override;
    platform::Ref<FastArmature> generateFastArmature() override;
    platform::Ref<FastSlot> generateFastSlot() override;
    // An Image of the atlas's sub-texture, pivoted as given, or at the centre of its frame (of the
    // texture when it has none) when a pivot is NaN. Null for a name the atlas does not hold.
    platform::Ref<platform::Object> generateDisplay(platform::Object* textureAtlas, const std::string& fullName,
                                                    double pivotX, double pivotY) override;
    void setDisplayName(platform::Object* display, const std::string& name) override;
};

}  // namespace devodeVuder
