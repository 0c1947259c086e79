#pragma once
// One texture (a sprite sheet) and a table of named regions of it, each handed out as a SubTexture.
//
// The regions come from atlas XML or one by one through addRegion. Atlas XML: the direct children
// of the root element named SubTexture, in document order, with the attributes
//   name                                  the region's name (missing: the empty name)
//   x, y, width, height                   required: the region in the sheet, in pixels, as stored
//                                         (for a rotated region: the turned image's size)
//   frameX, frameY, frameWidth, frameHeight   optional trim frame in pixels; used only when
//                                         frameWidth and frameHeight are above 0
//   rotated                               "true" in any letter case: stored turned 90° clockwise
// Numbers are read as the leading decimal number of the text and divided by the sheet's scale, so
// regions and frames are kept in points. Later elements replace earlier ones of the same name.
//
//   auto atlas = makeRef<TextureAtlas>(Texture::fromBitmap(bitmap), Xml::parse(xmlText)->root());
//   Ref<Texture> button = atlas->getTexture("button");   // the same object on every call

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lumen/textures/SubTexture.h"
#include "platform/data/Xml.h"

namespace lumen {

class TextureAtlas : public platform::Object {
public:
    // Reads the regions of atlasXml when it is given (a null element: an empty atlas).
    // ArgumentError naming the region for a required number that is missing or not a number, a
    // frame size that is not a number, or a region that reaches outside the sheet; the atlas is
    // then not made. The constructor reads the XML with this class's parseAtlasXml and addRegion;
    // a subclass that overrides them passes no XML and calls parseAtlasXml itself.
    explicit TextureAtlas(platform::Ref<Texture> texture, platform::XmlElement atlasXml = {});
    std::string qualifiedClassName() const override { return "lumen.textures::TextureAtlas"; }

    // Disposes the sheet (releasing its GPU texture). The regions stay registered but must not be
    // drawn any more.
    virtual void dispose();

    // The sub-texture stored under name, or null.
    virtual platform::Ref<Texture> getTexture(std::string_view name);
    // getTexture of every name of getNames(prefix), in that order.
    std::vector<platform::Ref<Texture>> getTextures(std::string_view prefix = "");
    // The same, appended to result (entries already there are kept).
    virtual void getTextures(std::string_view prefix, std::vector<platform::Ref<Texture>>& result);
    // The names that start with prefix (case-sensitive), in the order of all names sorted without
    // regard to letter case.
    std::vector<std::string> getNames(std::string_view prefix = "");
    // The same, appended to result (entries already there are kept).
    virtual void getNames(std::string_view prefix, std::vector<std::string>& result);
    // The stored region or frame (in points), or null when the name is unknown (or has no frame).
    virtual const platform::Rectangle* getRegion(std::string_view name) const;
    virtual const platform::Rectangle* getFrame(std::string_view name) const;
    // False when the name is unknown.
    virtual bool getRotation(std::string_view name) const;
    // Stores a new sub-texture of the sheet under name (region and frame are copied), replacing an
    // entry of that name without disposing it.
    virtual void addRegion(const std::string& name, const platform::Rectangle& region,
                           const platform::Rectangle* frame = nullptr, bool rotated = false);
    // Disposes and removes the entry of that name, when there is one.
    virtual void removeRegion(std::string_view name);

    virtual Texture* texture() const { return mAtlasTexture.get(); }

protected:
    // Adds one region per SubTexture child of the element.
    virtual void parseAtlasXml(platform::XmlElement atlasXml);

private:
    static bool parseBool(std::string_view value);

    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>()(s); }
    };

    platform::Ref<Texture> mAtlasTexture;
    std::unordered_map<std::string, platform::Ref<SubTexture>, NameHash, std::equal_to<>> mSubTextures;
    // All names, sorted; rebuilt by the next getNames after any change.
    std::vector<std::string> mSubTextureNames;
    bool mSubTextureNamesValid = false;
};

}  // namespace lumen
