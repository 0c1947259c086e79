#pragma once
// The one random source every rule draws from. Seeded, a run is reproducible draw by draw; tests
// can also script the exact draws.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

class RandomSource {
public:
    virtual ~RandomSource() = default;
    // A number in [0, 1).
    virtual double next() = 0;
};

// xoshiro256** seeded through splitmix64: the same seed gives the same draws on every machine.
class SeededRandom final : public RandomSource {
public:
    explicit SeededRandom(uint64_t seed);
    double next() override;

private:
    uint64_t mState[4];
};

// Gives the listed draws in order and throws when they run out, so a test notices an extra draw.
class ScriptedRandom final : public RandomSource {
public:
    explicit ScriptedRandom(std::vector<double> draws) : mDraws(std::move(draws)) {}
    double next() override;
    size_t remaining() const { return mDraws.size() - mNext; }
    size_t used() const { return mNext; }

private:
    std::vector<double> mDraws;
    size_t mNext = 0;
};

// Math.random(): a draw from the process source.
double random();
// Installs a source (owned by the process from now on) and returns the previous one.
std::unique_ptr<RandomSource> setRandomSource(std::unique_ptr<RandomSource> source);
// Seeds the process source; without a call, the seed comes from GLOAMREACH_SEED or the time.
void seedRandom(uint64_t seed);
// GLOAMREACH_SEED when it is set and not empty, nullopt otherwise. A value that is not a whole number
// from 0 to 2^64 - 1 is ArgumentError: "GLOAMREACH_SEED: \"X\" is not a whole number from 0 to …".
std::optional<uint64_t> seedFromEnvironment();
// The seed of the current seeded source, if any.
std::optional<uint64_t> randomSeed();

// Installs a source for the life of a scope (tests).
class RandomScope {
public:
    explicit RandomScope(std::unique_ptr<RandomSource> source) : mPrevious(setRandomSource(std::move(source))) {}
    ~RandomScope() { setRandomSource(std::move(mPrevious)); }
    RandomScope(const RandomScope&) = delete;
    RandomScope& operator=(const RandomScope&) = delete;

private:
    std::unique_ptr<RandomSource> mPrevious;
};

}  // namespace platform
