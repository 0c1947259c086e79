/*
 * Follows a package through the factory: unpacking, immediate registration of the skeleton data,
 * later registration of the atlas when the image is decoded, and the building of armatures from
 * both. Image results wait in the shared CompletionQueue until runPending() is called, which lets
 * a test stop between the two registrations and look at the state there. The remaining tests cover
 * name clashes, pivots, undecodable images, disposal and the power-of-two helper.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <thread>

#include "devodeVuder/Armature.h"
#include "devodeVuder/factories/LumenFactory.h"
#include "devodeVuder/textures/LumenTextureAtlas.h"
#include "lumen/display/Image.h"
#include "lumen/display/Sprite.h"
#include "platform/runtime/Completions.h"
#include "support/ErrorMessage.h"
#include "support/HeroPackage.h"
#include "support/LumenFixture.h"

using namespace devodeVuder;
using platform::makeRef;
using platform::NativeEvent;
using platform::Ref;
using platform::Value;
using testsupport::messageOf;

namespace {

// A factory with a package already handed to it. The members are built in the order declared, so
// app exists before the factory and outlives it.
struct Loaded {
    testsupport::HeadlessLumen app;
    Ref<LumenFactory> factory = makeRef<LumenFactory>();
    int completes = 0;
    int errors = 0;

    // Pass decode = false to keep the image result waiting in the queue. The listeners go on
    // before parseData() so that no event can be missed; they capture this, so the object must
    // stay where it was made.
    explicit Loaded(bool decode = true, Ref<platform::ByteArray> package = herotest::heroPackage()) {
        factory->addEventListener(NativeEvent::COMPLETE, [this] { ++completes; });
        factory->addEventListener(platform::NativeErrorEvent::ERROR, [this] { ++errors; });
        factory->parseData(package.get());
        if (decode) platform::CompletionQueue::instance().runPending();
    }
};

}  // namespace

// The game's road: the data is registered at once, the atlas once the image is decoded, then
// "complete"; armatures are built by name only after that.
TEST(LumenFactory, ParsesAPackageAndRegistersDataThenAtlasUnderTheDataName) {
    // Stops between the two registrations: data present, image still pending.
    Loaded loaded(false);
    LumenFactory& factory = *loaded.factory;
    ASSERT_NE(factory.getSkeletonData("hero"), nullptr);
    EXPECT_EQ(factory.getTextureAtlas("hero"), nullptr);
    // The data alone is not enough to build; until the atlas is registered the result is null, not
    // an error.
    EXPECT_EQ(factory.buildArmature("Hero"), nullptr);
    EXPECT_EQ(loaded.completes, 0);

    platform::CompletionQueue::instance().runPending();
    EXPECT_EQ(loaded.completes, 1);
    auto* atlas = dynamic_cast<LumenTextureAtlas*>(factory.getTextureAtlas("hero"));
    ASSERT_NE(atlas, nullptr);
    // The atlas keeps its own name, yet it is looked up under the data's name "hero".
    EXPECT_EQ(atlas->name(), "heroAtlas");
    EXPECT_EQ(*atlas->getRegion("Img/green"), platform::Rectangle(0, 4, 4, 4));
    // The cache hands out one object per name; unknown names are not cached.
    EXPECT_EQ(atlas->getTexture("Img/red"), atlas->getTexture("Img/red"));
    EXPECT_EQ(atlas->getTexture("Img/none"), nullptr);

    Ref<Armature> hero = factory.buildArmature("Hero");
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->name, "Hero");
    EXPECT_EQ(factory.buildArmature("Nobody"), nullptr);
    EXPECT_EQ(hero->animation()->animationList(), (std::vector<std::string>{"walk", "jump"}));
    auto* sprite = dynamic_cast<lumen::Sprite*>(hero->display());
    // The cast also gives null when the display is of another type, so this guards the calls
    // below.
    ASSERT_NE(sprite, nullptr);
    // Slots stand in their z order, named after themselves, each image pivoted at its centre.
    ASSERT_EQ(sprite->numChildren(), 2);
    EXPECT_EQ(sprite->getChildAt(0)->name(), "body");
    EXPECT_EQ(sprite->getChildAt(1)->name(), "hand");
    EXPECT_EQ(sprite->getChildAt(1), hero->getSlot("hand")->display());
    // Half the width of a 4-pixel-wide image.
    EXPECT_DOUBLE_EQ(sprite->getChildAt(1)->pivotX(), 2);
    // The first pose: the hand's image centred on the arm at (50, 50).
    const platform::Matrix& m = sprite->getChildAt(1)->transformationMatrix();
    // No rotation or scale, and a translation of 50 - 2 = 48 on each axis, because the pivot is
    // subtracted from the arm's position.
    EXPECT_EQ(m, platform::Matrix(1, 0, 0, 1, 48, 48));

    // An unknown name as second argument throws, whereas an unknown armature name above only gave
    // null.
    EXPECT_THROW(factory.buildArmature("Hero", "nope"), platform::NullReferenceError);
}

// A loader unpacks packages on a thread of its own and hands the result to the factory: the
// same road from there, under the name given; what the unpacker raises reaches that thread.
TEST(LumenFactory, APackageUnpackedOnAnotherThreadIsAddedAsParseDataAddsIt) {
    testsupport::HeadlessLumen app;
    const Ref<platform::ByteArray> package = herotest::heroPackage();
    const Ref<platform::ByteArray> damaged = makeRef<platform::ByteArray>();
    damaged->writeUTFBytes("not a package");
    std::optional<BaseFactory::UnpackedPackage> unpacked;
    std::string refused;
    // The join comes right after the start, so the main thread reads unpacked and refused only
    // once the other thread has finished; that is why no lock is needed.
    std::thread([&] {
        unpacked = BaseFactory::unpackPackage(*package);
        // Caught inside the thread, because an exception leaving a thread's function ends the
        // whole program.
        try {
            BaseFactory::unpackPackage(*damaged);
        } catch (const platform::Error& e) {
            refused = e.message();
        }
    }).join();
    EXPECT_EQ(refused, "Nonsupport data!");
    ASSERT_TRUE(unpacked.has_value());

    auto factory = makeRef<LumenFactory>();
    int completes = 0;
    factory->addEventListener(NativeEvent::COMPLETE, [&] { ++completes; });
    // The package is moved in and must not be used afterwards. The name given here is the one used
    // for registration.
    factory->addPackage(std::move(*unpacked), "other");
    EXPECT_NE(factory->getSkeletonData("other"), nullptr);
    // As with parseData(), the atlas appears only after the queue has run.
    EXPECT_EQ(factory->getTextureAtlas("other"), nullptr);
    platform::CompletionQueue::instance().runPending();
    EXPECT_EQ(completes, 1);
    EXPECT_NE(factory->getTextureAtlas("other"), nullptr);
    EXPECT_NE(factory->buildArmature("Hero"), nullptr);
}

TEST(LumenFactory, RegistryRules) {
    Loaded loaded;
    LumenFactory& factory = *loaded.factory;
    // An own reference, so that the atlas can still be examined after the factory has let go of
    // it.
    Ref<platform::Object> first(factory.getTextureAtlas("hero"));
    EXPECT_EQ(messageOf<platform::ArgumentError>([&] { factory.addTextureAtlas(first, "hero"); }), "");
    // The refused second registration left the first atlas in place.
    EXPECT_EQ(factory.getTextureAtlas("hero"), first.get());
    EXPECT_EQ(messageOf<platform::ArgumentError>([&] { factory.addSkeletonData(makeRef<DevodeVuderData>()); }),
              "Unnamed data!");
    EXPECT_EQ(messageOf<platform::ArgumentError>([&] { factory.parseData(nullptr); }), "");
    // The same package again: the data name is taken.
    EXPECT_EQ(messageOf<platform::ArgumentError>([&] { factory.parseData(herotest::heroPackage().get()); }), "");
    factory.removeTextureAtlas("hero");
    EXPECT_EQ(factory.getTextureAtlas("hero"), nullptr);
    // Removing an atlas only takes it out of the registry; it is not disposed and still hands out
    // textures.
    EXPECT_FALSE(static_cast<LumenTextureAtlas*>(first.get())->getTexture("Img/red") == nullptr);
}

TEST(LumenFactory, TextureDisplaysArePivotedAtTheCentreUnlessGiven) {
    Loaded loaded;
    struct Case {
        // A pivot counts only when both coordinates are given: (5, NaN) falls back to the centre
        // (2, 2) on both axes, while (1, 3) is used as it is.
        double pivotX, pivotY, expectedX, expectedY;
    } cases[] = {{platform::NaN, platform::NaN, 2, 2}, {5, platform::NaN, 2, 2}, {1, 3, 1, 3}};
    for (const Case& c : cases) {
        Ref<platform::Object> display = loaded.factory->getTextureDisplay("Img/white", "", c.pivotX, c.pivotY);
        auto* image = dynamic_cast<lumen::Image*>(display.get());
        ASSERT_NE(image, nullptr);
        EXPECT_DOUBLE_EQ(image->pivotX(), c.expectedX);
        EXPECT_DOUBLE_EQ(image->pivotY(), c.expectedY);
    }
    EXPECT_EQ(loaded.factory->getTextureDisplay("Img/none"), nullptr);
    // The texture exists in "hero", but naming another atlas limits the search to that one.
    EXPECT_EQ(loaded.factory->getTextureDisplay("Img/red", "other"), nullptr);
}

TEST(LumenFactory, AnUndecodableImageReportsAnErrorAndRegistersNoAtlas) {
    // A "CTF" image passes the type test but is never interpreted.
    Loaded loaded(true, herotest::heroPackage({'C', 'T', 'F', 1, 2, 3}));
    EXPECT_EQ(loaded.completes, 0);
    EXPECT_EQ(loaded.errors, 1);
    // The data was registered before decoding was tried, so it stays although the image failed.
    EXPECT_NE(loaded.factory->getSkeletonData("hero"), nullptr);
    EXPECT_EQ(loaded.factory->getTextureAtlas("hero"), nullptr);
    bool traced = false;
    for (const std::string& line : loaded.app.trace.lines())
        traced = traced || line.find("[devodeVuder] cannot decode the atlas image of hero") != std::string::npos;
    EXPECT_TRUE(traced);
}

TEST(LumenFactory, DisposeReleasesTheRegistriesAndDropsPendingImages) {
    Loaded loaded(false);
    // Called while the image is still pending, so the queue run below has a result that must not
    // reach the disposed factory.
    loaded.factory->dispose();
    platform::CompletionQueue::instance().runPending();
    EXPECT_EQ(loaded.completes, 0);
    // After disposal a lookup throws instead of returning null as it does for an unknown name.
    EXPECT_THROW(loaded.factory->getSkeletonData("hero"), platform::NullReferenceError);
}

TEST(LumenFactory, NearestPowerOfTwo) {
    // The result is the smallest power of two not below n, so 128 stays and 129 becomes 256. For
    // 0x80000001 that would be 2^32, which does not fit in 32 bits, and the result is 0, the same
    // as for an input of 0.
    const std::pair<uint32_t, uint32_t> cases[] = {{0, 0}, {1, 1}, {3, 4}, {100, 128}, {128, 128}, {129, 256},
                                                   {1000, 1024}, {0x80000001u, 0}};
    for (auto [n, expected] : cases) EXPECT_EQ(LumenFactory::getNearest2N(n), expected) << n;
}
