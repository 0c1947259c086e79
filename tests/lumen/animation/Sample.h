/*
 * Gives the animation tests a tween target whose numbers can be read and written by name. The
 * first constructor call registers the getter and setter pairs with NumericProperties, and later
 * constructions find the static already set and skip that step.
 */
#pragma once
// A small target with tweenable properties for the animation tests.

#include <cstdint>

#include "lumen/animation/NumericProperties.h"
#include "platform/core/Object.h"

namespace animation_test {

class Sample : public platform::Object {
public:
    Sample() {
        // Registered on first construction, before any tween can reach a Sample.
        static const bool registered = [] {
            using lumen::NumericProperties;
            NumericProperties::add<Sample>("x", &Sample::x, &Sample::setX);
            // Pairs a pointer to the public field with a lambda as setter, so registration is also
            // used without member functions.
            NumericProperties::add<Sample>("y", &Sample::mY, [](Sample& s, double v) { s.mY = v; });
            NumericProperties::add<Sample>("alpha", &Sample::alpha, &Sample::setAlpha);
            NumericProperties::add<Sample>("rotation", &Sample::rotation, &Sample::setRotation);
            // The setter takes a uint32_t, so a number written by name has to be converted before
            // it arrives.
            NumericProperties::add<Sample>("color", &Sample::color, &Sample::setColor);
            return true;
        }();
        (void)registered;
    }

    double x() const { return mX; }
    void setX(double v) { mX = v; }
    double y() const { return mY; }
    double alpha() const { return mAlpha; }
    void setAlpha(double v) { mAlpha = v; }
    double rotation() const { return mRotation; }
    void setRotation(double v) { mRotation = v; }
    uint32_t color() const { return mColor; }
    void setColor(uint32_t v) { mColor = v; }

    double mY = 0;

private:
    double mX = 0;
    double mAlpha = 1;
    double mRotation = 0;
    uint32_t mColor = 0;
};

}  // namespace animation_test
