// The factories' builds of the fast armature family.

#include "devodeVuder/display/LumenFastSlot.h"
#include "devodeVuder/factories/BaseFactory.h"
#include "devodeVuder/factories/LumenFactory.h"
#include "devodeVuder/fast/FastArmature.h"
#include "devodeVuder/fast/FastBone.h"
#include "devodeVuder/fast/FastSlot.h"
#include "devodeVuder/fast/animation/FastAnimation.h"
#include "lumen/display/Sprite.h"
#include "platform/core/Error.h"

using platform::deref;
using platform::makeRef;
using platform::Object;
using platform::Ref;

namespace devodeVuder {

// Finds its definition and atlas by the same two steps as buildArmature, so the same search order,
// atlas fallback and null results apply.
Ref<FastArmature> BaseFactory::buildFastArmature(std::string_view armatureName,
                                                 std::string_view fromDevodeVuderDataName,
                                                 std::string_view fromTextureAtlasName, std::string_view skinName) {
    BuildArmatureDataPackage package;
    if (fillBuildArmatureDataPackageArmatureInfo(armatureName, fromDevodeVuderDataName, package))
        fillBuildArmatureDataPackageTextureInfo(fromTextureAtlasName, package);
    if (!package.armatureData || !package.textureAtlas) return nullptr;
    return buildFastArmatureUsingArmatureDataFromTextureAtlas(package.devodeVuderData.get(),
                                                              package.armatureData.get(), package.textureAtlas.get(),
                                                              skinName);
}

// Sets the data references first because both build steps read them from the armature, and adds
// bones before slots because a slot is attached by its bone's name.
Ref<FastArmature> BaseFactory::buildFastArmatureUsingArmatureDataFromTextureAtlas(DevodeVuderData* devodeVuderData,
                                                                                 ArmatureData* armatureData,
                                                                                 Object* textureAtlas,
                                                                                 std::string_view skinName) {
    ArmatureData& definition = deref(armatureData, "armature data");
    Ref<FastArmature> armature = generateFastArmature();
    // The base hook makes nothing, so without an override the build ends here with an error.
    deref(armature, "fast armature");
    armature->name = definition.name;
    armature->_devodeVuderData = Ref<DevodeVuderData>(devodeVuderData);
    armature->_armatureData = Ref<ArmatureData>(armatureData);
    armature->animation()->setAnimationDataList(definition.animationDataList());
    buildFastBones(*armature);
    buildFastSlots(*armature, skinName, textureAtlas);
    armature->advanceTime(0);
    return armature;
}

// The parent name is passed on as the definition gives it; buildBones, by contrast, first checks
// that the parent exists. The order of the bone list therefore matters here.
void BaseFactory::buildFastBones(FastArmature& armature) const {
    // Parents come first in the definition: each bone finds its parent already added.
    for (const Ref<BoneData>& boneData : armature._armatureData->boneDataList())
        armature.addBone(FastBone::initWithBoneData(*boneData), boneData->parent);
}

void BaseFactory::buildFastSlots(FastArmature& armature, std::string_view skinName, Object* textureAtlas) {
    ArmatureData& definition = *armature._armatureData;
    // As in buildSlots, an unknown skin leaves an armature with bones but no slots.
    if (!definition.getSkinData(skinName)) return;
    // Selects the skin on the shared definition before any slot's display list is read.
    definition.setSkinData(skinName);

    for (const Ref<SlotData>& slotData : definition.slotDataList()) {
        Ref<FastSlot> slot = generateFastSlot();
        deref(slot, "fast slot").initWithSlotData(slotData.get());
        // Each slot keeps the list it is given, so every slot gets a list of its own.
        const auto& displayDataList = slotData->displayDataList();
        Ref<platform::Array> displayList = makeRef<platform::Array>();
        // The list gets its full size at once, because it is filled from the back: with three
        // displays, index 2 is written first. A display that comes back null still holds its
        // position.
        displayList->items.resize(displayDataList.size(), nullptr);
        for (size_t i = displayDataList.size(); i-- > 0;) {
            const DisplayData& displayData = *displayDataList[i];
            Ref<Object> display;
            // The object to be named can differ from the one stored: for a child armature the name
            // goes to its display, while the list holds the armature.
            Object* named = nullptr;
            if (displayData.type == DisplayData::ARMATURE) {
                DevodeVuderData& data = deref(armature._devodeVuderData, "skeleton data");
                // Nested armatures recurse with the same data, atlas and skin name; a child the
                // data does not define raises an error from the deref at the start of that call.
                Ref<FastArmature> child = buildFastArmatureUsingArmatureDataFromTextureAtlas(
                    &data, data.getArmatureDataByName(displayData.name), textureAtlas, skinName);
                // Set while the displays are being built, so the mark is already there when
                // initDisplayList, addSlot and changeDisplayIndex run.
                slot->hasChildArmature = true;
                named = child->display();
                display = child;
            } else {
                display = generateDisplay(textureAtlas, displayData.name, displayData.pivot.x, displayData.pivot.y);
                named = display.get();
            }
            // Setting a name is allowed to fail; the display is kept all the same.
            if (named) try {
                    setDisplayName(named, slotData->name);
                } catch (const platform::Error&) {
                }
            displayList->items[i] = platform::Value(display);
        }
        // The list goes in first, then the slot joins its bone, and the initial display is chosen
        // last, when both are in place.
        slot->initDisplayList(displayList);
        armature.addSlot(slot, slotData->parent);
        slot->changeDisplayIndex(slotData->displayIndex);
    }
}

Ref<FastArmature> BaseFactory::generateFastArmature() { return nullptr; }
Ref<FastSlot> BaseFactory::generateFastSlot() { return nullptr; }

// Each armature gets a new Sprite of its own, so nested armatures do not share a container with
// their parent.
Ref<FastArmature> LumenFactory::generateFastArmature() { return makeRef<FastArmature>(makeRef<lumen::Sprite>()); }
Ref<FastSlot> LumenFactory::generateFastSlot() { return makeRef<LumenFastSlot>(); }

}  // namespace devodeVuder
