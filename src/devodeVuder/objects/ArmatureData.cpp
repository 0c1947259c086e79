/*
 * Collects and looks up the bones, slots, skins and animations of one armature, orders its bones
 * by depth and fills its slots with the displays of a skin. Bones find their parents, and skin
 * slots their armature slots, by name alone. An addition does not sort, so sortBoneDataList has to
 * run after the bones are in.
 */
#include "devodeVuder/objects/ArmatureData.h"

#include <algorithm>
#include <unordered_map>

#include "devodeVuder/objects/DataLists.h"

namespace devodeVuder {

using platform::Ref;

BoneData* ArmatureData::getBoneData(std::string_view boneName) const noexcept {
    return detail::findLastByName(_boneDataList, boneName);
}

SlotData* ArmatureData::getSlotData(std::string_view slotName) const noexcept {
    if (slotName.empty() && !_slotDataList.empty()) return _slotDataList.front().get();
    return detail::findLastByName(_slotDataList, slotName);
}

SkinData* ArmatureData::getSkinData(std::string_view skinName) const noexcept {
    if (skinName.empty() && !_skinDataList.empty()) return _skinDataList.front().get();
    return detail::findLastByName(_skinDataList, skinName);
}

AnimationData* ArmatureData::getAnimationData(std::string_view animationName) const noexcept {
    return detail::findLastByName(_animationDataList, animationName);
}

void ArmatureData::addBoneData(const Ref<BoneData>& boneData) { detail::addUnique(_boneDataList, boneData); }
void ArmatureData::addSlotData(const Ref<SlotData>& slotData) { detail::addUnique(_slotDataList, slotData); }
void ArmatureData::addSkinData(const Ref<SkinData>& skinData) { detail::addUnique(_skinDataList, skinData); }

void ArmatureData::addAnimationData(const Ref<AnimationData>& animationData) {
    detail::addIgnoringRepeats(_animationDataList, animationData);
}

void ArmatureData::sortBoneDataList() {
    if (_boneDataList.empty()) return;
    size_t n = _boneDataList.size();
    // Depth = bones on the chain up to a root. Parents are looked up as getBoneData would (the last
    // bone of a name wins), through an index so that long chains stay linear.
    std::unordered_map<std::string_view, size_t> byName;
    // The keys are views of the bones' own name strings, so no name may change while the index is
    // in use.
    for (size_t i = 0; i < n; ++i) byName[_boneDataList[i]->name] = i;
    auto parentOf = [&](size_t i) -> size_t {
        const std::string& parent = _boneDataList[i]->parent;
        // The value n stands for no parent; a parent name that matches no bone also makes the bone
        // a root.
        if (parent.empty()) return n;
        auto it = byName.find(parent);
        return it == byName.end() ? n : it->second;
    };
    // Real depths start at 1, which leaves 0 free to mean not yet known.
    constexpr size_t kUnknown = 0, kOnPath = size_t(-1);
    std::vector<size_t> depth(n, kUnknown);
    std::vector<size_t> path;
    for (size_t i = 0; i < n; ++i) {
        size_t b = i;
        // Climbs until it passes a root or meets a bone already marked. Meeting a bone still on
        // the current path means the chain loops.
        while (b < n && depth[b] == kUnknown) {
            depth[b] = kOnPath;
            path.push_back(b);
            b = parentOf(b);
        }
        if (b < n && depth[b] == kOnPath)
            throw platform::ArgumentError(
                "An Bone cannot be added as a child to itself or one of its children (or children's children, etc.)");
        // For a chain root, arm, hand entered at hand, the path is hand, arm, root; walking it
        // backwards from 0 gives depths 1, 2 and 3. A finger under hand met later starts from 3
        // and gets 4.
        size_t d = b < n ? depth[b] : 0;
        for (auto it = path.rbegin(); it != path.rend(); ++it) depth[*it] = ++d;
        path.clear();
    }
    std::vector<std::pair<size_t, Ref<BoneData>>> work(n);
    for (size_t i = n; i-- > 0;) work[i] = {depth[i], _boneDataList[i]};
    // A parent's depth is always one less than its child's, so it sorts earlier; the stable sort
    // keeps bones of equal depth in their present order.
    std::stable_sort(work.begin(), work.end(), [](const auto& l, const auto& r) { return l.first < r.first; });
    for (size_t i = n; i-- > 0;) _boneDataList[i] = std::move(work[i].second);
}

void ArmatureData::setSkinData(std::string_view skinName) {
    // The slots are emptied before the skin is looked up, so an unknown skin name leaves them
    // without displays.
    for (auto& slot : _slotDataList) slot->dispose();
    SkinData* skin = nullptr;
    if (skinName.empty() && !_skinDataList.empty()) {
        skin = _skinDataList.front().get();
    } else {
        // The search stops at the first skin of that name, whereas getSkinData gives the last.
        for (auto& s : _skinDataList)
            if (s->name == skinName) {
                skin = s.get();
                break;
            }
    }
    if (!skin) return;
    for (const auto& skinSlot : skin->slotDataList()) {
        // A skin slot with an empty name lands on the first armature slot, as getSlotData treats
        // that name specially.
        SlotData* slot = getSlotData(skinSlot->name);
        if (!slot) continue;
        for (const auto& display : skinSlot->displayDataList()) slot->addDisplayData(display);
    }
}

void ArmatureData::dispose() noexcept {
    // Everything is disposed while the lists still hold it; clearing them first could drop the
    // last references.
    for (auto it = _boneDataList.rbegin(); it != _boneDataList.rend(); ++it) (*it)->dispose();
    for (auto it = _skinDataList.rbegin(); it != _skinDataList.rend(); ++it) (*it)->dispose();
    for (auto it = _slotDataList.rbegin(); it != _slotDataList.rend(); ++it) (*it)->dispose();
    for (auto it = _animationDataList.rbegin(); it != _animationDataList.rend(); ++it) (*it)->dispose();
    _boneDataList.clear();
    _skinDataList.clear();
    _slotDataList.clear();
    _animationDataList.clear();
}

}  // namespace devodeVuder
