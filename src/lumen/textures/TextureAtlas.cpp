/*
 * Cuts one sheet texture into named sub-textures and answers lookups by exact name or by prefix.
 * XML elements pass through parseAtlasXml, which checks and scales their numbers, into addRegion,
 * which stores a SubTexture in the hash map mSubTextures. That map has no order, so getNames works
 * from a sorted copy of its keys. Adding or removing a region marks the copy stale and the next
 * getNames rebuilds it, so new code that changes the map has to clear mSubTextureNamesValid too.
 */
#include "lumen/textures/TextureAtlas.h"

#include <algorithm>
#include <cmath>

#include "lumen/utils/Functions.h"
#include "platform/core/Error.h"
#include "platform/core/Numbers.h"

namespace lumen {

using platform::Rectangle;
using platform::Ref;

namespace {

// Changes A to Z only and does not depend on the locale; bytes of multi-byte UTF-8 characters pass
// through untouched.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Case-insensitive order; names equal but for letter case keep a fixed order among themselves.
bool caseInsensitiveLess(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const char ca = lowerAscii(a[i]), cb = lowerAscii(b[i]);
        // Compared as unsigned bytes, so that non-ASCII bytes sort after ASCII whether or not char
        // is signed on the platform.
        if (ca != cb) return static_cast<unsigned char>(ca) < static_cast<unsigned char>(cb);
    }
    // When one name is the beginning of the other, the shorter goes first: "btn" before "btn1".
    if (a.size() != b.size()) return a.size() < b.size();
    // Names that differ only in case fall back to byte order, "Abc" before "abc". Without this
    // they would count as equal, and std::sort could leave them in whatever order the hash map
    // gave.
    return a < b;
}

// Does not return, so code after a failed check can rely on the value being good.
[[noreturn]] void badRegion(const std::string& name, const std::string& problem) {
    throw platform::ArgumentError("Invalid region '" + name + "' in texture atlas: " + problem);
}

// A required number of the element: missing or non-numeric text is refused.
double requiredNumber(platform::XmlElement element, const std::string& name, const char* attribute) {
    if (!element.hasAttribute(attribute)) badRegion(name, std::string("attribute '") + attribute + "' is missing");
    const double value = platform::parseFloat(element.attribute(attribute));
    // Only NaN is refused here. An infinite value gets through and then fails the bounds check in
    // parseAtlasXml.
    if (std::isnan(value)) {
        badRegion(name, std::string("attribute '") + attribute + "' is not a number: \"" +
                            std::string(element.attribute(attribute)) + "\"");
    }
    return value;
}

}  // namespace

TextureAtlas::TextureAtlas(Ref<Texture> texture, platform::XmlElement atlasXml) : mAtlasTexture(std::move(texture)) {
    // mAtlasTexture is already set here, as parsing needs: it reads the sheet's scale and size
    // from the member, and the texture parameter has been moved from.
    if (atlasXml) TextureAtlas::parseAtlasXml(atlasXml);
}

void TextureAtlas::dispose() { mAtlasTexture->dispose(); }

void TextureAtlas::parseAtlasXml(platform::XmlElement atlasXml) {
    const Texture& sheet = platform::deref(mAtlasTexture.get(), "texture");
    const double scale = sheet.scale();
    // A little slack for sheets whose scale does not divide the pixel sizes exactly.
    const double slack = 1e-6;

    for (platform::XmlElement element : atlasXml.children("SubTexture")) {
        const std::string name = cleanMasterString(std::string(element.attribute("name")));
        // Pixels become points here: at scale 2, a stored width of 64 is kept as 32.
        const double x = requiredNumber(element, name, "x") / scale;
        const double y = requiredNumber(element, name, "y") / scale;
        const double width = requiredNumber(element, name, "width") / scale;
        const double height = requiredNumber(element, name, "height") / scale;
        const double frameX = platform::parseFloat(element.attribute("frameX")) / scale;
        const double frameY = platform::parseFloat(element.attribute("frameY")) / scale;
        const double frameWidth = platform::parseFloat(element.attribute("frameWidth")) / scale;
        const double frameHeight = platform::parseFloat(element.attribute("frameHeight")) / scale;
        const bool rotated = parseBool(element.attribute("rotated"));

        // Regions outside the sheet would sample beyond its pixels, and a frame with an unknown
        // position would move the image to nowhere: both come from outside input, so refuse them
        // here instead of drawing garbage.
        if (!(x >= 0 && y >= 0 && width >= 0 && height >= 0 && x + width <= sheet.width() + slack &&
              y + height <= sheet.height() + slack)) {
            // The condition negates a list of required comparisons, so a NaN, which fails each
            // comparison, is refused as well. On a sheet 256 wide, x 200 with width 56 just fits,
            // while width 57 ends here.
            badRegion(name, "region " + Rectangle(x, y, width, height).toString() + " lies outside the texture (" +
                                platform::numberToString(sheet.width()) + " x " +
                                platform::numberToString(sheet.height()) + ")");
        }
        const Rectangle region(x, y, width, height);
        // The frame's position is checked only when its size puts it to use; a stray frameX
        // without a size is ignored.
        if (frameWidth > 0 && frameHeight > 0) {
            if (!std::isfinite(frameX)) badRegion(name, "attribute 'frameX' is missing or not a number");
            if (!std::isfinite(frameY)) badRegion(name, "attribute 'frameY' is missing or not a number");
            const Rectangle frame(frameX, frameY, frameWidth, frameHeight);
            addRegion(name, region, &frame, rotated);
        } else {
            addRegion(name, region, nullptr, rotated);
        }
    }
}

Ref<Texture> TextureAtlas::getTexture(std::string_view name) {
    // NameHash and std::equal_to<> are transparent, so a string_view is looked up without building
    // a std::string for it.
    auto it = mSubTextures.find(name);
    return it == mSubTextures.end() ? Ref<Texture>() : Ref<Texture>(it->second);
}

std::vector<Ref<Texture>> TextureAtlas::getTextures(std::string_view prefix) {
    std::vector<Ref<Texture>> result;
    getTextures(prefix, result);
    return result;
}

void TextureAtlas::getTextures(std::string_view prefix, std::vector<Ref<Texture>>& result) {
    std::vector<std::string> names;
    // Going through getNames gives the textures the same order as the names, so numbered animation
    // frames come out in sequence if their numbers are padded to equal length ("run_02" before
    // "run_10").
    getNames(prefix, names);
    for (const std::string& name : names) result.push_back(getTexture(name));
}

std::vector<std::string> TextureAtlas::getNames(std::string_view prefix) {
    std::vector<std::string> result;
    getNames(prefix, result);
    return result;
}

void TextureAtlas::getNames(std::string_view prefix, std::vector<std::string>& result) {
    // Sorting happens only on the first call after a change, so adding many regions in a row costs
    // one sort, not one for each.
    if (!mSubTextureNamesValid) {
        mSubTextureNames.clear();
        mSubTextureNames.reserve(mSubTextures.size());
        for (const auto& entry : mSubTextures) mSubTextureNames.push_back(entry.first);
        std::sort(mSubTextureNames.begin(), mSubTextureNames.end(), caseInsensitiveLess);
        mSubTextureNamesValid = true;
    }
    // The whole list is scanned because matches need not be neighbours: the order ignores case but
    // the prefix does not. In "Ab1", "ab2", "Ab3" the prefix "Ab" matches the first and third. An
    // empty prefix matches every name.
    for (const std::string& name : mSubTextureNames) {
        if (name.starts_with(prefix)) result.push_back(name);
    }
}

const Rectangle* TextureAtlas::getRegion(std::string_view name) const {
    auto it = mSubTextures.find(name);
    // The pointer leads to data reached through the stored sub-texture, so don't keep it after the
    // entry is removed or replaced.
    return it == mSubTextures.end() ? nullptr : &it->second->region();
}

const Rectangle* TextureAtlas::getFrame(std::string_view name) const {
    auto it = mSubTextures.find(name);
    return it == mSubTextures.end() ? nullptr : it->second->frame();
}

bool TextureAtlas::getRotation(std::string_view name) const {
    auto it = mSubTextures.find(name);
    return it != mSubTextures.end() && it->second->rotated();
}

void TextureAtlas::addRegion(const std::string& name, const Rectangle& region, const Rectangle* frame, bool rotated) {
    mSubTextures.insert_or_assign(name, platform::makeRef<SubTexture>(mAtlasTexture, &region, false, frame, rotated));
    mSubTextureNamesValid = false;
}

void TextureAtlas::removeRegion(std::string_view name) {
    auto it = mSubTextures.find(name);
    if (it != mSubTextures.end()) {
        // This reference keeps the sub-texture alive once erase has dropped the map's own, so
        // dispose runs on a live object that can no longer be looked up.
        Ref<SubTexture> subTexture = it->second;
        mSubTextures.erase(it);
        subTexture->dispose();
    }
    mSubTextureNamesValid = false;
}

bool TextureAtlas::parseBool(std::string_view value) {
    // Only a text of exactly four characters can match, so "1", "yes" or "true" with a space
    // around it count as false.
    if (value.size() != 4) return false;
    std::string lower;
    for (char c : value) lower += lowerAscii(c);
    return lower == "true";
}

}  // namespace lumen
