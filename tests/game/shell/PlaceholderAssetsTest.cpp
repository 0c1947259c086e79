// The committed placeholder assets under res/: every atlas frame, skeleton name and sound path the
// game asks for exists, in both language editions, at the size the screen layout depends on.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "devodeVuder/Armature.h"
#include "devodeVuder/Bone.h"
#include "devodeVuder/factories/LumenFactory.h"
#include "devodeVuder/objects/DataParser.h"
#include "devodeVuder/objects/DataSerializer.h"
#include "lumen/textures/TextureAtlas.h"
#include "lumen/textures/TextureStubs.h"
#include "lumen/display/Sprite.h"
#include "platform/runtime/Completions.h"
#include "platform/image/ImageCodec.h"
#include "platform/data/Xml.h"
#include "support/LumenFixture.h"

using platform::Ref;

namespace {

const std::filesystem::path SOURCE = GLOAMREACH_SOURCE_DIR;
// Built from SOURCE, so it has to stay below it: objects at namespace scope in one file are
// initialized in the order they are defined.
const std::filesystem::path RES = SOURCE / "res";

// Binary mode keeps the bytes of packages and sounds unchanged. A file that cannot be opened gives
// an empty string and no error, so it is the callers' checks that notice it.
std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// v & (v - 1) clears the lowest set bit, which leaves 0 only when there was just one: 2048 & 2047
// is 0, while 96 & 95 is 64. The first test keeps out 0 and negative numbers.
bool isPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

// One row of the manifest. `atlas` is the kind ("title", "map", "battle"), not a file name. A
// `basis` of "min" makes the size a lower bound, and anything else makes it exact. A `cap` of "N"
// marks a frame that must look the same in both editions.
struct Frame {
    std::string atlas, name, basis, cap;
    int width, height;
};

// Reads rows of the form atlas|name|WxH|basis|cap, skipping empty lines and those that start with
// '#'. Each row needs all five fields, the last one not empty. A manifest that cannot be opened
// gives an empty list.
std::vector<Frame> frameList() {
    std::vector<Frame> out;
    std::ifstream in(SOURCE / "tools/assetgen/frames.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> f;
        std::stringstream s(line);
        // The size is tested before getline, so reading stops at five fields and whatever follows
        // a fifth '|' is dropped.
        for (std::string part; f.size() < 5 && std::getline(s, part, '|');) f.push_back(part);
        // For "64x32" the 'x' is at 2, so the width is read from "64" and the height from "32",
        // which starts at 3.
        size_t x = f.at(2).find('x');
        out.push_back({f[0], f[1], f[3], f[4], std::stoi(f[2].substr(0, x)), std::stoi(f[2].substr(x + 1))});
    }
    return out;
}

// The atlas knows only regions, as its texture is a stub with the sheet's size. Pixels have to be
// read from `sheet`, at the coordinates the atlas's regions give.
struct LoadedAtlas {
    Ref<platform::BitmapData> sheet;
    Ref<lumen::TextureAtlas> atlas;
};

LoadedAtlas loadAtlas(const std::string& file) {
    LoadedAtlas out;
    out.sheet = platform::loadImageFile((RES / (file + ".png")).string());
    auto texture = platform::makeRef<texture_test::RootStub>(out.sheet->width(), out.sheet->height());
    // The atlas refuses any region that reaches outside the sheet.
    out.atlas = platform::makeRef<lumen::TextureAtlas>(texture, platform::Xml::parse(readText(RES / (file + ".xml")))->root());
    return out;
}

// Which manifest atlas each file is an edition of.
const std::vector<std::pair<std::string, std::string>> ATLAS_FILES = {
    {"tittleEN", "title"}, {"tittleCN", "title"}, {"map", "map"}, {"battleEN", "battle"}, {"battleCN", "battle"}};

// Both ends are included: range("skill", 1, 6, "s") gives skill1s to skill6s. A `from` above `to`
// gives an empty list.
std::vector<std::string> range(const std::string& prefix, int from, int to, const std::string& suffix = "") {
    std::vector<std::string> out;
    for (int k = from; k <= to; ++k) out.push_back(prefix + std::to_string(k) + suffix);
    return out;
}

}  // namespace

TEST(PlaceholderAssets, ScreenAtlasesHoldEveryListedFrameAtItsSize) {
    const std::vector<Frame> frames = frameList();
    // Without rows the loops below would check nothing and still pass, so a missing or empty
    // manifest has to fail here.
    ASSERT_FALSE(frames.empty());
    for (const auto& [file, kind] : ATLAS_FILES) {
        SCOPED_TRACE(file);
        LoadedAtlas a = loadAtlas(file);
        EXPECT_TRUE(isPowerOfTwo(a.sheet->width()) && a.sheet->width() <= 2048);
        EXPECT_TRUE(isPowerOfTwo(a.sheet->height()) && a.sheet->height() <= 2048);
        for (const Frame& f : frames) {
            if (f.atlas != kind) continue;
            const platform::Rectangle* region = a.atlas->getRegion(f.name);
            ASSERT_NE(region, nullptr) << f.name;
            // A frame listed as 64x32 may be 70x32 in the sheet if its basis is "min", but has to
            // be exactly 64x32 otherwise.
            if (f.basis == "min") {
                EXPECT_GE(region->width, f.width) << f.name;
                EXPECT_GE(region->height, f.height) << f.name;
            } else {
                EXPECT_EQ(region->width, f.width) << f.name;
                EXPECT_EQ(region->height, f.height) << f.name;
            }
        }
    }
}

// The names the game builds by concatenation, written out from the naming rules rather than from
// the generator's own list.
TEST(PlaceholderAssets, ScreenAtlasesHoldEveryBuiltName) {
    // Keyed by atlas kind, so both editions of an atlas are checked against the same list. The
    // add() calls append, and the order of names does not matter.
    std::map<std::string, std::vector<std::string>> needed;
    for (const char* atlas : {"title", "battle"})
        for (int d = 0; d <= 9; ++d)
            for (const char* set : {"s", "w"}) needed[atlas].push_back("num" + std::to_string(d) + set);
    auto add = [&](const std::string& atlas, const std::vector<std::string>& names) {
        needed[atlas].insert(needed[atlas].end(), names.begin(), names.end());
    };
    // The prefix already ends in 0, so this asks for map00 to map09. The battle atlas names the
    // same numbers without the zero, as map0, map1 and so on.
    add("map", range("map0", 0, 9));
    add("map", {"map10a", "map11a", "map12a", "map13", "map14", "map15a", "map16a", "map17a", "map18a", "map27a",
                "map28a", "move", "atk"});
    add("map", range("map", 19, 26));
    add("map", range("outmap", 0, 14));
    add("battle", {"outmap0a", "map0", "map1", "map2", "map3", "map4", "map5", "map6", "map8", "map9", "map17"});
    add("battle", range("map", 10, 16));
    add("battle", range("tips", 0, 10));
    add("battle", range("skill", 1, 6));
    add("battle", range("skill", 1, 6, "s"));
    add("battle", range("button", 20, 24));
    add("battle", range("button", 32, 37));
    add("battle", range("potion", 1, 9));
    add("battle", {"potion11", "potion12", "potion12s"});
    add("battle", range("potion", 1, 9, "s"));
    for (int item : {1, 2, 3, 12, 8, 4, 5, 6}) add("battle", {"potion" + std::to_string(item) + "g"});
    add("title", range("map", 11, 16));
    add("title", range("image", 17, 19));
    add("title", range("image", 24, 29));
    add("title", range("image", 60, 69));
    add("title", range("rnd", 0, 6));
    add("title", range("rnds", 0, 6));
    add("title", range("tips", 1, 12));
    add("title", {"level", "closed", "image14", "image15", "image13", "image16", "image35", "battle26", "battle28",
                  "button07", "button08", "button09", "button10", "button11", "button12", "button13", "button19"});

    for (const auto& [file, kind] : ATLAS_FILES) {
        LoadedAtlas a = loadAtlas(file);
        // operator[] makes an empty list for a kind it does not know, and the loop then checks
        // nothing. The kinds in ATLAS_FILES and the keys filled above therefore have to match.
        for (const std::string& name : needed[kind]) EXPECT_NE(a.atlas->getTexture(name), nullptr) << file << ": " << name;
    }
}

TEST(PlaceholderAssets, EditionsDifferInCaptionsOnly) {
    const std::vector<Frame> frames = frameList();
    for (const auto& [kind, en, cn] : {std::tuple<std::string, std::string, std::string>{"title", "tittleEN", "tittleCN"},
                                       {"battle", "battleEN", "battleCN"}}) {
        LoadedAtlas a = loadAtlas(en), b = loadAtlas(cn);
        EXPECT_EQ(a.atlas->getNames(), b.atlas->getNames());
        for (const Frame& f : frames) {
            if (f.atlas != kind) continue;
            // A frame may lie at different places in the two sheets, so each edition's own region
            // gives the origin and the pixels are compared by their offset within the frame.
            const platform::Rectangle* ra = a.atlas->getRegion(f.name);
            const platform::Rectangle* rb = b.atlas->getRegion(f.name);
            ASSERT_TRUE(ra && rb) << f.name;
            bool same = true;
            // `same` is part of both loop conditions, so the comparison ends at the first pixel
            // that differs. The extent comes from the first edition's region.
            for (int y = 0; y < int(ra->height) && same; ++y)
                for (int x = 0; x < int(ra->width) && same; ++x)
                    same = a.sheet->getPixel32(int(ra->x) + x, int(ra->y) + y) ==
                           b.sheet->getPixel32(int(rb->x) + x, int(rb->y) + y);
            // Works in both directions: a frame marked "N" fails if one pixel differs, and a frame
            // with any other mark fails if the editions are identical, as when a caption was left
            // untranslated.
            EXPECT_EQ(same, f.cap == "N") << cn << ": " << f.name << " (caption " << f.cap << ")";
        }
    }
}

namespace {

// What the game asks of the two skeleton packages, armature by armature.
struct ArmatureNeed {
    // `bones` lists those that must have a visible display after playing; it may be empty.
    // `animations` may not, because the build test plays its first entry again before drawing.
    std::string package, armature;
    std::vector<std::string> bones, animations;
};

std::vector<ArmatureNeed> armatureNeeds() {
    // Six actions in three directions give 18 names, such as stand, standup and standdown. "stand"
    // comes first, and that is the pose the build test draws.
    std::vector<std::string> figure;
    for (const char* base : {"stand", "dead", "def", "atk", "magic", "shoot"})
        for (const char* dir : {"", "up", "down"}) figure.push_back(std::string(base) + dir);
    std::vector<ArmatureNeed> needs = {
        {"human", "Human", {"body", "hair", "eye", "face", "wepon", "shield"}, figure},
        {"human", "Info", {"num0", "num1", "num2", "texture05"}, {"stand"}},
        {"human", "Mob0A", {}, {"stand"}},
        {"Overlay", "human", {}, {"celamp", "walamp"}},
    };
    for (int t = 1; t <= 9; ++t) needs.push_back({"human", "Mob" + std::to_string(t), {}, figure});
    // Numbers below ten are padded to two digits: AP00 to AP09, then AP10 and AP11.
    for (int k = 0; k <= 11; ++k) needs.push_back({"human", std::string("AP") + (k < 10 ? "0" : "") + std::to_string(k), {}, {"stand"}});
    return needs;
}

// The pictures the game puts on bones by name ("Img/" + picture).
std::vector<std::string> dressingPictures() {
    // "num?w" is a name in its own right, looked up with its question mark, and not a pattern for
    // the digits. Those are added one by one below.
    std::vector<std::string> pictures = {"num?w", "texture12", "texture13", "Face0w", "Face1w", "Face2w", "wepon0",
                                         "wepon10", "wepon20", "shield0", "shield10", "shield20"};
    for (int d = 0; d <= 9; ++d) pictures.push_back("num" + std::to_string(d) + "w");
    for (int b = 0; b <= 5; ++b) pictures.push_back("body" + std::to_string(b));
    for (int h : {0, 2, 3, 4, 5, 7}) pictures.push_back("Hair" + std::to_string(h) + "w");
    for (int e : {0, 2, 3, 4, 6, 7}) pictures.push_back("Eye" + std::to_string(e) + "w");
    return pictures;
}

platform::ByteArray packageBytes(const std::string& package) {
    std::string bytes = readText(RES / "skeleton" / (package + ".pkg"));
    return platform::ByteArray(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

}  // namespace

// The packed form: each package unpacks, registers under its own name (the loader passes none),
// carries a power-of-two picture whose regions all lie inside it, and every picture a skin shows
// or the game asks for is in its atlas.
TEST(PlaceholderAssets, SkeletonPackagesUnpackWithEveryArmatureAndPicture) {
    for (const char* package : {"human", "Overlay"}) {
        SCOPED_TRACE(package);
        platform::ByteArray packed = packageBytes(package);
        Ref<devodeVuder::DecompressedData> unpacked = devodeVuder::DataSerializer::decompressData(&packed);
        EXPECT_EQ(unpacked->textureBytesDataType, "png");
        Ref<devodeVuder::DevodeVuderData> data = devodeVuder::DataParser::parseData(unpacked->devodeVuderData);
        Ref<devodeVuder::AtlasData> atlas = devodeVuder::DataParser::parseTextureAtlasData(unpacked->textureAtlasData);
        EXPECT_EQ(data->name, package);

        Ref<platform::BitmapData> image = platform::decodeImage(*unpacked->textureAtlasBytes);
        EXPECT_TRUE(isPowerOfTwo(image->width()) && image->width() <= 2048);
        EXPECT_TRUE(isPowerOfTwo(image->height()) && image->height() <= 2048);
        for (const auto& [name, texture] : atlas->textures()) {
            const platform::Rectangle& r = texture->region;
            // A region may touch the far edge: x 2000 with width 48 just fits a sheet 2048 wide.
            EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.width <= image->width() && r.y + r.height <= image->height()) << name;
        }
        for (const ArmatureNeed& need : armatureNeeds()) {
            if (need.package != package) continue;
            devodeVuder::ArmatureData* armature = data->getArmatureDataByName(need.armature);
            ASSERT_NE(armature, nullptr) << need.armature;
            // front() below needs at least one skin. Only the first skin's slots are followed,
            // through every display each of them can show.
            ASSERT_FALSE(armature->skinDataList().empty()) << need.armature;
            for (const auto& slot : armature->skinDataList().front()->slotDataList())
                for (const auto& display : slot->displayDataList())
                    EXPECT_NE(atlas->getTextureData(display->name), nullptr) << need.armature << ": " << display->name;
        }
        // `package` is a plain char pointer here, so it is made a string to compare the text and
        // not the address.
        if (std::string(package) == "human") {
            for (const std::string& picture : dressingPictures())
                EXPECT_NE(atlas->getTextureData("Img/" + picture), nullptr) << picture;
        }
    }
}

// The packages as the game uses them: unpacked by the factories, every armature built with a
// display on every bone the game addresses, every animation played, the dressing pictures handed
// out, and the figures drawn where they were put.
TEST(PlaceholderAssets, SkeletonPackagesBuildAndPlayThroughTheFactories) {
    testsupport::HeadlessLumen app({.width = 320, .height = 200});
    std::map<std::string, Ref<devodeVuder::LumenFactory>> factories;
    for (const char* package : {"human", "Overlay"}) {
        platform::ByteArray packed = packageBytes(package);
        factories[package] = platform::makeRef<devodeVuder::LumenFactory>();
        factories[package]->parseData(&packed);
    }
    // Completions still waiting after the two parseData calls run here, before the first armature
    // is built.
    platform::CompletionQueue::instance().runPending();

    // Where each figure is drawn; the effects stay off screen.
    std::map<std::string, platform::Point> places = {{"Human", {40, 60}}, {"Info", {45, 55}}, {"Mob0A", {280, 60}}};
    // Mob1 stands at x 70 and Mob9 at x 310, all at y 140. Names are matched with their case, so
    // the Overlay package's "human" does not take the place of "Human".
    for (int t = 1; t <= 9; ++t) places["Mob" + std::to_string(t)] = {40.0 + 30 * t, 140};

    std::vector<Ref<devodeVuder::Armature>> built;
    for (const ArmatureNeed& need : armatureNeeds()) {
        SCOPED_TRACE(need.armature);
        Ref<devodeVuder::Armature> armature = factories[need.package]->buildArmature(need.armature);
        ASSERT_NE(armature, nullptr);
        // The runtime hides the slots of bones an animation has no timeline for: check after playing.
        for (const std::string& name : need.animations) {
            ASSERT_NE(armature->animation()->gotoAndPlay(name), nullptr) << name;
            // Twelve steps of a sixtieth of a second play 0.2 seconds. The name is checked after
            // them, so an animation that gave way to another in that time is noticed.
            for (int frame = 0; frame < 12; ++frame) armature->advanceTime(1.0 / 60);
            EXPECT_EQ(armature->animation()->lastAnimationName(), name);
        }
        for (const std::string& bone : need.bones) {
            devodeVuder::Bone* b = armature->getBone(bone);
            ASSERT_NE(b, nullptr) << bone;
            auto* display = dynamic_cast<lumen::DisplayObject*>(b->display());
            ASSERT_NE(display, nullptr) << bone;
            EXPECT_NE(display->parent(), nullptr) << bone << " is hidden";
        }
        // The loop above ended on the last animation of the list. Going back to the first puts the
        // figure in a known pose before the frame is drawn.
        armature->animation()->gotoAndPlay(need.animations.front());
        for (int frame = 0; frame < 12; ++frame) armature->advanceTime(1.0 / 60);
        auto it = places.find(need.armature);
        if (it != places.end()) {
            auto* sprite = dynamic_cast<lumen::Sprite*>(armature->display());
            ASSERT_NE(sprite, nullptr);
            sprite->setX(it->second.x);
            sprite->setY(it->second.y);
            app.stage().addChild(platform::Ref<lumen::DisplayObject>(sprite));
        }
        // Holds the armatures until the frame has been drawn and examined; they are disposed of
        // only at the end.
        built.push_back(armature);
    }
    for (const std::string& picture : dressingPictures())
        EXPECT_NE(factories["human"]->getTextureDisplay("Img/" + picture), nullptr) << picture;

    // The hero's tunic, the bar's digits and the boss's body are drawn; between them is background.
    app.step();
    Ref<platform::BitmapData> frame = app.frame();
    // The points follow from `places`: (40, 82) is 22 below Human's position, and (310, 160) is 20
    // below Mob9's. Moving a figure there means moving its point here, and (160, 100) has to stay
    // clear of them all.
    EXPECT_NE(frame->getPixel(40, 60 + 22), 0u);
    EXPECT_NE(frame->getPixel(40 + 30 * 9, 140 + 20), 0u);
    EXPECT_EQ(frame->getPixel(160, 100), 0u);
    for (auto& armature : built) armature->dispose();
}

TEST(PlaceholderAssets, EverySoundIsAnMp3) {
    std::vector<std::string> names = {"bgm", "bgm2", "click", "get", "error", "open", "win", "fail", "drink", "unlock",
                                      "walk2", "fuwen", "walk", "door"};
    // Adds atk0 to atk5 and dead0 to dead5 to the 14 names above, 26 in all. The comma keeps both
    // calls in the loop's single statement.
    for (int k = 0; k <= 5; ++k) names.push_back("atk" + std::to_string(k)), names.push_back("dead" + std::to_string(k));
    for (const std::string& name : names) {
        std::string bytes = readText(RES / "sound" / (name + ".mp3"));
        // Stops the test before bytes 0 and 1 are read from a missing file, which arrives as an
        // empty string. The header must be at the very start, so an MP3 that opens with an ID3 tag
        // fails below: its first byte is 'I', not 0xFF.
        ASSERT_GT(bytes.size(), 200u) << name;
        // An MPEG audio frame header starts with eleven set bits.
        EXPECT_TRUE(uint8_t(bytes[0]) == 0xFF && (uint8_t(bytes[1]) & 0xE0) == 0xE0) << name;
    }
}
