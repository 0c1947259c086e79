/*
 * Covers the values around textures: the size limit per profile, the options object and the
 * smoothing names with their ids. The first two read the current HostStub, so each host is a local
 * that has to live while the calls are made.
 */
#include <gtest/gtest.h>

#include "lumen/textures/Texture.h"
#include "lumen/textures/TextureOptions.h"
#include "lumen/textures/TextureSmoothing.h"
#include "lumen/textures/TextureStubs.h"

using lumen::Texture;
using lumen::TextureOptions;
using lumen::TextureSmoothing;
using texture_test::HostStub;

TEST(Texture, MaxSizeFollowsTheProfile) {
    // With no host current the smaller limit applies.
    EXPECT_EQ(Texture::maxSize(), 2048);
    for (const char* profile : {"baseline", "baselineConstrained"}) {
        // A new host each round, gone at the end of the round, so the profiles do not mix.
        HostStub host(profile);
        EXPECT_EQ(Texture::maxSize(), 2048) << profile;
    }
    for (const char* profile : {"baselineExtended", "standard", "standardConstrained", "standardExtended"}) {
        HostStub host(profile);
        EXPECT_EQ(Texture::maxSize(), 4096) << profile;
    }
}

TEST(TextureOptions, KeepsItsValuesAndReplacesOnlyASetScaleBelowOne) {
    HostStub host("baseline", 2);
    // The constructor keeps 0 as it is; only the setter puts the host's content scale, here 2, in
    // place of 0 or a negative number. A fraction such as 0.5 is kept.
    TextureOptions options(0);
    EXPECT_EQ(options.scale(), 0);
    options.setScale(0);
    EXPECT_EQ(options.scale(), 2);
    options.setScale(-1);
    EXPECT_EQ(options.scale(), 2);
    options.setScale(0.5);
    EXPECT_EQ(options.scale(), 0.5);

    options.setMipMapping(true);
    options.setFormat("compressed");
    options.setRepeat(true);
    options.setOptimizeForRenderToTexture(true);
    int ready = 0;
    options.setOnReady(platform::Callback([&ready] { ++ready; }));
    auto copy = options.clone();
    EXPECT_EQ(copy->scale(), 0.5);
    EXPECT_TRUE(copy->mipMapping());
    EXPECT_EQ(copy->format(), "compressed");
    EXPECT_TRUE(copy->repeat());
    EXPECT_TRUE(copy->optimizeForRenderToTexture());
    // The clone carries the same callback, so calling it raises the counter that the original was
    // given.
    copy->onReady()();
    EXPECT_EQ(ready, 1);
}

TEST(TextureSmoothing, KnowsExactlyThreeNames) {
    EXPECT_TRUE(TextureSmoothing::isValid("none"));
    EXPECT_TRUE(TextureSmoothing::isValid("bilinear"));
    EXPECT_TRUE(TextureSmoothing::isValid("trilinear"));
    EXPECT_FALSE(TextureSmoothing::isValid("Bilinear"));
    EXPECT_FALSE(TextureSmoothing::isValid("linear"));
    EXPECT_FALSE(TextureSmoothing::isValid(""));
}

TEST(TextureSmoothing, IdsStandForNames) {
    EXPECT_EQ(TextureSmoothing::idOf(""), TextureSmoothing::UNSET_ID);
    EXPECT_EQ(TextureSmoothing::idOf(TextureSmoothing::NONE), TextureSmoothing::NONE_ID);
    // Joined at run time, so the name has to be matched by its characters and not by its address.
    EXPECT_EQ(TextureSmoothing::idOf(std::string("bi") + "linear"), TextureSmoothing::BILINEAR_ID);
    EXPECT_EQ(TextureSmoothing::idOf(TextureSmoothing::TRILINEAR), TextureSmoothing::TRILINEAR_ID);
    // A batch takes whatever name it is given: that gets an id of its own, and its name back.
    const TextureSmoothing::Id other = TextureSmoothing::idOf("smoothing-id-test");
    EXPECT_GT(other, TextureSmoothing::TRILINEAR_ID);
    EXPECT_EQ(TextureSmoothing::idOf("smoothing-id-test"), other);
    EXPECT_EQ(TextureSmoothing::nameOf(other), "smoothing-id-test");
    EXPECT_EQ(TextureSmoothing::nameOf(TextureSmoothing::NONE_ID), "none");
}
