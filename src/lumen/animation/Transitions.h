#pragma once
// The registry of easing functions: each maps the linear progress of an animation (the ratio, 0 at
// the start and 1 at the end) to the eased progress. Tweens look a function up once, when its name
// is set, and call it on every update.
//
// The built-in functions are pure and take ratios outside 0..1 too: they extrapolate by the same
// formula. Their arithmetic keeps the exact order of the formulas, which fixes the last bits.

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace lumen {

class Transitions {
public:
    // An easing function; an empty one stands for "none".
    using Function = std::function<double(double)>;

    static inline const std::string LINEAR = "linear";
    static inline const std::string EASE_IN = "easeIn";
    static inline const std::string EASE_OUT = "easeOut";
    static inline const std::string EASE_IN_OUT = "easeInOut";
    static inline const std::string EASE_OUT_IN = "easeOutIn";
    static inline const std::string EASE_IN_BACK = "easeInBack";
    static inline const std::string EASE_OUT_BACK = "easeOutBack";
    static inline const std::string EASE_IN_OUT_BACK = "easeInOutBack";
    static inline const std::string EASE_OUT_IN_BACK = "easeOutInBack";
    static inline const std::string EASE_IN_ELASTIC = "easeInElastic";
    static inline const std::string EASE_OUT_ELASTIC = "easeOutElastic";
    static inline const std::string EASE_IN_OUT_ELASTIC = "easeInOutElastic";
    static inline const std::string EASE_OUT_IN_ELASTIC = "easeOutInElastic";
    static inline const std::string EASE_IN_BOUNCE = "easeInBounce";
    static inline const std::string EASE_OUT_BOUNCE = "easeOutBounce";
    static inline const std::string EASE_IN_OUT_BOUNCE = "easeInOutBounce";
    static inline const std::string EASE_OUT_IN_BOUNCE = "easeOutInBounce";

    // Class-level only.
    Transitions() = delete;

    // The function registered under `name` (case-sensitive), or an empty function.
    static Function getTransition(std::string_view name);
    // Registers `func` under `name`, replacing any earlier entry, a built-in one included.
    // Registering an empty function makes the name unknown again.
    static void registerTransition(std::string_view name, Function func);

protected:
    static double linear(double ratio);
    static double easeIn(double ratio);
    static double easeOut(double ratio);
    static double easeInOut(double ratio);
    static double easeOutIn(double ratio);
    static double easeInBack(double ratio);
    static double easeOutBack(double ratio);
    static double easeInOutBack(double ratio);
    static double easeOutInBack(double ratio);
    static double easeInElastic(double ratio);
    static double easeOutElastic(double ratio);
    static double easeInOutElastic(double ratio);
    static double easeOutInElastic(double ratio);
    static double easeInBounce(double ratio);
    static double easeOutBounce(double ratio);
    static double easeInOutBounce(double ratio);
    static double easeOutInBounce(double ratio);
    // The first half eases with startFunc, the second with endFunc, each squeezed into its half.
    static double easeCombined(double (*startFunc)(double), double (*endFunc)(double), double ratio);

private:
    using Registry = std::map<std::string, Function, std::less<>>;
    // Filled with the built-ins on first use and never cleared afterwards.
    static Registry& transitions();
    static void registerDefaults(Registry& registry);
};

}  // namespace lumen
