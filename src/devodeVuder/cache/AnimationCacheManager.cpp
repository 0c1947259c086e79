/*
 * Builds a list of named animation caches, fills them by stepping one generator armature at a
 * fixed rate, and connects user armatures to the shared current frames. Caches have to exist
 * before the generator is set, since that call wires them to its slots, and recording needs both.
 * There is one current frame per slot name for all the caches, so users are bound once rather than
 * per animation. Lookups by name walk the list, which keeps the order in which the caches were
 * made.
 */
#include "devodeVuder/cache/AnimationCacheManager.h"

#include <algorithm>
#include <cmath>

#include "devodeVuder/fast/FastArmature.h"
#include "devodeVuder/fast/animation/FastAnimation.h"
#include "platform/core/Error.h"
#include "platform/core/ScopeExit.h"

using platform::deref;
using platform::makeRef;
using platform::Ref;

namespace devodeVuder {

Ref<AnimationCacheManager> AnimationCacheManager::initWithArmatureData(ArmatureData* armatureData,
                                                                      double frameRate) {
    Ref<AnimationCacheManager> manager = makeRef<AnimationCacheManager>();
    manager->armatureData = Ref<ArmatureData>(armatureData);
    if (frameRate > 0) {
        manager->frameRate = frameRate;
    } else if (armatureData && !armatureData->animationDataList().empty()) {
        manager->frameRate = armatureData->animationDataList().front()->frameRate;
    }
    return manager;
}

void AnimationCacheManager::storeCache(const std::string& name, Ref<AnimationCache> cache) {
    for (auto& entry : animationCacheDic)
        if (entry.first == name) {
            // Replacing in place keeps the entry's position; the new cache is unwired until the
            // generator is set again.
            entry.second = std::move(cache);
            return;
        }
    animationCacheDic.emplace_back(name, std::move(cache));
}

void AnimationCacheManager::initAllAnimationCache() {
    const ArmatureData& definition = deref(armatureData, "the armature data");
    for (const Ref<AnimationData>& animationData : definition.animationDataList())
        storeCache(animationData->name, AnimationCache::initWithAnimationData(*animationData, definition));
}

void AnimationCacheManager::initAnimationCache(std::string_view animationName) {
    const ArmatureData& definition = deref(armatureData, "the armature data");
    const AnimationData& animationData = deref(definition.getAnimationData(animationName), "the animation data");
    storeCache(animationData.name, AnimationCache::initWithAnimationData(animationData, definition));
}

void AnimationCacheManager::setCacheGeneratorArmature(FastArmature* armature) {
    _cacheGeneratorArmature = armature;
    FastArmature& generator = deref(armature, "the cache generator");
    // New current frames replace any earlier ones under these names, so users bound before this
    // call have to be bound again to follow the caches.
    for (const auto& [slotName, slot] : generator.getSlotDic()) slotFrameCacheDic[slotName] = makeRef<SlotFrameCache>();
    for (const auto& [name, cache] : animationCacheDic)
        cache->initSlotTimelineCacheDic(generator.getSlotDic(), slotFrameCacheDic);
}

void AnimationCacheManager::generateAnimationCache(std::string_view animationName, bool loop) {
    AnimationCache* cache = getAnimationCache(animationName);
    if (!cache) return;
    FastArmature& generator = deref(cacheGeneratorArmature(), "the cache generator");
    // Without a frame rate there is no step to record with.
    if (!(frameRate > 0) || !std::isfinite(frameRate)) return;
    platform::KeepAlive keepGenerator(&generator);
    Ref<AnimationCache> keepCache(cache);
    FastAnimation& animation = deref(generator.animation(), "the generator's animation");
    FastAnimationState& state = deref(animation.lastAnimationState(), "the generator's animation state");

    // The generator computes its poses while it records, and tells nobody.
    const bool enableCache = generator.enableCache();
    generator.setEnableCache(false);
    animation.gotoAndPlay(animationName, 0, -1, loop ? 0 : 1);
    const bool enableEventDispatch = generator.enableEventDispatch();
    generator.setEnableEventDispatch(false);
    // Runs on each way out, an exception included. The reset comes before the cache setting is put
    // back, and is skipped when the generator no longer has an animation.
    platform::ScopeExit restore([&] {
        generator.setEnableEventDispatch(enableEventDispatch);
        if (generator.animation()) resetCacheGeneratorArmature();
        generator.setEnableCache(enableCache);
    });

    // A pass lasts about this many steps; an animation that does not move (a time scale of 0)
    // records one frame instead of running on for ever.
    const double step = 1 / frameRate;
    // A total time of 1 at scales of 1 and 30 frames a second gives 30 + 2 = 32 steps. A zero
    // scale gives infinity or NaN, which the next line turns into 1.
    const double passFrames =
        std::ceil(state.totalTime() / (state.timeScale() * animation.timeScale()) * frameRate) + 2;
    const int32_t maxFrames = std::isfinite(passFrames) ? int32_t(std::clamp(passFrames, 1.0, double(MAX_FRAMES))) : 1;
    for (int32_t frames = 0; frames < maxFrames; ++frames) {
        const double before = state.progress();
        generator.advanceTime(step);
        cache->addFrame();
        const double after = state.progress();
        // Checked after recording, so the frame that ends or wraps the pass is kept. Progress
        // going from 0.98 to 0.01 means a new pass, and 1 means the end; the negated test also
        // stops on NaN.
        if (!(after >= before && after < 1)) break;
    }
}

void AnimationCacheManager::generateAllAnimationCache(bool loop) {
    // Recording may not change the list, but a copy costs nothing next to it.
    const auto caches = animationCacheDic;
    for (const auto& [name, cache] : caches) generateAnimationCache(name, loop);
}

void AnimationCacheManager::resetCacheGeneratorArmature() {
    // The generator is held weakly, so this raises the null-reference error once it is gone as
    // well as when none was set.
    deref(cacheGeneratorArmature(), "the cache generator").resetAnimation();
}

void AnimationCacheManager::bindCacheUserArmature(FastArmature* armature) {
    FastArmature& user = deref(armature, "the cache user");
    if (FastAnimation* animation = user.animation()) animation->animationCacheManager = Ref<AnimationCacheManager>(this);
    for (const auto& [slotName, slot] : user.getSlotDic()) {
        auto frame = slotFrameCacheDic.find(slotName);
        // A user slot whose name has no current frame is given null, replacing any frame it read
        // before.
        slot->setFrameCache(frame == slotFrameCacheDic.end() ? nullptr : frame->second.get());
    }
}

void AnimationCacheManager::bindCacheUserArmatures(const std::vector<FastArmature*>& armatures) {
    for (FastArmature* armature : armatures) bindCacheUserArmature(armature);
}

AnimationCache* AnimationCacheManager::getAnimationCache(std::string_view animationName) const {
    for (const auto& [name, cache] : animationCacheDic)
        if (name == animationName) return cache.get();
    return nullptr;
}

}  // namespace devodeVuder
