/*
 * Checks the table of blend factors: which source and destination pair a mode name or id yields
 * for straight and for premultiplied alpha, and how registering a mode changes either set. The
 * modes live in static state, so the tests run in a fixture that resets them on both sides. Names
 * and ids are two ways to the same entry, and the last test ties them together.
 */
#include <gtest/gtest.h>

#include "lumen/display/BlendMode.h"
#include "platform/core/Error.h"

using lumen::BlendMode;
using Factors = BlendMode::Factors;

namespace {
struct ResetBlendModes : ::testing::Test {
    void SetUp() override { BlendMode::resetForTests(); }
    // Without the second reset, the overridden "add" and the new "glow" would stay visible to
    // whatever runs next without this fixture.
    void TearDown() override { BlendMode::resetForTests(); }
};

// Passes only on an ArgumentError with this text: a lookup that returns reaches ADD_FAILURE, and
// another exception type escapes and fails the test.
void expectInvalid(std::string_view mode, bool premultiplied) {
    try {
        BlendMode::getBlendFactors(mode, premultiplied);
        ADD_FAILURE() << mode;
    } catch (const platform::ArgumentError& e) {
        EXPECT_EQ(e.message(), "Invalid blend mode");
    }
}
}  // namespace

TEST_F(ResetBlendModes, BuiltInFactorPairs) {
    struct Case {
        const std::string& mode;
        Factors straight, premultiplied;
    };
    const Case cases[] = {
        {BlendMode::NONE, {"one", "zero"}, {"one", "zero"}},
        {BlendMode::NORMAL, {"sourceAlpha", "oneMinusSourceAlpha"}, {"one", "oneMinusSourceAlpha"}},
        {BlendMode::ADD, {"sourceAlpha", "destinationAlpha"}, {"one", "one"}},
        {BlendMode::MULTIPLY, {"destinationColor", "oneMinusSourceAlpha"}, {"destinationColor", "oneMinusSourceAlpha"}},
        {BlendMode::SCREEN, {"sourceAlpha", "one"}, {"one", "oneMinusSourceColor"}},
        {BlendMode::ERASE, {"zero", "oneMinusSourceAlpha"}, {"zero", "oneMinusSourceAlpha"}},
        {BlendMode::MASK, {"zero", "sourceAlpha"}, {"zero", "sourceAlpha"}},
        {BlendMode::BELOW, {"oneMinusDestinationAlpha", "destinationAlpha"},
         {"oneMinusDestinationAlpha", "destinationAlpha"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BlendMode::getBlendFactors(c.mode, false), c.straight) << c.mode;
        EXPECT_EQ(BlendMode::getBlendFactors(c.mode, true), c.premultiplied) << c.mode;
    }
    // With the second argument left out the premultiplied pair comes back: "one" as the source
    // factor, where the straight pair has "sourceAlpha".
    EXPECT_EQ(BlendMode::getBlendFactors("normal"), (Factors{"one", "oneMinusSourceAlpha"}));
    // AUTO has no factors of its own, so a lookup fails just as it does for a name nobody
    // registered.
    expectInvalid(BlendMode::AUTO, true);
    expectInvalid("overlay", false);
}

TEST_F(ResetBlendModes, RegisteringFillsTheOtherTableOnlyWhenEmpty) {
    BlendMode::registerMode("overlay", "destinationColor", "destinationAlpha", true);
    for (bool pma : {false, true})
        EXPECT_EQ(BlendMode::getBlendFactors("overlay", pma), (Factors{"destinationColor", "destinationAlpha"}));

    // Both sets already hold "add", so only the straight pair is replaced and the premultiplied
    // one stays one/one.
    BlendMode::registerMode("add", "one", "zero", false);
    EXPECT_EQ(BlendMode::getBlendFactors("add", false), (Factors{"one", "zero"}));
    EXPECT_EQ(BlendMode::getBlendFactors("add", true), (Factors{"one", "one"}));

    // The first call finds no "glow" and fills both sets with one/one; the second then replaces
    // only the premultiplied pair.
    BlendMode::registerMode("glow", "one", "one", false);
    BlendMode::registerMode("glow", "zero", "one", true);
    EXPECT_EQ(BlendMode::getBlendFactors("glow", false), (Factors{"one", "one"}));
    EXPECT_EQ(BlendMode::getBlendFactors("glow", true), (Factors{"zero", "one"}));
}

TEST_F(ResetBlendModes, IdsStandForNamesAndReachTheSameFactors) {
    EXPECT_EQ(BlendMode::idOf(BlendMode::AUTO), BlendMode::AUTO_ID);
    EXPECT_EQ(BlendMode::idOf(BlendMode::NORMAL), BlendMode::NORMAL_ID);
    // The name is put together at run time, so equal ids must come from its characters and not
    // from a shared string constant.
    EXPECT_EQ(BlendMode::idOf(std::string("ad") + "d"), BlendMode::idOf(BlendMode::ADD));
    EXPECT_NE(BlendMode::idOf(BlendMode::ADD), BlendMode::idOf(BlendMode::SCREEN));
    EXPECT_EQ(BlendMode::nameOf(BlendMode::idOf("screen")), "screen");
    // Compares addresses: both overloads have to return a reference to the same stored pair, not
    // equal copies.
    EXPECT_EQ(&BlendMode::getBlendFactors(BlendMode::idOf("screen"), false), &BlendMode::getBlendFactors("screen", false));
    // A name met before it is registered keeps its id, and the id finds the factors registered later.
    const BlendMode::Id glow = BlendMode::idOf("glow-id-test");
    // Having an id is not enough for a lookup; until factors are registered it fails like an
    // unknown name.
    EXPECT_THROW(BlendMode::getBlendFactors(glow), platform::ArgumentError);
    BlendMode::registerMode("glow-id-test", "one", "one");
    EXPECT_EQ(BlendMode::getBlendFactors(glow), (Factors{"one", "one"}));
    EXPECT_THROW(BlendMode::getBlendFactors(BlendMode::AUTO_ID), platform::ArgumentError);
}
