/*
 * Turns packed skeleton bytes into registered data and atlases, then assembles armatures and
 * single displays from the two registries. A package is unpacked and its skeleton data registered
 * during the call, while the atlas arrives later through an event handler under the same key, and
 * that shared key is how a build pairs the two. Building goes top down: resolve definition and
 * atlas, create the armature, add bones, then slots with their displays, recursing for nested
 * armatures. Objects tied to a display framework come from virtual hooks. Once disposed, the
 * factory rejects registry use and ignores late decode results.
 */
#include "devodeVuder/factories/BaseFactory.h"

#include <algorithm>
#include <cmath>

#include "devodeVuder/Bone.h"
#include "devodeVuder/animation/Animation.h"
#include "devodeVuder/objects/DataParser.h"
#include "devodeVuder/objects/DataSerializer.h"
#include "devodeVuder/textures/ITextureAtlas.h"
#include "platform/core/Error.h"
#include "platform/native/NativeEvent.h"

using platform::ArgumentError;
using platform::deref;
using platform::makeRef;
using platform::NativeErrorEvent;
using platform::NativeEvent;
using platform::Object;
using platform::Ref;

namespace devodeVuder {

namespace {
// Linear search in insertion order. The pointer is borrowed: the registry's reference keeps the
// object alive, so a caller that may outlast the entry must take a Ref of its own.
template <class T>
T* findEntry(const std::vector<std::pair<std::string, Ref<T>>>& dic, std::string_view name) {
    for (const auto& [key, value] : dic)
        if (key == name) return value.get();
    return nullptr;
}
// Registers value under name, or under fallbackName when name is empty.
template <class T>
void registerEntry(std::vector<std::pair<std::string, Ref<T>>>& dic, const Ref<T>& value, std::string name,
                   const std::string& fallbackName) {
    if (name.empty()) name = fallbackName;
    // This keeps empty keys out of the registries, so a lookup with an empty name finds nothing.
    if (name.empty()) throw ArgumentError("Unnamed data!");
    // A taken name is refused, not replaced; to swap an entry, remove the old one first.
    if (findEntry(dic, name)) throw ArgumentError("");
    dic.emplace_back(std::move(name), value);
}
}  // namespace

void BaseFactory::checkNotDisposed() const {
    if (_disposed) throw platform::NullReferenceError("The factory is disposed");
}

// With disposeData false the entries are only released, so objects that others still reference
// stay usable. The _disposed test keeps a repeated call from disposing again.
void BaseFactory::dispose(bool disposeData) {
    if (disposeData && !_disposed) {
        for (const auto& entry : devodeVuderDataDic)
            if (entry.second) entry.second->dispose();
        devodeVuderDataDic.clear();
        // An atlas that is not an ITextureAtlas has no dispose to call here and is just released
        // with the registry.
        for (const auto& entry : textureAtlasDic)
            if (auto* atlas = dynamic_cast<ITextureAtlas*>(entry.second.get())) atlas->dispose();
        textureAtlasDic.clear();
    }
    devodeVuderDataDic.clear();
    textureAtlasDic.clear();
    // Images still being decoded are dropped with their records.
    _pending.clear();
    // The flag also reaches takePending, which then returns null, so a decode ending after
    // disposal registers and dispatches nothing.
    _disposed = true;
}

DevodeVuderData* BaseFactory::getSkeletonData(std::string_view name) const {
    checkNotDisposed();
    return findEntry(devodeVuderDataDic, name);
}

void BaseFactory::addSkeletonData(const Ref<DevodeVuderData>& data, std::string name) {
    checkNotDisposed();
    if (!data) throw ArgumentError("");
    registerEntry(devodeVuderDataDic, data, std::move(name), data->name);
}

// An unknown name is no error. Armatures already built hold their own reference to the data, so
// they outlive the removal of the entry.
void BaseFactory::removeSkeletonData(std::string_view name) {
    checkNotDisposed();
    std::erase_if(devodeVuderDataDic, [&](const auto& entry) { return entry.first == name; });
}

Object* BaseFactory::getTextureAtlas(std::string_view name) const {
    checkNotDisposed();
    return findEntry(textureAtlasDic, name);
}

void BaseFactory::addTextureAtlas(const Ref<Object>& textureAtlas, std::string name) {
    checkNotDisposed();
    if (!textureAtlas) throw ArgumentError("");
    // Only a skeleton atlas has a name of its own.
    auto* skeletonAtlas = dynamic_cast<ITextureAtlas*>(textureAtlas.get());
    // Another kind of atlas has an empty fallback, so adding it without a name raises "Unnamed
    // data!".
    registerEntry(textureAtlasDic, textureAtlas, std::move(name), skeletonAtlas ? skeletonAtlas->name() : "");
}

void BaseFactory::removeTextureAtlas(std::string_view name) {
    checkNotDisposed();
    std::erase_if(textureAtlasDic, [&](const auto& entry) { return entry.first == name; });
}

DevodeVuderData* BaseFactory::findFirstDevodeVuderData() const {
    for (const auto& entry : devodeVuderDataDic)
        if (entry.second) return entry.second.get();
    return nullptr;
}

Object* BaseFactory::findFirstTextureAtlas() const {
    for (const auto& entry : textureAtlasDic)
        if (entry.second) return entry.second.get();
    return nullptr;
}

void BaseFactory::parseData(const platform::ByteArray* bytes, std::string dataName) {
    if (!bytes) throw ArgumentError("");
    checkNotDisposed();
    addPackage(unpackPackage(*bytes), std::move(dataName));
}

// Uses no member of the factory, which is what lets it run apart from one. The skeleton is read
// from the record's unpacked data, so decompression has to come first.
BaseFactory::UnpackedPackage BaseFactory::unpackPackage(const platform::ByteArray& bytes) {
    Ref<DecompressedData> record = DataSerializer::decompressData(&bytes);
    Ref<DevodeVuderData> data = DataParser::parseData(record->devodeVuderData);
    return {std::move(record), std::move(data)};
}

// The package is taken by value, so the two references below stay valid until the method returns,
// whatever the handlers do to _pending.
void BaseFactory::addPackage(UnpackedPackage package, std::string dataName) {
    checkNotDisposed();
    const Ref<DecompressedData>& record = package.record;
    const Ref<DevodeVuderData>& data = package.data;
    // The record remembers the key under which parseCompleteHandler will file the atlas. With
    // dataName "a" both entries become "a"; with an empty dataName both take the skeleton's own
    // name.
    record->name = !dataName.empty() ? dataName : deref(data, "skeleton data").name;
    // Both listeners and the _pending entry are in place before decoding starts, so no outcome can
    // go unheard.
    record->addEventListener(NativeEvent::COMPLETE, platform::Callback(this, &BaseFactory::parseCompleteHandler));
    record->addEventListener(NativeErrorEvent::ERROR, platform::Callback(this, &BaseFactory::parseErrorHandler));
    _pending.push_back(record);
    record->parseTextureAtlasBytes();
    addSkeletonData(data, dataName);
}

// Shared first step of both end-of-decode handlers. It undoes what addPackage set up, and yields
// null if the event's target is not a DecompressedData or the factory is disposed.
Ref<DecompressedData> BaseFactory::takePending(NativeEvent* event) {
    // This local reference keeps the record alive after it is erased from _pending, as the handler
    // still needs its contents.
    Ref<DecompressedData> record(dynamic_cast<DecompressedData*>(event->target()));
    if (!record) return nullptr;
    record->removeEventListener(NativeEvent::COMPLETE, platform::Callback(this, &BaseFactory::parseCompleteHandler));
    record->removeEventListener(NativeErrorEvent::ERROR, platform::Callback(this, &BaseFactory::parseErrorHandler));
    std::erase(_pending, record);
    return _disposed ? nullptr : record;
}

void BaseFactory::parseCompleteHandler(NativeEvent* event) {
    // A listener may drop the last outside reference to the factory during dispatch; this one
    // holds it until the handler is done.
    platform::KeepAlive keep(this);
    Ref<DecompressedData> record = takePending(event);
    if (!record) return;
    // What fails here ends this completion: the atlas is not registered and "complete" not sent.
    Ref<Object> atlas = generateTextureAtlas(record->textureAtlas.get(), record->textureAtlasData);
    // With the base hook the atlas is null and this raises ArgumentError, so a usable factory has
    // to override generateTextureAtlas.
    addTextureAtlas(atlas, record->name);
    // The record goes only after the atlas has been made from its image and description, and
    // before listeners run.
    record->dispose();
    Ref<NativeEvent> complete = makeRef<NativeEvent>(NativeEvent::COMPLETE);
    dispatchEvent(complete.get());
}

void BaseFactory::parseErrorHandler(NativeEvent* event) {
    platform::KeepAlive keep(this);
    if (!takePending(event)) return;
    // The text is copied into a fresh event, so listeners see the factory as the source, not the
    // record. An event of another type gives an empty text.
    auto* failure = dynamic_cast<NativeErrorEvent*>(event);
    Ref<NativeErrorEvent> error = makeRef<NativeErrorEvent>(NativeErrorEvent::ERROR, failure ? failure->text() : "");
    dispatchEvent(error.get());
}

// With a data name, only that data set is consulted, and the result is true even when it lacks the
// armature: armatureData is then null and the caller must check it. Without a name, the data sets
// are tried in registration order and the first that defines the armature wins; false means none
// did.
bool BaseFactory::fillBuildArmatureDataPackageArmatureInfo(std::string_view armatureName,
                                                           std::string_view devodeVuderDataName,
                                                           BuildArmatureDataPackage& output) const {
    checkNotDisposed();
    if (!devodeVuderDataName.empty()) {
        DevodeVuderData& data = deref(findEntry(devodeVuderDataDic, devodeVuderDataName), "skeleton data");
        output.devodeVuderDataName = std::string(devodeVuderDataName);
        output.devodeVuderData = Ref<DevodeVuderData>(&data);
        output.armatureData = Ref<ArmatureData>(data.getArmatureDataByName(armatureName));
        return true;
    }
    for (const auto& [key, data] : devodeVuderDataDic)
        if (data)
            if (ArmatureData* armatureData = data->getArmatureDataByName(armatureName)) {
                output.devodeVuderDataName = key;
                output.devodeVuderData = data;
                output.armatureData = Ref<ArmatureData>(armatureData);
                return true;
            }
    return false;
}

// An empty atlas name falls back to the key of the data set just resolved, so the armature step
// must run first. Data found under "a" looks for atlas "a", the pairing that addPackage produces.
void BaseFactory::fillBuildArmatureDataPackageTextureInfo(std::string_view fromTextureAtlasName,
                                                          BuildArmatureDataPackage& output) const {
    output.textureAtlas = Ref<Object>(getTextureAtlas(!fromTextureAtlasName.empty() ? fromTextureAtlasName
                                                                                    : output.devodeVuderDataName));
}

Ref<Armature> BaseFactory::buildArmature(std::string_view armatureName, std::string_view fromDevodeVuderDataName,
                                         std::string_view fromTextureAtlasName, std::string_view skinName) {
    BuildArmatureDataPackage package;
    if (fillBuildArmatureDataPackageArmatureInfo(armatureName, fromDevodeVuderDataName, package))
        fillBuildArmatureDataPackageTextureInfo(fromTextureAtlasName, package);
    // This is also the result between parseData and its "complete" event: the skeleton data is
    // registered by then, but the atlas is not.
    if (!package.armatureData || !package.textureAtlas) return nullptr;
    return buildArmatureUsingArmatureDataFromTextureAtlas(package.devodeVuderData.get(), package.armatureData.get(),
                                                          package.textureAtlas.get(), skinName);
}

// Shared by the public build and by buildDisplays for nested armatures. The order matters:
// buildBones and buildSlots read _armatureData from the armature, and each slot needs its bone to
// exist.
Ref<Armature> BaseFactory::buildArmatureUsingArmatureDataFromTextureAtlas(DevodeVuderData* devodeVuderData,
                                                                         ArmatureData* armatureData,
                                                                         Object* textureAtlas,
                                                                         std::string_view skinName) {
    ArmatureData& definition = deref(armatureData, "armature data");
    Ref<Armature> armature = generateArmature();
    // The base hook returns null, so a factory that does not override it stops here with an error.
    deref(armature, "armature");
    armature->name = definition.name;
    armature->_devodeVuderData = Ref<DevodeVuderData>(devodeVuderData);
    armature->_armatureData = Ref<ArmatureData>(armatureData);
    armature->animation()->setAnimationDataList(definition.animationDataList());
    buildBones(*armature);
    buildSlots(*armature, skinName, textureAtlas);
    armature->advanceTime(0);
    return armature;
}

void BaseFactory::buildBones(Armature& armature) const {
    const ArmatureData& definition = *armature._armatureData;
    for (const Ref<BoneData>& boneData : definition.boneDataList()) {
        Ref<Bone> bone = Bone::initWithBoneData(*boneData);
        // A parent the definition does not have makes a root.
        const std::string_view parentName =
            definition.getBoneData(boneData->parent) ? std::string_view(boneData->parent) : std::string_view();
        armature.addBone(bone, parentName, true);
    }
    // Runs once, after the whole bone list is in place.
    armature.updateAnimationAfterBoneListChanged(true);
}

// Positions in displayList match those in displayDataList, which displayIndex and
// copyAnimationsToArmature rely on. The caller's vector is reused between slots, so it is first
// reset to nulls of the new size.
void BaseFactory::buildDisplays(std::vector<Ref<Object>>& displayList,
                                const std::vector<Ref<DisplayData>>& displayDataList, const std::string& slotName,
                                DevodeVuderData* devodeVuderData, Object* textureAtlas, std::string_view skinName) {
    displayList.assign(displayDataList.size(), nullptr);
    // The index is unsigned, so the test comes before the decrement: three entries visit 2, 1, 0,
    // and an empty list skips the loop.
    for (size_t i = displayDataList.size(); i-- > 0;) {
        const DisplayData& displayData = *displayDataList[i];
        Ref<Object> display;
        if (displayData.type == DisplayData::ARMATURE) {
            DevodeVuderData& data = deref(devodeVuderData, "skeleton data");
            // A name the data does not define gives a null definition, which the nested build
            // rejects with an error. The child shares its parent's atlas and skin name.
            Ref<Armature> child = buildArmatureUsingArmatureDataFromTextureAtlas(
                &data, data.getArmatureDataByName(displayData.name), textureAtlas, skinName);
            // Setting a name is allowed to fail; the display is kept all the same.
            try {
                setDisplayName(child->display(), slotName);
            } catch (const platform::Error&) {
            }
            // The armature itself is stored, though the name went to its display object;
            // copyAnimationsToArmature later finds children by casting these entries.
            display = child;
        } else {
            display = generateDisplay(textureAtlas, displayData.name, displayData.pivot.x, displayData.pivot.y);
            // A null display is allowed and keeps its place in the list, so later indexes do not
            // shift.
            if (display) try {
                    setDisplayName(display.get(), slotName);
                } catch (const platform::Error&) {
                }
        }
        displayList[i] = display;
    }
}

void BaseFactory::buildSlots(Armature& armature, std::string_view skinName, Object* textureAtlas) {
    ArmatureData& definition = *armature._armatureData;
    // Without the skin the armature keeps its bones but gets no slots, and the build still
    // succeeds.
    if (!definition.getSkinData(skinName)) return;
    // This changes the definition itself, which is shared by each armature built from it, and must
    // come before the slots' display lists are read.
    definition.setSkinData(skinName);

    std::vector<Ref<Object>> displayList;
    Armature::SkinList skinList;
    for (const Ref<SlotData>& slotData : definition.slotDataList()) {
        Bone* bone = armature.getBone(slotData->parent);
        // A slot without its bone is left out of the skin list too. The fast build does not skip
        // such slots.
        if (!bone) continue;
        Ref<Slot> slot = generateSlot();
        deref(slot, "slot").initWithSlotData(slotData.get());
        bone->addSlot(slot);
        buildDisplays(displayList, slotData->displayDataList(), slotData->name, armature._devodeVuderData.get(),
                      textureAtlas, skinName);
        // Stores a copy, since the next slot overwrites displayList.
        skinList[slotData->name] = displayList;
        slot->setDisplayList(displayList);
        // The index selects from the list, so the list has to be set first.
        slot->changeDisplay(slotData->displayIndex);
    }
    armature.addSkinList(std::string(skinName), std::move(skinList));
}

Ref<Object> BaseFactory::getTextureDisplay(std::string_view textureName, std::string_view textureAtlasName,
                                           double pivotX, double pivotY) {
    checkNotDisposed();
    Object* textureAtlas = nullptr;
    std::string atlasName(textureAtlasName);
    if (!textureAtlasName.empty()) {
        textureAtlas = getTextureAtlas(textureAtlasName);
    } else {
        // Only an ITextureAtlas can be asked for a region, so other atlases are passed over and
        // can be used only by naming them.
        for (const auto& [key, atlas] : textureAtlasDic)
            if (auto* skeletonAtlas = dynamic_cast<ITextureAtlas*>(atlas.get()))
                if (skeletonAtlas->getRegion(textureName)) {
                    textureAtlas = atlas.get();
                    // Remembering the key lets the pivot lookup below start with the data set
                    // registered under the same name.
                    atlasName = key;
                    break;
                }
    }
    if (!textureAtlas) return nullptr;

    const std::string fullName(textureName);
    // One NaN is enough to replace both values: a call with (5, NaN) and a defined pivot of (10,
    // 20) uses (10, 20). If no definition is found, the values go to generateDisplay unchanged,
    // NaN included.
    if (std::isnan(pivotX) || std::isnan(pivotY)) {
        DevodeVuderData* data = getSkeletonData(atlasName);
        // The first data set stands in only when none has the atlas's name, not when that one
        // lacks the display.
        if (!data) data = findFirstDevodeVuderData();
        if (data)
            if (DisplayData* displayData = data->getDisplayDataByName(fullName)) {
                pivotX = displayData->pivot.x;
                pivotY = displayData->pivot.y;
            }
    }
    return generateDisplay(textureAtlas, fullName, pivotX, pivotY);
}

void BaseFactory::addSkinToArmature(Armature* armature, std::string_view skinName, std::string_view textureAtlasName) {
    Armature& target = deref(armature, "armature");
    // Unlike buildArmature, there is no fallback for an empty name: it finds no atlas, and the
    // method returns without adding a skin.
    Object* textureAtlas = getTextureAtlas(textureAtlasName);
    ArmatureData* definition = target.armatureData();
    SkinData* skin = definition ? definition->getSkinData(skinName) : nullptr;
    if (!textureAtlas || !skin) return;

    static const std::vector<Ref<DisplayData>> noDisplays;
    std::vector<Ref<Object>> displayList;
    Armature::SkinList skinList;
    const auto& slotDataList = definition->slotDataList();
    const auto& skinSlots = skin->slotDataList();
    for (size_t i = 0; i < slotDataList.size(); ++i) {
        const SlotData& slotData = *slotDataList[i];
        if (!target.getBone(slotData.parent)) continue;
        // Skin slots are paired with the definition's slots by position, not by name. With three
        // slots in the definition and two in the skin, the third gets an empty list.
        const auto& displayDataList = i < skinSlots.size() ? skinSlots[i]->displayDataList() : noDisplays;
        buildDisplays(displayList, displayDataList, slotData.name, target._devodeVuderData.get(), textureAtlas,
                      skinName);
        skinList[slotData.name] = displayList;
    }
    target.addSkinList(std::string(skinName), std::move(skinList));
}

bool BaseFactory::copyAnimationsToArmature(Armature* toArmature, std::string_view fromArmatreName,
                                           std::string_view fromDevodeVuderDataName,
                                           bool ifRemoveOriginalAnimationList) {
    BuildArmatureDataPackage package;
    // False arises only from a search without a data name. A named data set that lacks the
    // armature gets past this and raises at the deref below.
    if (!fillBuildArmatureDataPackageArmatureInfo(fromArmatreName, fromDevodeVuderDataName, package)) return false;
    Armature& target = deref(toArmature, "armature");
    const ArmatureData& definition = deref(package.armatureData, "armature data");
    deref(target.animation(), "animation").setAnimationDataList(definition.animationDataList());

    SkinData* sourceSkin = definition.getSkinData("");
    // Slots and displays are walked through local copies, so the loops do not depend on the
    // armature's own lists staying unchanged.
    const std::vector<Ref<Slot>> slots = target.getSlots();
    for (const Ref<Slot>& slot : slots) {
        const std::vector<Ref<Object>> displays = slot->displayList();
        for (size_t i = 0; i < displays.size(); ++i) {
            auto* child = dynamic_cast<Armature*>(displays[i].get());
            if (!child) continue;
            // The source skin is needed only once a child armature turns up, so a null skin is no
            // error for an armature without children.
            const SlotData& slotData = deref(deref(sourceSkin, "skin").getSlotData(slot->name), "slot data");
            if (i >= slotData.displayDataList().size()) throw platform::NullReferenceError("display data");
            const DisplayData& displayData = *slotData.displayDataList()[i];
            if (displayData.type == DisplayData::ARMATURE)
                copyAnimationsToArmature(child, displayData.name, package.devodeVuderDataName,
                                         ifRemoveOriginalAnimationList);
        }
    }
    return true;
}

// A null from these hooks is not treated alike: a null atlas, armature or slot raises an error in
// its caller, while a null display is kept as an empty entry.
Ref<Object> BaseFactory::generateTextureAtlas(Object*, const platform::Value&) { return nullptr; }
Ref<Armature> BaseFactory::generateArmature() { return nullptr; }
Ref<Slot> BaseFactory::generateSlot() { return nullptr; }
Ref<Object> BaseFactory::generateDisplay(Object*, const std::string&, double, double) { return nullptr; }
void BaseFactory::setDisplayName(Object*, const std::string&) {}

}  // namespace devodeVuder
