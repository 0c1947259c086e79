/*
 * Builds atlases from short XML strings or by hand and checks which regions, frames, rotations and
 * textures come out by name. The XML is read while the atlas is constructed, so a bad element
 * shows up as an exception from the constructor. Lengths in the XML are divided by the sheet's
 * scale, while addRegion takes its rectangle as it is. Textures are handed out per name and stay
 * the same object until the region is replaced or removed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lumen/textures/TextureAtlas.h"
#include "lumen/textures/TextureStubs.h"

using lumen::SubTexture;
using lumen::Texture;
using lumen::TextureAtlas;
using platform::makeRef;
using platform::Rectangle;
using platform::Ref;
using platform::Xml;
using texture_test::RootStub;

namespace {

// The width and height are those of the stub in points, while the XML counts pixels; the two
// differ once the scale is not 1. The sheet is the stub itself, whatever imagePath names.
Ref<TextureAtlas> atlasOf(const std::string& subTextures, double width = 64, double height = 64, double scale = 1) {
    return makeRef<TextureAtlas>(makeRef<RootStub>(width, height, scale),
                                 Xml::parse("<TextureAtlas imagePath='sheet.png'>" + subTextures + "</TextureAtlas>")->root());
}

// The name and the extra attributes go in unescaped. The extra ones must not repeat x, y, width or
// height, as XML allows an attribute only once per element.
std::string element(const std::string& name, const std::string& more = "") {
    return "<SubTexture name='" + name + "' x='0' y='0' width='8' height='8' " + more + "/>";
}

}  // namespace

TEST(TextureAtlas, ReadsRegionsFramesAndRotationInPoints) {
    // With a scale of 2 every length is halved: the frame (-2, -4, 20, 20) becomes (-1, -2, 10,
    // 10). The rotated 20 x 40 region becomes 10 x 20 points and is displayed as 20 x 10. Elements
    // of another name and those nested deeper are passed over without an error.
    auto atlas = atlasOf(
        "<SubTexture name='btn' x='0' y='0' width='10' height='20'/>"
        "<SubTexture name='trimmed' x='10' y='0' width='16' height='14' frameX='-2' frameY='-4' frameWidth='20' "
        "frameHeight='20'/>"
        "<SubTexture name='turned' x='0' y='20' width='20' height='40' rotated='True'/>"
        "<Other name='ignored' x='0' y='0' width='1' height='1'/>"
        "<group><SubTexture name='nested' x='0' y='0' width='1' height='1'/></group>",
        128, 128, 2);
    EXPECT_EQ(atlas->getNames(), (std::vector<std::string>{"btn", "trimmed", "turned"}));
    EXPECT_EQ(*atlas->getRegion("btn"), Rectangle(0, 0, 5, 10));
    EXPECT_EQ(atlas->getFrame("btn"), nullptr);
    EXPECT_DOUBLE_EQ(atlas->getTexture("btn")->width(), 5);
    EXPECT_EQ(*atlas->getFrame("trimmed"), Rectangle(-1, -2, 10, 10));
    EXPECT_TRUE(atlas->getRotation("turned"));
    EXPECT_DOUBLE_EQ(atlas->getTexture("turned")->width(), 20);
    EXPECT_DOUBLE_EQ(atlas->getTexture("turned")->height(), 10);
    // An unknown name is no error: the pointers are null and the rotation is false, so callers
    // have to check before they dereference.
    EXPECT_EQ(atlas->getRegion("missing"), nullptr);
    EXPECT_EQ(atlas->getFrame("missing"), nullptr);
    EXPECT_FALSE(atlas->getRotation("missing"));
    EXPECT_EQ(atlas->getTexture("missing"), nullptr);
}

TEST(TextureAtlas, TakesAFrameOnlyWithAPositiveSizeAndRotationOnlyFromTrue) {
    struct Case {
        std::string attributes;
        bool framed;
        bool rotated;
    };
    // A frame needs both sizes above zero; one that is zero or absent drops the whole frame,
    // offsets included. Rotation accepts the word true in any of the cases tried, but not 1 or
    // yes.
    const Case cases[] = {
        {"frameX='-3' frameY='-4' frameWidth='20' frameHeight='30'", true, false},
        {"frameX='-3' frameY='-4' frameWidth='0' frameHeight='30'", false, false},
        {"frameX='-3' frameY='-4' frameWidth='20'", false, false},
        {"rotated='TRUE'", false, true},
        {"rotated='true'", false, true},
        {"rotated='1'", false, false},
        {"rotated='yes'", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        auto atlas = atlasOf(element("a", c.attributes));
        EXPECT_EQ(atlas->getFrame("a") != nullptr, c.framed);
        // Without a frame the pointer is null, so it is dereferenced only in the framed case.
        if (c.framed) {
            EXPECT_EQ(*atlas->getFrame("a"), Rectangle(-3, -4, 20, 30));
        }
        EXPECT_EQ(atlas->getRotation("a"), c.rotated);
    }
}

TEST(TextureAtlas, RefusesBadRegionsNamingThem) {
    struct Case {
        std::string xml;
        std::string message;
    };
    // The third region reaches 60 + 8 = 68 on a sheet 64 wide. In the last one both frame sizes
    // are positive, which makes the offsets mandatory, so a missing frameX is refused and not read
    // as 0.
    const Case cases[] = {
        {"<SubTexture name='door' y='0' width='8' height='8'/>",
         "Invalid region 'door' in texture atlas: attribute 'x' is missing"},
        {"<SubTexture name='door' x='0' y='0' width='wide' height='8'/>",
         "Invalid region 'door' in texture atlas: attribute 'width' is not a number: \"wide\""},
        {"<SubTexture name='door' x='60' y='0' width='8' height='8'/>",
         "Invalid region 'door' in texture atlas: region (x=60, y=0, w=8, h=8) lies outside the texture (64 x 64)"},
        {"<SubTexture name='door' x='0' y='-1' width='8' height='8'/>",
         "Invalid region 'door' in texture atlas: region (x=0, y=-1, w=8, h=8) lies outside the texture (64 x 64)"},
        {"<SubTexture name='door' x='0' y='0' width='8' height='8' frameWidth='10' frameHeight='10'/>",
         "Invalid region 'door' in texture atlas: attribute 'frameX' is missing or not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        try {
            // A valid region comes first, so the message has to name the element that failed and
            // not just the first one. Errors of another type are not caught here and fail the
            // test.
            atlasOf(element("fine") + c.xml);
            ADD_FAILURE() << "no error";
        } catch (const platform::ArgumentError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // A region that ends exactly at the sheet's edge is inside; so are numbers with trailing text.
    EXPECT_NE(atlasOf("<SubTexture name='edge' x='56px' y='56' width='8' height='8'/>")->getTexture("edge"), nullptr);
    EXPECT_TRUE(atlasOf("")->getNames().empty());
}

TEST(TextureAtlas, KeepsOneSubTexturePerNameUntilReplaced) {
    // Of two elements with the same name the later one wins.
    auto atlas = atlasOf(element("twice", "rotated='false'") + element("twice", "rotated='true'"));
    EXPECT_TRUE(atlas->getRotation("twice"));
    // Holding this reference keeps the old texture alive, so the one made after the replacement
    // cannot turn up at the same address and compare equal by chance.
    Ref<Texture> first = atlas->getTexture("twice");
    EXPECT_EQ(atlas->getTexture("twice"), first);
    // Replacing a region must also drop the texture already made for it, or callers would go on
    // getting the old 8 x 8 area.
    atlas->addRegion("twice", Rectangle(0, 0, 4, 4));
    EXPECT_NE(atlas->getTexture("twice"), first);
    EXPECT_DOUBLE_EQ(atlas->getTexture("twice")->width(), 4);
    atlas->removeRegion("twice");
    // Removing a name that was never added does nothing.
    atlas->removeRegion("never there");
    EXPECT_EQ(atlas->getTexture("twice"), nullptr);
}

TEST(TextureAtlas, ListsNamesSortedWithoutCaseAndFiltersByCasedPrefix) {
    auto atlas = makeRef<TextureAtlas>(makeRef<RootStub>(64, 64));
    for (const char* name : {"b", "A", "c", "digit10", "digit2", "Digit1"}) atlas->addRegion(name, Rectangle(0, 0, 1, 1));
    // Digits are compared as characters, not as numbers: digit10 precedes digit2 because 1 sorts
    // before 2. Digit1 comes first of the three because it is a prefix of digit10 once case is
    // ignored.
    EXPECT_EQ(atlas->getNames(), (std::vector<std::string>{"A", "b", "c", "Digit1", "digit10", "digit2"}));
    EXPECT_EQ(atlas->getNames("b"), std::vector<std::string>{"b"});
    // Case is ignored for the order only. The prefix has to match exactly, so B does not find b,
    // and digit leaves out Digit1 below.
    EXPECT_TRUE(atlas->getNames("B").empty());
    std::vector<std::string> names{"kept"};
    // This overload appends to the caller's list and neither clears it nor sorts what was there.
    atlas->getNames("digit", names);
    EXPECT_EQ(names, (std::vector<std::string>{"kept", "digit10", "digit2"}));

    std::vector<Ref<Texture>> textures = atlas->getTextures("digit");
    ASSERT_EQ(textures.size(), 2u);
    EXPECT_EQ(textures[0], atlas->getTexture("digit10"));
    EXPECT_EQ(textures[1], atlas->getTexture("digit2"));

    // The names have been listed before, so an order remembered from then must be renewed: the
    // newest name has to come out first.
    atlas->addRegion("digit0", Rectangle(0, 0, 1, 1));
    EXPECT_EQ(atlas->getNames("digit"), (std::vector<std::string>{"digit0", "digit10", "digit2"}));
}

TEST(TextureAtlas, DisposingReleasesOnlyTheSheet) {
    auto sheet = makeRef<RootStub>(64, 64);
    auto atlas = makeRef<TextureAtlas>(sheet);
    atlas->addRegion("a", Rectangle(0, 0, 8, 8));
    // Removing a region leaves the sheet alone, as the other regions share it.
    atlas->removeRegion("a");
    EXPECT_EQ(sheet->disposals, 0);
    atlas->addRegion("b", Rectangle(0, 0, 8, 8));
    atlas->dispose();
    EXPECT_EQ(sheet->disposals, 1);
    // The regions outlive the disposal. No texture was asked for b until now, so this one is made
    // on a sheet already disposed.
    EXPECT_NE(atlas->getTexture("b"), nullptr);
    EXPECT_EQ(atlas->texture(), sheet.get());
}
