/*
 * Serves draws from one process-wide source, made on the first draw if none is installed by then.
 * The seed is remembered only for a source that seedRandom made; installing another forgets it.
 * None of this state is locked.
 */
#include "platform/runtime/Random.h"

#include <chrono>
#include <cstdlib>
#include <limits>
#include <string>

#include "platform/core/Error.h"
#include "platform/core/Numbers.h"

namespace platform {

namespace {
uint64_t splitmix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
// k must be from 1 to 63: at 0 the right shift would be by 64, which is undefined.
uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

std::unique_ptr<RandomSource> gSource;
std::optional<uint64_t> gSeed;

RandomSource& source() {
    if (!gSource) {
        // A malformed variable throws out of the draw here, before any source exists, so the next
        // draw tries again.
        std::optional<uint64_t> seed = seedFromEnvironment();
        if (!seed)
            seed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                   static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
        seedRandom(*seed);
    }
    return *gSource;
}
}  // namespace

SeededRandom::SeededRandom(uint64_t seed) {
    // splitmix advances seed through its reference, so the four words differ from one another,
    // even for seed 0.
    for (auto& s : mState) s = splitmix(seed);
}

double SeededRandom::next() {
    const uint64_t result = rotl(mState[1] * 5, 7) * 9;
    const uint64_t t = mState[1] << 17;
    mState[2] ^= mState[0];
    mState[3] ^= mState[1];
    mState[1] ^= mState[2];
    mState[0] ^= mState[3];
    mState[2] ^= t;
    mState[3] = rotl(mState[3], 45);
    // The top 53 bits fit a double exactly; the largest value, 2^53 - 1, still scales to just
    // below 1.
    return static_cast<double>(result >> 11) * 0x1.0p-53;
}

double ScriptedRandom::next() {
    if (mNext >= mDraws.size())
        throw Error("scripted random source ran out after " + std::to_string(mDraws.size()) + " draws");
    return mDraws[mNext++];
}

double random() { return source().next(); }

std::unique_ptr<RandomSource> setRandomSource(std::unique_ptr<RandomSource> s) {
    auto previous = std::move(gSource);
    gSource = std::move(s);
    gSeed.reset();
    return previous;
}

void seedRandom(uint64_t seed) {
    gSource = std::make_unique<SeededRandom>(seed);
    gSeed = seed;
}

std::optional<uint64_t> randomSeed() { return gSeed; }

std::optional<uint64_t> seedFromEnvironment() {
    const char* name = "GLOAMREACH_SEED";
    const char* text = std::getenv(name);
    if (!text || !*text) return std::nullopt;
    try {
        return parseWholeNumber(text, 0, std::numeric_limits<uint64_t>::max());
    } catch (const ArgumentError& e) {
        throw ArgumentError(std::string(name) + ": " + e.message());
    }
}

}  // namespace platform
