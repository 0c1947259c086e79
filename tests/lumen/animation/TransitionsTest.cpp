/*
 * Checks the transition functions that Transitions hands out by name. One test samples the
 * built-in ones at fixed ratios against a table; the other replaces, adds and removes entries in
 * the registry. That registry is shared by the whole process, so the second test puts back what it
 * changes.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "lumen/animation/Transitions.h"

using lumen::Transitions;

namespace {

// Column i of a Row belongs to ratio i here, so both arrays must keep the same order and length.
constexpr std::array<double, 8> kRatios = {0.0, 0.1, 0.25, 0.5, 0.75, 0.9, 1.0, 1.25};

struct Row {
    const char* name;
    std::array<double, 8> values;
};

// Each value worked out from the transition's formula, in its order of operations. Ratios beyond 1
// are extrapolated, not clamped.
const Row kTable[] = {
    {"linear", {0.0, 0.1, 0.25, 0.5, 0.75, 0.9, 1.0, 1.25}},
    {"easeIn", {0.0, 0.0010000000000000002, 0.015625, 0.125, 0.421875, 0.7290000000000001, 1.0, 1.953125}},
    {"easeOut", {0.0, 0.2709999999999999, 0.578125, 0.875, 0.984375, 0.999, 1.0, 1.015625}},
    {"easeInOut", {0.0, 0.004000000000000001, 0.0625, 0.5, 0.9375, 0.996, 1.0, 1.0625}},
    {"easeOutIn", {0.0, 0.24399999999999994, 0.4375, 0.5, 0.5625, 0.756, 1.0, 2.1875}},
    {"easeInBack",
     {-0.0, -0.014314220000000002, -0.06413656250000001, -0.08769750000000004, 0.1825903124999999,
      0.5911720199999999, 0.9999999999999998, 2.6178046874999996}},
    {"easeOutBack",
     {2.220446049250313e-16, 0.4088279800000001, 0.8174096875000001, 1.0876975, 1.0641365625, 1.01431422, 1.0,
      1.1485609375}},
    {"easeInOutBack",
     {-0.0, -0.023225280000000004, -0.04384875000000002, 0.5000000000000001, 1.04384875, 1.0232252800000001, 1.0,
      1.38154625}},
    {"easeOutInBack",
     {1.1102230246251565e-16, 0.35290111999999996, 0.54384875, 0.5, 0.45615125, 0.64709888, 0.9999999999999999,
      3.14463875}},
    {"easeInElastic",
     {0.0, 0.001953125, -0.005524271728019903, -0.015625000000000045, 0.08838834764831845, -0.2500000000000001, 1.0,
      2.8284271247461907}},
    {"easeOutElastic",
     {0.0, 1.25, 0.9116116523516815, 1.015625, 1.00552427172802, 0.998046875, 1.0, 0.9999136832542497}},
    {"easeInOutElastic",
     {0.0, -0.0009765625000000002, -0.007812500000000023, 0.5, 1.0078125, 1.0009765625, 1.0, 0.9999847412109375}},
    {"easeOutInElastic",
     {0.0, 0.5625, 0.5078125, 0.5, 0.4921875, 0.43749999999999994, 1.0, -7.4999999999999964}},
    {"easeInBounce",
     {0.0, 0.01187500000000008, 0.02734375, 0.234375, 0.52734375, 0.9243750000000001, 1.0, 0.52734375}},
    {"easeOutBounce",
     {0.0, 0.07562500000000001, 0.47265625, 0.765625, 0.97265625, 0.9881249999999999, 1.0, 1.6445312499999998}},
    {"easeInOutBounce", {0.0, 0.030000000000000027, 0.1171875, 0.5, 0.8828125, 0.97, 1.0, 2.1171875}},
    {"easeOutInBounce",
     {0.0, 0.15125000000000002, 0.3828125, 0.5, 0.6171875, 0.8487500000000001, 1.0, 0.0546875}},
};

}  // namespace

// A table value follows from its formula by hand: easeOut at 0.5 is (0.5 - 1)³ + 1 = 0.875. The
// comparison allows four units in the last place, and it treats -0.0 and 0.0 as equal.
TEST(Transitions, EveryBuiltInFollowsItsFormula) {
    for (const Row& row : kTable) {
        const Transitions::Function f = Transitions::getTransition(row.name);
        // Stops here on an unknown name, because calling an empty function would throw.
        ASSERT_TRUE(f) << row.name;
        for (size_t i = 0; i < kRatios.size(); ++i)
            EXPECT_DOUBLE_EQ(f(kRatios[i]), row.values[i]) << row.name << " at " << kRatios[i];
    }
    // The elastic pair returns its ends exactly, through its guard.
    for (const char* name : {"easeInElastic", "easeOutElastic"}) {
        // Exact equality, where the table comparison would let a tiny rounding error through.
        EXPECT_EQ(Transitions::getTransition(name)(0.0), 0.0);
        EXPECT_EQ(Transitions::getTransition(name)(1.0), 1.0);
    }
}

TEST(Transitions, NamesAreExactAndRegistrationReplaces) {
    EXPECT_EQ(Transitions::EASE_IN_OUT_BACK, "easeInOutBack");
    // Lookup is case-sensitive, and an unknown name gives an empty function rather than an error.
    for (const char* unknown : {"EaseIn", "", "easein", "custom"}) EXPECT_FALSE(Transitions::getTransition(unknown));

    // Kept so that the cubic can be registered again below; other tests look up the same name.
    const Transitions::Function builtIn = Transitions::getTransition("easeIn");
    Transitions::registerTransition("easeIn", [](double r) { return r * 2; });
    // The replacement gives 0.25 * 2 = 0.5, where the built-in cubic gives 0.015625.
    EXPECT_EQ(Transitions::getTransition("easeIn")(0.25), 0.5);
    // The combinations use the built-in function, not whatever the registry holds now.
    EXPECT_EQ(Transitions::getTransition("easeInOut")(0.25), 0.0625);
    // With the doubled function in its place, easeOut would give 1 - 0.5 * 2 = 0 instead of 0.875.
    EXPECT_EQ(Transitions::getTransition("easeOut")(0.5), 0.875);
    Transitions::registerTransition("easeIn", builtIn);
    EXPECT_EQ(Transitions::getTransition("easeIn")(0.5), 0.125);

    Transitions::registerTransition("steps", [](double r) { return r < 0.5 ? 0.0 : 1.0; });
    EXPECT_EQ(Transitions::getTransition("steps")(0.75), 1.0);
    // Registering an empty function makes the name unknown again, which also leaves no "steps"
    // behind.
    Transitions::registerTransition("steps", nullptr);
    EXPECT_FALSE(Transitions::getTransition("steps"));
}
