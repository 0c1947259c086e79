#pragma once
// A skeleton factory keeps parsed skeleton data and texture atlases under names, unpacks skeleton
// packages into them, and builds armatures and single texture displays from them. What depends on
// a display framework is left to the generate hooks, which LumenFactory implements.
//
// Registries keep their insertion order: where a build takes "the first" data set or atlas, it is
// the first registered.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "devodeVuder/Armature.h"
#include "devodeVuder/Slot.h"
#include "devodeVuder/core/Internal.h"
#include "devodeVuder/objects/DecompressedData.h"
#include "devodeVuder/objects/DevodeVuderData.h"
#include "platform/data/ByteArray.h"
#include "platform/core/Numbers.h"
#include "platform/native/NativeEventDispatcher.h"
#include "platform/core/Value.h"

namespace devodeVuder {

class FastArmature;
class FastSlot;

class BaseFactory : public platform::NativeEventDispatcher {
public:
    std::string qualifiedClassName() const override { return "devodeVuder.factories::BaseFactory"; }

    // Empties both registries, disposing what they hold when disposeData is true. The factory is
    // not used again: its registry operations raise the null-reference error.
    virtual void dispose(bool disposeData = true);

    DevodeVuderData* getSkeletonData(std::string_view name) const;
    // Under name, or the data's own name when name is empty. ArgumentError: null data or a name
    // already registered (empty message), no name at all ("Unnamed data!").
    void addSkeletonData(const platform::Ref<DevodeVuderData>& data, std::string name = {});
    // Removes the entry; disposes nothing.
    void removeSkeletonData(std::string_view name);
    platform::Object* getTextureAtlas(std::string_view name) const;
    // As addSkeletonData; the fallback name is an ITextureAtlas's own name.
    void addTextureAtlas(const platform::Ref<platform::Object>& textureAtlas, std::string name = {});
    void removeTextureAtlas(std::string_view name);

    // Unpacks a package and registers its skeleton data at once (under dataName, or the data's
    // own name); once its image is decoded (in the completions of a later frame) the atlas
    // follows under the same name and "complete" is dispatched. An image that cannot be decoded
    // dispatches "error" instead. Raises what the unpacker or the skeleton reader raise;
    // ArgumentError for null bytes.
    void parseData(const platform::ByteArray* bytes, std::string dataName = {});

    // parseData in its two halves, for a caller that unpacks packages off the main thread.
    // Unpacking and reading touch nothing but the bytes and the objects they make, so any thread
    // may do it (what it makes belongs to that thread until handed over); adding registers and
    // goes on as parseData does, on the main thread.
    struct UnpackedPackage {
        platform::Ref<DecompressedData> record;
        platform::Ref<DevodeVuderData> data;
    };
    static UnpackedPackage unpackPackage(const platform::ByteArray& bytes);
    void addPackage(UnpackedPackage package, std::string dataName = {});

    // Null when no data set defines the armature or no atlas is registered for it. A data name
    // that is not registered, or a child armature the data does not define, raises the
    // null-reference error.
    platform::Ref<Armature> buildArmature(std::string_view armatureName, std::string_view fromDevodeVuderDataName = {},
                                          std::string_view fromTextureAtlasName = {}, std::string_view skinName = {});
    // The same for the fast armature family (their definitions are in FastBuilds.cpp). A slot
    // whose bone is missing raises ArgumentError.
    platform::Ref<FastArmature> buildFastArmature(std::string_view armatureName,
                                                  std::string_view fromDevodeVuderDataName = {},
                                                  std::string_view fromTextureAtlasName = {},
                                                  std::string_view skinName = {});
    // One display of one atlas texture, or null. NaN pivots come from the display definition of
    // that name, when the data has one.
    platform::Ref<platform::Object> getTextureDisplay(std::string_view textureName,
                                                      std::string_view textureAtlasName = {},
                                                      double pivotX = platform::NaN, double pivotY = platform::NaN);
    // Builds the displays of another skin and hands them to the armature (changeSkin shows them).
    void addSkinToArmature(Armature* armature, std::string_view skinName, std::string_view textureAtlasName);
    // Gives the armature (and its child armatures) the animations of another armature definition.
    bool copyAnimationsToArmature(Armature* toArmature, std::string_view fromArmatreName,
                                  std::string_view fromDevodeVuderDataName = {},
                                  bool ifRemoveOriginalAnimationList = true);

protected:
    DEVODEVUDER_INTERNAL_FRIENDS_OF(BaseFactory);

    BaseFactory() = default;

    struct BuildArmatureDataPackage {
        std::string devodeVuderDataName;
        platform::Ref<DevodeVuderData> devodeVuderData;
        platform::Ref<ArmatureData> armatureData;
        platform::Ref<platform::Object> textureAtlas;
    };

    platform::Ref<Armature> buildArmatureUsingArmatureDataFromTextureAtlas(DevodeVuderData* devodeVuderData,
                                                                          ArmatureData* armatureData,
                                                                          platform::Object* textureAtlas,
                                                                          std::string_view skinName = {});
    platform::Ref<FastArmature> buildFastArmatureUsingArmatureDataFromTextureAtlas(DevodeVuderData* devodeVuderData,
                                                                                  ArmatureData* armatureData,
                                                                                  platform::Object* textureAtlas,
                                                                                  std::string_view skinName = {});
    void buildBones(Armature& armature) const;
    void buildFastBones(FastArmature& armature) const;
    void buildFastSlots(FastArmature& armature, std::string_view skinName, platform::Object* textureAtlas);
    void buildSlots(Armature& armature, std::string_view skinName, platform::Object* textureAtlas);
    DevodeVuderData* findFirstDevodeVuderData() const;
    platform::Object* findFirstTextureAtlas() const;
    void parseCompleteHandler(platform::NativeEvent* event);
    void parseErrorHandler(platform::NativeEvent* event);

    // The hooks: the base makes nothing.
    virtual platform::Ref<platform::Object> generateTextureAtlas(platform::Object* content,
                                                                 const platform::Value& textureAtlasRawData);
    virtual platform::Ref<Armature> generateArmature();
    virtual platform::Ref<Slot> generateSlot();
    virtual platform::Ref<FastArmature> generateFastArmature();
    virtual platform::Ref<FastSlot> generateFastSlot();
    virtual platform::Ref<platform::Object> generateDisplay(platform::Object* textureAtlas, const std::string& fullName,
                                                            double pivotX, double pivotY);
    // Names a display after its slot when the display has a name; the base knows none that has.
    virtual void setDisplayName(platform::Object* display, const std::string& name);

    std::vector<std::pair<std::string, platform::Ref<DevodeVuderData>>> devodeVuderDataDic;
    std::vector<std::pair<std::string, platform::Ref<platform::Object>>> textureAtlasDic;

private:
    bool fillBuildArmatureDataPackageArmatureInfo(std::string_view armatureName, std::string_view devodeVuderDataName,
                                                  BuildArmatureDataPackage& outputBuildArmatureDataPackage) const;
    void fillBuildArmatureDataPackageTextureInfo(std::string_view fromTextureAtlasName,
                                                 BuildArmatureDataPackage& outputBuildArmatureDataPackage) const;
    // The displays of one slot definition, built from the last to the first.
    void buildDisplays(std::vector<platform::Ref<platform::Object>>& displayList,
                       const std::vector<platform::Ref<DisplayData>>& displayDataList, const std::string& slotName,
                       DevodeVuderData* devodeVuderData, platform::Object* textureAtlas, std::string_view skinName);
    void checkNotDisposed() const;
    // The record of a decode that ended, no longer listened to; null once the factory is disposed.
    platform::Ref<DecompressedData> takePending(platform::NativeEvent* event);

    bool _disposed = false;
    // Packages whose image is being decoded; a record that outlives its factory could call it.
    std::vector<platform::Ref<DecompressedData>> _pending;
};

}  // namespace devodeVuder
