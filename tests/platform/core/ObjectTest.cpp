#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <type_traits>

#include "platform/core/Error.h"
#include "platform/core/Object.h"
#include "platform/runtime/Random.h"
#include "support/ErrorMessage.h"

using namespace platform;

// A raw pointer becomes an owner only where the code says so: a silent conversion would let a
// back-reference (a parent, an event target) take a count it never gives back.
static_assert(!std::is_convertible_v<Object*, Ref<Object>>);
static_assert(std::is_constructible_v<Ref<Object>, Object*>);
// A guard that keeps an object alive for a scope releases it once: it is never copied.
static_assert(!std::is_copy_constructible_v<KeepAlive> && !std::is_copy_assignable_v<KeepAlive>);

namespace {
struct Counted : Object {
    explicit Counted(int* d) : dead(d) {}
    ~Counted() override { ++*dead; }
    int* dead;
};
}  // namespace

TEST(Ref, SharesOwnershipAndWeakRefsExpire) {
    int dead = 0;
    WeakRef<Counted> weak;
    {
        auto a = makeRef<Counted>(&dead);
        Ref<Counted> b = a;
        Ref<Counted> fromRaw(a.get());  // adopting a raw pointer shares the count
        EXPECT_EQ(a->refCount(), 3u);
        weak = a;
        EXPECT_EQ(weak.lock(), a);
    }
    EXPECT_EQ(dead, 1);
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(weak.lock());
    EXPECT_NE(makeRef<Counted>(&dead)->qualifiedClassName().find("Counted"), std::string::npos);
}

// GLOAMREACH_SEED takes what --seed takes: a whole number, else a refusal that names the variable
// and the range (never a seed made of what strtoull could read).
TEST(Random, TheSeedFromTheEnvironmentIsAWholeNumberOrRefused) {
    const char* saved = std::getenv("GLOAMREACH_SEED");
    const std::optional<std::string> before = saved ? std::optional<std::string>(saved) : std::nullopt;
    ::unsetenv("GLOAMREACH_SEED");
    EXPECT_EQ(seedFromEnvironment(), std::nullopt);
    for (const char* good : {"", "42", "18446744073709551615"}) {
        ::setenv("GLOAMREACH_SEED", good, 1);
        EXPECT_EQ(seedFromEnvironment(), *good ? std::optional<uint64_t>(std::stoull(good)) : std::nullopt) << good;
    }
    for (const std::string bad : {"abc", "-5", "100000000000000000000000", "7 ", "0x10"}) {
        ::setenv("GLOAMREACH_SEED", bad.c_str(), 1);
        EXPECT_EQ(testsupport::messageOf<ArgumentError>([] { seedFromEnvironment(); }),
                  "GLOAMREACH_SEED: \"" + bad + "\" is not a whole number from 0 to 18446744073709551615");
    }
    before ? ::setenv("GLOAMREACH_SEED", before->c_str(), 1) : ::unsetenv("GLOAMREACH_SEED");
}

TEST(Random, SeededIsReproducibleAndScriptedRunsOut) {
    seedRandom(42);
    double first[3] = {platform::random(), platform::random(), platform::random()};
    seedRandom(42);
    for (double v : first) EXPECT_EQ(platform::random(), v);
    for (int i = 0; i < 1000; ++i) {
        double v = platform::random();
        ASSERT_GE(v, 0.0);
        ASSERT_LT(v, 1.0);
    }
    {
        RandomScope scope(std::make_unique<ScriptedRandom>(std::vector<double>{0.25}));
        EXPECT_EQ(platform::random(), 0.25);
        EXPECT_THROW(platform::random(), platform::Error);
    }
}
