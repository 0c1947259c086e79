// Images decoded ahead of their load: the load takes the result in its own turn.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/storage/AssetLoader.h"
#include "platform/storage/Assets.h"
#include "platform/image/BitmapData.h"
#include "platform/runtime/Completions.h"
#include "platform/image/ImageCodec.h"
#include "support/TempDataDir.h"

using namespace platform;

namespace {

// Makes a temporary folder the asset root for one test. The completion queue belongs to the
// process, so it is emptied first, or completions left by an earlier test would run in this one's
// turns.
struct ImageFiles {
    testsupport::TempDataDir dir;
    ImageFiles() {
        setAssetRoot(dir.path().string());
        CompletionQueue::instance().clear();
    }
    // The folder is a member and is removed only after this body, so the root no longer points to
    // it by then.
    ~ImageFiles() { setAssetRoot(""); }
    void write(const std::string& name, const std::vector<uint8_t>& data) {
        std::filesystem::create_directories((dir.path() / name).parent_path());
        testsupport::TempDataDir::write(dir.path() / name, data);
    }
};

}  // namespace

TEST(AssetLoader, AnImageDecodedAheadArrivesInTheTurnOfItsLoadWithItsTexels) {
    ImageFiles files;
    files.write("res/sheet.png", encodePNG(BitmapData(4, 2, true, 0x80FF0000)));
    prefetchAssetImage("res/sheet.png", true);

    Lifeline owner;
    std::vector<std::string> order;
    Ref<BitmapData> sheet;
    // Completions are posted on both sides of the load to show that a picture already decoded
    // neither jumps the queue nor arrives inside loadAssetImage.
    postCompletion(owner, [&] { order.push_back("before"); });
    loadAssetImage(owner, "res/sheet.png", [&](Ref<BitmapData> image) {
        order.push_back("sheet");
        sheet = image;
    }, {}, true);
    postCompletion(owner, [&] { order.push_back("after"); });
    CompletionQueue::instance().runPending();
    EXPECT_EQ(order, (std::vector<std::string>{"before", "sheet", "after"}));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->getPixel32(3, 1), 0x80FF0000u);
    // Level 0 and the mip levels of 2 × 1 and 1 × 1, premultiplied.
    const std::vector<PixelBuffer> texels = sheet->takeTexels();
    ASSERT_EQ(texels.size(), 3u);
    // The pixel read above keeps its plain colour 0x80FF0000, while the texel has its red
    // multiplied by the alpha: 0xFF × 0x80 / 0xFF = 0x80.
    EXPECT_EQ(texels[0][0], 0x80800000u);

    // Taken once: the next load decodes the file again, as it is now.
    files.write("res/sheet.png", encodePNG(BitmapData(4, 2, true, 0xFF00FF00)));
    loadAssetImage(owner, "res/sheet.png", [&](Ref<BitmapData> image) { sheet = image; }, {}, true);
    CompletionQueue::instance().runPending();
    EXPECT_EQ(sheet->getPixel32(0, 0), 0xFF00FF00u);
}

TEST(AssetLoader, AFailedDecodingAheadIsToldByItsLoad) {
    ImageFiles files;
    // Only the first four bytes of a PNG signature, so decoding fails. The prefetch itself reports
    // nothing; the error waits for the load, whose message must name the file.
    files.write("res/broken.png", {0x89, 'P', 'N', 'G'});
    prefetchAssetImage("res/broken.png");
    prefetchAssetImage("../outside.png");  // refused by the load itself, later
    Lifeline owner;
    std::string why;
    loadAssetImage(owner, "res/broken.png", [](Ref<BitmapData>) { FAIL() << "a broken file loaded"; },
                   [&](const std::string& message) { why = message; });
    CompletionQueue::instance().runPending();
    EXPECT_NE(why.find("broken.png"), std::string::npos) << why;
}
