/*
 * Checks the texture factories by the GPU textures they make: their size and kind, the stored
 * pixels, the uploads counted, and what is left after a lost context. Each test sets up a SoftHost
 * before it calls a factory, since without a context the factories throw. A factory returns either
 * the root ConcreteTexture or a SubTexture showing part of a larger root, so pixel checks read the
 * root and see its padding too.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lumen/errors/Errors.h"
#include "lumen/textures/ConcreteTexture.h"
#include "lumen/textures/SoftHost.h"
#include "lumen/textures/SubTexture.h"
#include "lumen/textures/TextureOptions.h"
#include "platform/native/Bitmap.h"
#include "platform/image/BitmapData.h"
#include "platform/core/Trace.h"

using lumen::ConcreteTexture;
using lumen::SubTexture;
using lumen::Texture;
using platform::BitmapData;
using platform::makeRef;
using platform::Ref;
using texture_test::SoftHost;

namespace {

// A bitmap whose pixels are all different opaque colours.
Ref<BitmapData> pattern(int width, int height) {
    auto bitmap = makeRef<BitmapData>(width, height, true, 0);
    for (int y = 0; y < height; ++y) {
        // Pixel (2, 3) is 0xFF500078: red 2 × 40, blue 3 × 40. In larger bitmaps blue spills over
        // into green, and red into alpha, whose bits are all set already, so pixels stay opaque.
        for (int x = 0; x < width; ++x) bitmap->setPixel32(x, y, 0xFF000000u | uint32_t(x * 40) << 16 | uint32_t(y * 40));
    }
    return bitmap;
}

// Reads the whole root, padding included, row by row: pixel (x, y) is at y × nativeWidth + x, with
// the width of the GPU texture and not the one asked for.
std::vector<uint32_t> stored(SoftHost& host, const Texture& texture) {
    const ConcreteTexture& root = *texture.root();
    return host.readTexture(root.base(), int(root.nativeWidth()), int(root.nativeHeight()));
}

}  // namespace

TEST(TextureFactories, SizeGpuTexturesPerProfileAndScale) {
    struct Case {
        const char* what;
        const char* profile;
        double contentScale;
        // A function, because the texture can only be made once this case's host, with its profile
        // and content scale, is in place.
        std::function<Ref<Texture>()> make;
        int gpuWidth, gpuHeight;
        bool rectangle;
        bool wrapped;
        double width, height;
    };
    // The asked size times the scale is rounded up, to whole pixels for a rectangle and to powers
    // of two otherwise: 50.25 × 32 at scale 2 is 100.5 × 64 and gets 128 × 64. A rectangle needs
    // no mip levels, no repeat and a profile that has them. A wrapper appears where rounding added
    // room.
    const Case cases[] = {
        {"defaults: power of two, wrapped", "baseline", 1, [] { return Texture::empty(100, 100); }, 128, 128, false,
         true, 100, 100},
        {"already powers of two", "baseline", 1, [] { return Texture::empty(128, 64, true, true, false, 1); }, 128, 64,
         false, false, 128, 64},
        {"no mip levels: exact rectangle", "baseline", 1, [] { return Texture::empty(100, 50, true, false, false, 1); },
         100, 50, true, false, 100, 50},
        {"the constrained profile has no rectangles", "baselineConstrained", 1,
         [] { return Texture::empty(100, 50, true, false, false, 1); }, 128, 64, false, true, 100, 50},
        {"repeat needs powers of two", "baseline", 1,
         [] { return Texture::empty(100, 50, true, false, false, 1, "bgra", true); }, 128, 64, false, true, 100, 50},
        {"a hair above a whole pixel stays (and counts as exact)", "baseline", 1,
         [] { return Texture::empty(100.0000000001, 50, true, false, false, 1); }, 100, 50, true, false, 100, 50},
        {"half a pixel grows by one", "baseline", 1, [] { return Texture::empty(100.5, 50, true, false, false, 1); },
         101, 50, true, true, 100.5, 50},
        {"scale 2", "baseline", 1, [] { return Texture::empty(50.25, 32, true, true, false, 2); }, 128, 64, false, true,
         50.25, 32},
        {"scale 0 and -1 take the content scale", "baseline", 2, [] { return Texture::empty(32, 16, true, true, false, 0); },
         64, 32, false, false, 32, 16},
        {"default scale takes the content scale", "baseline", 2, [] { return Texture::empty(20, 16); }, 64, 32, false,
         true, 20, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SoftHost host(c.profile, c.contentScale);
        Ref<Texture> texture = c.make();
        ConcreteTexture* root = texture->root();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->base()->width(), c.gpuWidth);
        EXPECT_EQ(root->base()->height(), c.gpuHeight);
        EXPECT_EQ(root->nativeWidth(), c.gpuWidth);
        EXPECT_EQ(dynamic_cast<platform::RectangleTexture*>(root->base()) != nullptr, c.rectangle);
        EXPECT_EQ(texture.get() != root, c.wrapped);
        // The cast relies on a wrapper being a SubTexture; it must own the root, which was made
        // for it alone.
        if (c.wrapped) {
            EXPECT_TRUE(static_cast<SubTexture&>(*texture).ownsParent());
        }
        EXPECT_DOUBLE_EQ(texture->width(), c.width);
        EXPECT_DOUBLE_EQ(texture->height(), c.height);
        EXPECT_TRUE(texture->premultipliedAlpha());
    }
}

TEST(TextureFactories, UploadBitmapsAtTheTopLeftWithMipLevels) {
    SoftHost host("baseline");
    auto bitmap = pattern(300, 200);
    Ref<Texture> texture = Texture::fromBitmapData(bitmap);
    EXPECT_NE(texture.get(), texture->root());
    EXPECT_DOUBLE_EQ(texture->width(), 300);
    EXPECT_DOUBLE_EQ(texture->root()->width(), 512);
    EXPECT_TRUE(texture->mipMapping());
    // Level 0, then 256 × 128 down to 1 × 0.
    EXPECT_EQ(host.backend().stats().textureUploads, 10u);

    // Rows are 512 pixels apart, not 300. The bitmap ends at (299, 199); column 300 and row 200
    // lie in the padding, which must be transparent.
    std::vector<uint32_t> pixels = stored(host, *texture);
    EXPECT_EQ(pixels[0], 0xFF000000u);
    EXPECT_EQ(pixels[3 * 512 + 2], 0xFF500078u);
    EXPECT_EQ(pixels[199 * 512 + 299], bitmap->getPixel32(299, 199));
    EXPECT_EQ(pixels[199 * 512 + 300], 0u);
    EXPECT_EQ(pixels[200 * 512 + 10], 0u);

    // Each level is the whole image scaled down.
    auto halves = makeRef<BitmapData>(4, 4, true, 0xFFFF0000);
    halves->fillRect(platform::Rectangle(2, 0, 2, 4), 0xFF0000FF);
    Ref<Texture> mipped = Texture::fromBitmapData(halves);
    EXPECT_EQ(host.readTexture(mipped->base(), 2, 2, "mipnearest"),
              (std::vector<uint32_t>{0xFFFF0000u, 0xFF0000FFu, 0xFFFF0000u, 0xFF0000FFu}));
    // The last level mixes half red and half blue: 255 / 2 = 127.5, stored as 0x80 in both
    // channels.
    EXPECT_EQ(host.readTexture(mipped->base(), 1, 1, "mipnearest"), std::vector<uint32_t>{0xFF800080u});

    // The counter still holds the uploads from above. A bitmap one pixel wide then gets level 0
    // alone, even though mip levels were asked for.
    host.backend().resetStats();
    auto thin = Texture::empty(1, 64, true, true, false, 1);
    thin->root()->uploadBitmapData(*pattern(1, 64));
    EXPECT_EQ(host.backend().stats().textureUploads, 1u);

    platform::Bitmap holder(pattern(3, 2));
    Ref<Texture> plain = Texture::fromBitmap(&holder, false);
    EXPECT_FALSE(plain->mipMapping());
    EXPECT_EQ(stored(host, *plain), (std::vector<uint32_t>{0xFF000000u, 0xFF280000u, 0xFF500000u, 0xFF000028u,
                                                            0xFF280028u, 0xFF500028u}));
}

TEST(TextureFactories, FillColourTexturesPremultiplied) {
    SoftHost host;
    EXPECT_EQ(stored(host, *Texture::fromColor(4, 4))[5], 0xFFFFFFFFu);
    // Alpha 128/255: red 255 × 0.50196 truncates to 128.
    EXPECT_EQ(stored(host, *Texture::fromColor(4, 4, 0x80FF0000))[0], 0x80800000u);

    // Made by hand with premultiplied alpha off, so clear must keep red at 255 despite the alpha
    // of 0.5. The mask leaves the alpha byte out of the comparison.
    Ref<Texture> straight = makeRef<ConcreteTexture>(host.context()->createTexture(4, 4, "bgra", false), "bgra", 4, 4,
                                                     false, false);
    static_cast<ConcreteTexture&>(*straight).clear(0xFF0000, 0.5);
    EXPECT_EQ(stored(host, *straight)[0] & 0x00FFFFFFu, 0xFF0000u);
    Ref<Texture> premultiplied = Texture::fromColor(4, 4, 0xFFFFFFFF);
    // Here the colour is multiplied: 255 × 0.5 = 127.5 truncates to 127, which is 0x7F.
    premultiplied->root()->clear(0xFF0000, 0.5);
    EXPECT_EQ(stored(host, *premultiplied)[0] & 0x00FFFFFFu, 0x7F0000u);
    premultiplied->root()->clear(0x00FF00, 1.0);
    EXPECT_EQ(stored(host, *premultiplied)[0], 0xFF00FF00u);
}

TEST(TextureFactories, RestoreBitmapAndColourTexturesAfterALostContext) {
    // Both kinds of GPU texture: rectangles where mip levels are not wanted, powers of two else.
    SoftHost host("baseline");
    auto bitmap = pattern(5, 3);
    Ref<Texture> picture = Texture::fromBitmapData(bitmap, false);
    Ref<Texture> colour = Texture::fromColor(2, 2, 0xFF336699);
    Ref<Texture> mipped = Texture::fromBitmapData(bitmap);
    Ref<Texture> blank = Texture::empty(2, 2, true, false);
    // Cleared by hand after creation. The texture does not repeat this after a loss, so it comes
    // back transparent at the end.
    blank->root()->clear(0xFFFFFF, 1.0);
    const std::vector<uint32_t> before = stored(host, *picture);
    platform::TextureBase* oldBase = picture->root()->base();

    host.loseAndRecreateContext();

    EXPECT_NE(picture->root()->base(), oldBase);
    EXPECT_TRUE(picture->root()->base()->usable());
    EXPECT_EQ(stored(host, *picture), before);
    EXPECT_NE(dynamic_cast<platform::RectangleTexture*>(picture->base()), nullptr);
    EXPECT_EQ(stored(host, *mipped)[2 * 8 + 4], bitmap->getPixel32(4, 2));
    EXPECT_EQ(stored(host, *colour)[3], 0xFF336699u);
    EXPECT_EQ(stored(host, *blank)[0], 0u);
}

TEST(TextureFactories, KeepRestoreCallbacksOnlyWhenLostContextsAreHandled) {
    SoftHost host;
    host.handleLost = false;
    // Made while lost contexts are not handled, so it gets no callback: after the loss the old
    // base is still in place and unusable.
    Ref<Texture> unrestored = Texture::fromColor(2, 2, 0xFF0000FF);
    EXPECT_FALSE(unrestored->root()->onRestore());
    platform::TextureBase* oldBase = unrestored->root()->base();
    host.loseAndRecreateContext();
    EXPECT_EQ(unrestored->root()->base(), oldBase);
    EXPECT_FALSE(oldBase->usable());

    host.handleLost = true;
    Ref<Texture> texture = Texture::empty(4, 4, true, false, false, 1);
    ConcreteTexture& root = *texture->root();
    int first = 0, second = 0;
    root.setOnRestore(platform::Callback([&first] { ++first; }));
    // Replaces the first callback instead of joining it, so a new context calls the second one
    // only.
    root.setOnRestore(platform::Callback([&second] { ++second; }));
    host.loseAndRecreateContext();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);

    root.setOnRestore(nullptr);
    EXPECT_FALSE(host.contextEvents().hasEventListener(lumen::Event::GPU_CONTEXT_CREATE));
    // Set again so that dispose has a callback to drop; if it survived, the next context would
    // raise the count to 2.
    root.setOnRestore(platform::Callback([&second] { ++second; }));
    root.dispose();
    EXPECT_FALSE(root.base()->usable());
    EXPECT_FALSE(root.onRestore());
    host.loseAndRecreateContext();
    EXPECT_EQ(second, 1);
}

TEST(TextureFactories, RefuseMissingContextsAndUnsupportedInput) {
    {
        SoftHost host;
        // A scale of 0 is an error here, while Texture::empty takes it as the content scale.
        EXPECT_THROW(Texture::fromBitmapData(pattern(2, 2), true, false, 0), platform::ArgumentError);
        EXPECT_THROW(Texture::fromBitmapData(nullptr), platform::TypeError);
        try {
            Texture::fromData(platform::Value(nullptr));
            ADD_FAILURE();
        } catch (const platform::ArgumentError& e) {
            EXPECT_STREQ(e.what(), "Unsupported 'data' type: null");
        }
        EXPECT_THROW(Texture::fromData(platform::Value("text")), platform::ArgumentError);

        // From data, textures have no mip levels unless the options ask for them.
        EXPECT_FALSE(Texture::fromData(platform::Value(makeRef<platform::Bitmap>(pattern(2, 2))))->mipMapping());
        lumen::TextureOptions mipmapped(1, true);
        EXPECT_TRUE(Texture::fromData(platform::Value(pattern(2, 2)), &mipmapped)->mipMapping());
        // fromData uses what the asset class makes, so a bitmap becomes a texture; below, an asset
        // that turns out to be a number is refused.
        auto assets = makeRef<lumen::AssetClass>([] { return platform::Value(makeRef<platform::Bitmap>(pattern(2, 2))); });
        EXPECT_DOUBLE_EQ(Texture::fromData(platform::Value(assets))->width(), 2);
        auto wrong = makeRef<lumen::AssetClass>([] { return platform::Value(3); });
        EXPECT_THROW(Texture::fromEmbeddedAsset(wrong), platform::ArgumentError);
    }
    // The host ended with the block above, so these otherwise valid calls now find no context.
    try {
        Texture::empty(4, 4);
        ADD_FAILURE();
    } catch (const lumen::MissingContextError& e) {
        EXPECT_STREQ(e.what(), "Lumen context is missing");
    }
    EXPECT_THROW(Texture::fromColor(4, 4), lumen::MissingContextError);
}
