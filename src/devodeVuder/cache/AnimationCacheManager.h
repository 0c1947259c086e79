#pragma once
// The animation caches of one armature definition: records them by stepping one fast armature
// (the generator) through each animation at a fixed rate, then lets any number of fast armatures
// of that definition (the users) play from them.
//
//   auto manager = AnimationCacheManager::initWithArmatureData(definition, 30);
//   manager->initAllAnimationCache();
//   manager->setCacheGeneratorArmature(generator);      // after the caches are made
//   manager->generateAllAnimationCache(true);
//   manager->bindCacheUserArmatures({user1, user2});   // each user then sets enableCache

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "devodeVuder/cache/AnimationCache.h"
#include "devodeVuder/core/ICacheUser.h"
#include "devodeVuder/objects/ArmatureData.h"
#include "platform/core/Numbers.h"
#include "platform/core/Object.h"

namespace devodeVuder {

class FastArmature;

class AnimationCacheManager : public platform::Object {
public:
    // More frames than this are never recorded for one animation.
    static constexpr int32_t MAX_FRAMES = 100000;

    std::string qualifiedClassName() const override { return "devodeVuder.cache::AnimationCacheManager"; }

    // frameRate when it is above 0, else the frame rate of the definition's first animation (NaN
    // when it has none).
    static platform::Ref<AnimationCacheManager> initWithArmatureData(ArmatureData* armatureData,
                                                                    double frameRate = 0);

    // Empty caches for every animation, or the named one (the null-reference error when the
    // definition has no such animation); a cache of the same name is replaced.
    void initAllAnimationCache();
    void initAnimationCache(std::string_view animationName);
    // The armature to record with; wires the caches made so far to its slots.
    void setCacheGeneratorArmature(FastArmature* armature);
    // Records the named animation, played endlessly (loop) or once, from its start until it has
    // gone round once or ended. Nothing for a name without a cache or without a frame rate;
    // the null-reference error without a generator.
    void generateAnimationCache(std::string_view animationName, bool loop);
    void generateAllAnimationCache(bool loop);
    void resetCacheGeneratorArmature();
    // The armature's slots read the current frames of their names from now on.
    void bindCacheUserArmature(FastArmature* armature);
    void bindCacheUserArmatures(const std::vector<FastArmature*>& armatures);
    AnimationCache* getAnimationCache(std::string_view animationName) const;

    platform::Ref<ArmatureData> armatureData;
    // Samples a second.
    double frameRate = platform::NaN;
    // The caches in the order they were made.
    std::vector<std::pair<std::string, platform::Ref<AnimationCache>>> animationCacheDic;
    AnimationCache::SlotFrameCacheDic slotFrameCacheDic;

    // The recording armature; the manager does not keep it alive.
    FastArmature* cacheGeneratorArmature() const { return _cacheGeneratorArmature.get(); }

private:
    void storeCache(const std::string& name, platform::Ref<AnimationCache> cache);
    platform::WeakRef<FastArmature> _cacheGeneratorArmature;
};

}  // namespace devodeVuder
