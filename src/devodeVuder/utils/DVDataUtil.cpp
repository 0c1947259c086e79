/*
 * Turns poses given in armature space into parent-relative ones, first for the bones at rest, then
 * for the key frames. transformAnimationData subtracts bone.transform from its frames, so
 * transformArmatureData has to run before it. For each frame, setFrameTransform rebuilds the
 * parent's pose at that moment by sampling the animated ancestors through getTimelineTransform,
 * and expresses the frame in that pose. The results go back into the frames, where bones handled
 * later read them, so the bone list must hold parents before their children.
 */
#include "devodeVuder/utils/DVDataUtil.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "devodeVuder/utils/MathUtil.h"
#include "devodeVuder/utils/TransformUtil.h"
#include "platform/core/Error.h"

namespace devodeVuder {

namespace {
constexpr double kTurn = 2 * std::numbers::pi;
}

void DVDataUtil::transformArmatureData(ArmatureData& armatureData) {
    const auto& bones = armatureData.boneDataList();
    for (size_t i = bones.size(); i-- > 0;) {
        BoneData& bone = *bones[i];
        if (bone.parent.empty()) continue;
        // Only the parent's global is read and no global is written, so the order of the bones
        // does not matter here. A bone whose parent is unknown keeps its transform as it was.
        if (BoneData* parent = armatureData.getBoneData(bone.parent)) {
            bone.transform.copy(bone.global);
            bone.transform.divParent(parent->global);
        }
    }
}

void DVDataUtil::addHideTimeline(AnimationData& animationData, const ArmatureData& armatureData) {
    const auto& bones = armatureData.boneDataList();
    auto& names = animationData.hideTimelineNameMap;
    for (size_t i = bones.size(); i-- > 0;) {
        const std::string& name = bones[i]->name;
        // Names already listed are skipped, so a repeated call adds no duplicates.
        if (!animationData.getTimeline(name) && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
}

void DVDataUtil::transformArmatureDataAnimations(ArmatureData& armatureData) {
    const auto& animations = armatureData.animationDataList();
    for (size_t i = animations.size(); i-- > 0;) transformAnimationData(*animations[i], armatureData, false);
}

void DVDataUtil::transformRelativeAnimationData(AnimationData&, ArmatureData&) {}

void DVDataUtil::transformAnimationData(AnimationData& animationData, ArmatureData& armatureData, bool isGlobalData) {
    if (!isGlobalData) {
        transformRelativeAnimationData(animationData, armatureData);
        return;
    }
    const std::vector<platform::Ref<SlotData>>* slots =
        armatureData.getSkinData("") ? &armatureData.slotDataList() : nullptr;
    const auto& bones = armatureData.boneDataList();
    for (size_t i = 0; i < bones.size(); ++i) {
        const BoneData& bone = *bones[i];
        TransformTimeline* timeline = animationData.getTimeline(bone.name);
        SlotTimeline* slotTimeline = animationData.getSlotTimeline(bone.name);
        if (!timeline && !slotTimeline) continue;

        // The bone's slot; when none hangs on the bone, the search ends on the last slot.
        const SlotData* slot = nullptr;
        if (slots && !slots->empty()) {
            slot = slots->back().get();
            for (const auto& s : *slots)
                if (s->parent == bone.name) {
                    slot = s.get();
                    break;
                }
        }

        if (timeline) {
            const TransformFrame* previous = nullptr;
            size_t frameCount = timeline->frameList().size();
            for (size_t j = 0; j < frameCount; ++j) {
                TransformFrame& frame = timeline->frameAt(j);
                setFrameTransform(animationData, armatureData, bone, frame);
                DVTransform& t = frame.transform;
                // What stays in the frame is its offset from the rest pose: x 12 on a bone resting
                // at 10 becomes 2, and scale 3 over a rest scale of 2 becomes 1.5.
                t.x -= bone.transform.x;
                t.y -= bone.transform.y;
                t.skewX -= bone.transform.skewX;
                t.skewY -= bone.transform.skewY;
                t.scaleX /= bone.transform.scaleX;
                t.scaleY /= bone.transform.scaleY;
                if (previous) {
                    const DVTransform& p = previous->transform;
                    // The previous frame has already been unwrapped, so turns add up along the
                    // timeline. The direction is judged on skewX alone and both skews move by the
                    // same turns, which keeps the angle between them.
                    double dLX = t.skewX - p.skewX;
                    int32_t r = previous->tweenRotate;
                    // Forces a rising angle, with r - 1 extra turns. From 3.0 to -3.0, r = 1 gives
                    // 3.283, a sweep of 0.283; r = 2 gives 9.566.
                    if (r > 0) {
                        if (dLX < 0) {
                            t.skewX += kTurn;
                            t.skewY += kTurn;
                        }
                        if (r > 1) {
                            t.skewX += kTurn * (r - 1);
                            t.skewY += kTurn * (r - 1);
                        }
                    } else if (r < 0) {
                        if (dLX > 0) {
                            t.skewX -= kTurn;
                            t.skewY -= kTurn;
                        }
                        // For r = -1 this adds nothing; each further step down takes off one more
                        // turn. From 0.5 to 1.0 with r = -2, the angle becomes -5.283 above and
                        // -11.566 here.
                        t.skewX += kTurn * (double(r) + 1);
                        t.skewY += kTurn * (double(r) + 1);
                    } else {
                        // With no direction asked for, the difference is shifted by a turn when it
                        // exceeds half a turn, so 3.0 to -3.0 is stored as 3.283 and blends the
                        // short way.
                        t.skewX = p.skewX + TransformUtil::formatRadian(t.skewX - p.skewX);
                        t.skewY = p.skewY + TransformUtil::formatRadian(t.skewY - p.skewY);
                    }
                }
                previous = &frame;
            }
        }

        if (slotTimeline) {
            // zOrder is changed in place, so the flag keeps a second pass from subtracting the
            // slot's order again. Transform frames need no such guard because setFrameTransform
            // restarts from frame.global.
            if (!slotTimeline->transformed && slot) {
                for (size_t j = 0; j < slotTimeline->frameList().size(); ++j)
                    slotTimeline->frameAt(j).zOrder -= slot->zOrder;
            }
            slotTimeline->transformed = true;
        }
        if (timeline) timeline->transformed = true;
    }
}

void DVDataUtil::setFrameTransform(const AnimationData& animationData, const ArmatureData& armatureData,
                                   const BoneData& boneData, TransformFrame& frame) {
    // This copy is the final result when the bone has no parent or the parent has no timeline.
    frame.transform.copy(frame.global);
    const BoneData* parent = boneData.parent.empty() ? nullptr : armatureData.getBoneData(boneData.parent);
    if (!parent) return;
    const TransformTimeline* parentTimeline = animationData.getTimeline(parent->name);
    if (!parentTimeline) return;

    // The animated ancestors, nearest first.
    std::vector<const TransformTimeline*> timelines;
    std::vector<const BoneData*> ancestors;
    size_t limit = armatureData.boneDataList().size();
    while (parent && parentTimeline) {
        // Among n bones a chain without a loop has at most n - 1 ancestors, so reaching n means
        // the parents form a cycle, which would otherwise keep this walk going forever.
        if (timelines.size() >= limit)
            throw platform::ArgumentError(
                "An Bone cannot be added as a child to itself or one of its children (or children's children, etc.)");
        timelines.push_back(parentTimeline);
        ancestors.push_back(parent);
        parent = parent->parent.empty() ? nullptr : armatureData.getBoneData(parent->parent);
        parentTimeline = parent ? animationData.getTimeline(parent->name) : nullptr;
    }

    bool haveGlobal = false;
    DVTransform global, current;
    platform::Matrix globalMatrix, currentMatrix;
    // Goes from the outermost ancestor inwards, since each pose needs the one above it. The
    // outermost is sampled from its global frames, the others from their relative ones.
    for (size_t k = timelines.size(); k-- > 0;) {
        const TransformTimeline& timeline = *timelines[k];
        const BoneData& bone = *ancestors[k];
        getTimelineTransform(timeline, frame.position, current, !haveGlobal);
        if (!haveGlobal) {
            global = current;
            haveGlobal = true;
        } else {
            const DVTransform& origin = timeline.originTransform;
            // Relative frames had the rest transform taken out, so it is put back here together
            // with the timeline's origin before the matrices are combined.
            current.x += origin.x + bone.transform.x;
            current.y += origin.y + bone.transform.y;
            current.skewX += origin.skewX + bone.transform.skewX;
            current.skewY += origin.skewY + bone.transform.skewY;
            current.scaleX *= origin.scaleX * bone.transform.scaleX;
            current.scaleY *= origin.scaleY * bone.transform.scaleY;
            TransformUtil::transformToMatrix(current, currentMatrix);
            currentMatrix.concat(globalMatrix);
            // The matrix conversion takes scales from square roots and loses their signs. They are
            // worked out here, while global still holds the parent's pose: -1 under 2 gives a
            // negative scale.
            bool scaleXF = current.scaleX * global.scaleX >= 0;
            bool scaleYF = current.scaleY * global.scaleY >= 0;
            TransformUtil::matrixToTransform(currentMatrix, global, scaleXF, scaleYF);
        }
        TransformUtil::transformToMatrix(global, globalMatrix);
    }
    frame.transform.divParent(global);
}

void DVDataUtil::getTimelineTransform(const TransformTimeline& timeline, int32_t position, DVTransform& retult,
                                      bool isGlobal) {
    size_t count = timeline.frameList().size();
    for (size_t i = count; i-- > 0;) {
        const TransformFrame& frame = timeline.frameAt(i);
        // A frame covers its start but not its end, and the sum is widened to 64 bits so that it
        // cannot overflow. If no frame matches, retult is left untouched.
        if (!(frame.position <= position && int64_t(position) < int64_t(frame.position) + frame.duration)) continue;
        const DVTransform& a = isGlobal ? frame.global : frame.transform;
        // The last frame has no successor to blend with and is held. This also keeps the i + 1
        // below within the list.
        if (i == count - 1 || position == frame.position) {
            retult.copy(a);
            return;
        }
        // The duration is at least 1 here, or the range test would have failed. A frame at 10
        // lasting 20 gives 0.25 at position 15; easing -1 then turns that into 0.0625.
        double progress = double(position - int64_t(frame.position)) / frame.duration;
        double easing = frame.tweenEasing;
        // An easing of 0, NaN or 10 leaves the progress linear; a NaN let through would spoil
        // every blended value.
        if (easing != 0 && !std::isnan(easing) && easing != 10) progress = MathUtil::getEaseValue(progress, easing);
        const TransformFrame& next = timeline.frameAt(i + 1);
        const DVTransform& b = isGlobal ? next.global : next.transform;
        retult.x = a.x + (b.x - a.x) * progress;
        retult.y = a.y + (b.y - a.y) * progress;
        retult.skewX = TransformUtil::formatRadian(a.skewX + (b.skewX - a.skewX) * progress);
        retult.skewY = TransformUtil::formatRadian(a.skewY + (b.skewY - a.skewY) * progress);
        retult.scaleX = a.scaleX + (b.scaleX - a.scaleX) * progress;
        retult.scaleY = a.scaleY + (b.scaleY - a.scaleY) * progress;
        return;
    }
}

}  // namespace devodeVuder
