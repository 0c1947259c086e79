#include "devodeVuder/utils/TransformUtil.h"

#include <cmath>

namespace devodeVuder {

namespace {

// An angle as its text with four decimals would compare: NaN, the sign of a negative non-zero
// value (even one that rounds to zero), and the magnitude in units of 1e-4 rounded to nearest with
// exact ties away from zero. Equal keys are equal texts; no text is built.
struct Fixed4 {
    int kind;  // 0 NaN, 1 not negative, 2 negative
    double units;
    bool operator==(const Fixed4&) const = default;
};

Fixed4 fixed4(double v) noexcept {
    if (std::isnan(v)) return {0, 0};
    double mag = std::fabs(v);
    double p = mag * 10000.0;
    double low = std::floor(p);
    double frac = p - low;  // exact for any magnitude an angle can have
    double units;
    if (frac > 0.5) {
        units = low + 1;
    } else if (frac < 0.5) {
        units = low;
    } else {
        // p is a half only after rounding the product; the exact residual tells on which side
        // the true value lies, and an exact tie goes up.
        double err = std::fma(mag, 10000.0, -p);
        units = err < 0 ? low : low + 1;
    }
    return {v < 0 ? 2 : 1, units};
}

// k0 when its text matches either angle whose sine matches, else -k0.
double chooseAngle(double cosine, double sine) noexcept {
    double k0 = std::acos(cosine);
    double k2 = std::asin(sine);
    double k3 = k2 >= 0 ? std::numbers::pi - k2 : k2 - std::numbers::pi;
    Fixed4 t0 = fixed4(k0);
    return (t0 == fixed4(k2) || t0 == fixed4(k3)) ? k0 : -k0;
}

}  // namespace

void TransformUtil::transformToMatrix(const DVTransform& t, platform::Matrix& m) noexcept {
    m.a = t.scaleX * std::cos(t.skewY);
    m.b = t.scaleX * std::sin(t.skewY);
    m.c = -t.scaleY * std::sin(t.skewX);
    m.d = t.scaleY * std::cos(t.skewX);
    m.tx = t.x;
    m.ty = t.y;
}

void TransformUtil::matrixToTransform(const platform::Matrix& m, DVTransform& t, bool scaleXF, bool scaleYF) noexcept {
    t.x = m.tx;
    t.y = m.ty;
    t.scaleX = std::sqrt(m.a * m.a + m.b * m.b) * (scaleXF ? 1 : -1);
    t.scaleY = std::sqrt(m.d * m.d + m.c * m.c) * (scaleYF ? 1 : -1);
    t.skewX = chooseAngle(m.d / t.scaleY, -m.c / t.scaleY);
    t.skewY = chooseAngle(m.a / t.scaleX, m.b / t.scaleX);
}

void TransformUtil::globalToLocal(DVTransform& transform, const DVTransform& parent) noexcept {
    bool scaleXF = transform.scaleX * parent.scaleX >= 0;
    bool scaleYF = transform.scaleY * parent.scaleY >= 0;
    platform::Matrix matrix, parentMatrix;
    transformToMatrix(transform, matrix);
    transformToMatrix(parent, parentMatrix);
    parentMatrix.invert();
    matrix.concat(parentMatrix);
    matrixToTransform(matrix, transform, scaleXF, scaleYF);
}

double TransformUtil::formatRadian(double radian) noexcept {
    if (radian > std::numbers::pi) radian -= DOUBLE_PI;
    if (radian < -std::numbers::pi) radian += DOUBLE_PI;
    return radian;
}

double TransformUtil::normalizeRotation(double rotation) noexcept {
    double r = std::fmod(rotation + std::numbers::pi, DOUBLE_PI);
    if (!(r > 0)) r += DOUBLE_PI;
    return r - std::numbers::pi;
}

}  // namespace devodeVuder
