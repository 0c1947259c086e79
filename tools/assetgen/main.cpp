// gloamreach-assetgen: writes the placeholder asset set under res/ (atlases, loading picture,
// skeleton packages and sounds). Run it from the repository root after changing the generator and
// commit what it writes; the build and the game never run it. Same inputs, same bytes.

#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "Atlas.h"
#include "Captions.h"
#include "Frames.h"
#include "Output.h"
#include "Png.h"
#include "Skeletons.h"
#include "Sounds.h"

using namespace assetgen;

namespace {

void writeAtlas(const std::vector<FrameSpec>& specs, const std::string& atlas, const std::string& file, Edition e,
                const std::filesystem::path& res) {
    std::vector<AtlasFrame> frames;
    for (const auto& s : specs)
        if (s.atlas == atlas) frames.push_back({s.name, paintFrame(s, e)});
    PackedAtlas packed = pack(std::move(frames));
    writeFile(res / (file + ".png"), encodePng(packed.sheet));
    writeFile(res / (file + ".xml"), atlasXml(packed, file + ".png"));
    std::cout << file << ": " << packed.frames.size() << " frames on " << packed.sheet.width() << " x "
              << packed.sheet.height() << "\n";
}

Canvas loadingPicture() {
    // Shown on the loading backdrop (colour 0x272321) at the layout scale. One picture serves both
    // editions, so it carries no words: an hourglass running, between two trails of dots that
    // brighten towards it.
    Canvas c(320, 120);
    c.fillRoundRect(0, 0, 320, 120, 18, rgb(0x4A4038));
    c.fillRoundRect(3, 3, 314, 114, 16, rgb(0x272321));
    const Color gold = rgb(0xF2C14E), wood = rgb(0x8A6A3A), glass = rgb(0x5A5048);
    // The glass: two bulbs meeting at a narrow neck.
    c.fillPolygon({{138, 24}, {182, 24}, {163, 58}, {163, 62}, {182, 96}, {138, 96}, {157, 62}, {157, 58}}, glass);
    // The sand: what is left above, a thread through the neck, the heap below.
    c.fillPolygon({{149.5, 44}, {170.5, 44}, {163, 58}, {157, 58}}, gold);
    c.fillRect(159, 58, 2, 28, gold);
    c.fillPolygon({{139, 96}, {181, 96}, {167, 84}, {153, 84}}, gold);
    // The frame: a cap above and below, a post on each side.
    c.fillRoundRect(127, 15, 66, 10, 4, wood);
    c.fillRoundRect(127, 95, 66, 10, 4, wood);
    c.fillRect(130, 25, 4, 70, wood);
    c.fillRect(186, 25, 4, 70, wood);
    for (int k = 0; k < 3; ++k) {
        const Color dot = argb(0x60 + 0x48 * static_cast<uint32_t>(k), 0xF2C14E);
        c.fillEllipse(46 + 26 * k, 53, 14, 14, dot);
        c.fillEllipse(260 - 26 * k, 53, 14, 14, dot);
    }
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Writes the placeholder art, skeleton packages and sounds of Gloamreach under res/. "
                 "A developer step: the build never runs it. Encoding the sounds needs the `lame` "
                 "program (Debian package lame)."};
    std::string res = "res";
    std::string frameList = ASSETGEN_FRAME_LIST;
    std::string captionTable = ASSETGEN_CAPTION_TABLE;
    std::string lame = "lame";
    bool skipSounds = false;
    app.add_option("--res", res, "asset root to write into")->capture_default_str();
    app.add_option("--frames", frameList, "frame list of the screen atlases")->capture_default_str();
    app.add_option("--captions", captionTable, "caption table, English and Chinese")->capture_default_str();
    app.add_option("--lame", lame, "MP3 encoder program")->capture_default_str();
    app.add_flag("--skip-sounds", skipSounds, "leave the sounds as they are");
    CLI11_PARSE(app, argc, argv);

    try {
        const std::filesystem::path root(res);
        std::vector<FrameSpec> specs = readFrameList(frameList);
        attachCaptions(specs, CaptionTable::read(captionTable));
        const text::FontFiles& fonts = text::fonts();
        std::cout << "fonts: " << fonts.latinBold << ", " << fonts.latin << " (English); " << fonts.chineseBold << ", "
                  << fonts.chinese << " (Chinese)\n";
        writeAtlas(specs, "title", "tittleEN", Edition::EN, root);
        writeAtlas(specs, "title", "tittleCN", Edition::CN, root);
        writeAtlas(specs, "map", "map", Edition::EN, root);
        writeAtlas(specs, "battle", "battleEN", Edition::EN, root);
        writeAtlas(specs, "battle", "battleCN", Edition::CN, root);
        writeFile(root / "loading.png", encodePng(loadingPicture()));
        writeSkeletonPackages(root / "skeleton");
        if (!skipSounds) writeSounds(root / "sound", lame);
    } catch (const std::exception& e) {
        std::cerr << "gloamreach-assetgen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
