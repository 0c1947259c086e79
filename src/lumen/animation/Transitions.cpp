/*
 * Keeps one shared table from names to easing functions and holds the arithmetic of the built-in
 * curves. The table is filled on first use, and both lookup and registration go through that same
 * instance. Apart from linear, the curves come in families of an in curve, an out curve and two
 * combinations, which easeCombined builds by running one curve in each half of the ratio.
 */
#include "lumen/animation/Transitions.h"

#include <cmath>

namespace lumen {

// The defaults go into a local table passed as a parameter, since calling transitions() again
// while its static is being initialised would be undefined behaviour.
Transitions::Registry& Transitions::transitions() {
    static Registry registry = [] {
        Registry r;
        registerDefaults(r);
        return r;
    }();
    return registry;
}

void Transitions::registerDefaults(Registry& registry) {
    registry[LINEAR] = &linear;
    registry[EASE_IN] = &easeIn;
    registry[EASE_OUT] = &easeOut;
    registry[EASE_IN_OUT] = &easeInOut;
    registry[EASE_OUT_IN] = &easeOutIn;
    registry[EASE_IN_BACK] = &easeInBack;
    registry[EASE_OUT_BACK] = &easeOutBack;
    registry[EASE_IN_OUT_BACK] = &easeInOutBack;
    registry[EASE_OUT_IN_BACK] = &easeOutInBack;
    registry[EASE_IN_ELASTIC] = &easeInElastic;
    registry[EASE_OUT_ELASTIC] = &easeOutElastic;
    registry[EASE_IN_OUT_ELASTIC] = &easeInOutElastic;
    registry[EASE_OUT_IN_ELASTIC] = &easeOutInElastic;
    registry[EASE_IN_BOUNCE] = &easeInBounce;
    registry[EASE_OUT_BOUNCE] = &easeOutBounce;
    registry[EASE_IN_OUT_BOUNCE] = &easeInOutBounce;
    registry[EASE_OUT_IN_BOUNCE] = &easeOutInBounce;
}

// Returns a copy, so a function already fetched stays as it was when its name is registered anew.
Transitions::Function Transitions::getTransition(std::string_view name) {
    const Registry& registry = transitions();
    auto it = registry.find(name);
    return it == registry.end() ? Function() : it->second;
}

void Transitions::registerTransition(std::string_view name, Function func) {
    Registry& registry = transitions();
    auto it = registry.find(name);
    if (it == registry.end())
        registry.emplace(std::string(name), std::move(func));
    else
        it->second = std::move(func);
}

double Transitions::linear(double ratio) { return ratio; }

double Transitions::easeIn(double ratio) { return ratio * ratio * ratio; }

// The cubic in curve turned around and shifted to end at 1: ratio 0.5 gives -0.125 + 1 = 0.875.
double Transitions::easeOut(double ratio) {
    const double invRatio = ratio - 1.0;
    return invRatio * (invRatio * invRatio) + 1.0;
}

double Transitions::easeInOut(double ratio) { return easeCombined(&easeIn, &easeOut, ratio); }
double Transitions::easeOutIn(double ratio) { return easeCombined(&easeOut, &easeIn, ratio); }

// Overshoot of the back family: 1.70158, and 1.70158 + 1.
double Transitions::easeInBack(double ratio) { return std::pow(ratio, 2.0) * (2.70158 * ratio - 1.70158); }

// Passes 1 before it settles: ratio 0.5 gives 0.25 * 0.35079 + 1, about 1.088.
double Transitions::easeOutBack(double ratio) {
    const double invRatio = ratio - 1.0;
    return std::pow(invRatio, 2.0) * (2.70158 * invRatio + 1.70158) + 1.0;
}

double Transitions::easeInOutBack(double ratio) { return easeCombined(&easeInBack, &easeOutBack, ratio); }
double Transitions::easeOutInBack(double ratio) { return easeCombined(&easeOutBack, &easeInBack, ratio); }

namespace {
constexpr double kTwoPi = 6.283185307179586;
constexpr double kElasticPeriod = 0.3;
// A quarter period puts the sine at -1 for ratio 0, which cancels the + 1 in easeOutElastic.
constexpr double kElasticShift = kElasticPeriod / 4.0;  // 0.075
}  // namespace

double Transitions::easeInElastic(double ratio) {
    // The end points are returned as they are because the formula misses one: at ratio 0 it would
    // give about -0.0005.
    if (ratio == 0.0 || ratio == 1.0) return ratio;
    const double invRatio = ratio - 1.0;
    return -(std::pow(2.0, 10.0 * invRatio) * std::sin(((invRatio - kElasticShift) * kTwoPi) / kElasticPeriod));
}

double Transitions::easeOutElastic(double ratio) {
    // Here the formula misses at ratio 1, where it would give about 1.0005.
    if (ratio == 0.0 || ratio == 1.0) return ratio;
    return std::pow(2.0, -10.0 * ratio) * std::sin(((ratio - kElasticShift) * kTwoPi) / kElasticPeriod) + 1.0;
}

double Transitions::easeInOutElastic(double ratio) {
    return easeCombined(&easeInElastic, &easeOutElastic, ratio);
}
double Transitions::easeOutInElastic(double ratio) {
    return easeCombined(&easeOutElastic, &easeInElastic, ratio);
}

double Transitions::easeInBounce(double ratio) { return 1.0 - easeOutBounce(1.0 - ratio); }

// Four parabolas that meet at height 1, at ratios 1/p, 2/p and 2.5/p. This works because s is p
// squared: the first arc ends at s / (p * p) = 1, and the second, half as wide on each side, rises
// 0.25 above its low point of 0.75. Changing one constant alone would make the curve jump.
double Transitions::easeOutBounce(double ratio) {
    const double s = 7.5625;
    const double p = 2.75;
    if (ratio < 1.0 / p) return s * std::pow(ratio, 2.0);
    if (ratio < 2.0 / p) return s * std::pow(ratio - 1.5 / p, 2.0) + 0.75;
    if (ratio < 2.5 / p) return s * std::pow(ratio - 2.25 / p, 2.0) + 0.9375;
    return s * std::pow(ratio - 2.625 / p, 2.0) + 0.984375;
}

double Transitions::easeInOutBounce(double ratio) { return easeCombined(&easeInBounce, &easeOutBounce, ratio); }
double Transitions::easeOutInBounce(double ratio) { return easeCombined(&easeOutBounce, &easeInBounce, ratio); }

// Each half is stretched to 0..1 for its curve and the result halved again. With easeIn and
// easeOut, ratio 0.25 gives 0.5 * 0.125 = 0.0625 and 0.75 gives 0.5 * 0.875 + 0.5 = 0.9375. Ratio
// 0.5 itself belongs to endFunc, called with 0.
double Transitions::easeCombined(double (*startFunc)(double), double (*endFunc)(double), double ratio) {
    if (ratio < 0.5) return 0.5 * startFunc(ratio + ratio);
    return 0.5 * endFunc((ratio - 0.5) * 2.0) + 0.5;
}

}  // namespace lumen
