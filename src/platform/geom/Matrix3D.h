#pragma once
#include <array>
#include <span>
#include <string>

#include "platform/geom/Vector3D.h"

namespace platform {

// A 4×4 transform for column vectors, stored column-major: entries 12, 13, 14 are the translation.
// "append" multiplies on the left (the new transform acts after the current one), "prepend" on the
// right (it acts before). Starts as the identity.
class Matrix3D {
public:
    Matrix3D() { identity(); }
    explicit Matrix3D(std::span<const double> raw);

    void identity();
    const std::array<double, 16>& rawData() const { return mRaw; }
    void setRawData(std::span<const double> raw);
    // Copies to/from a vector; index = the first entry used there; transpose reads rows as columns.
    void copyRawDataTo(std::span<double> out, size_t index = 0, bool transpose = false) const;
    void copyRawDataFrom(std::span<const double> in, size_t index = 0, bool transpose = false);
    void copyFrom(const Matrix3D& m) { mRaw = m.mRaw; }
    Matrix3D clone() const { return *this; }

    void append(const Matrix3D& lhs);   // this = lhs × this
    void prepend(const Matrix3D& rhs);  // this = this × rhs
    void appendTranslation(double x, double y, double z);
    void prependTranslation(double x, double y, double z);
    void appendScale(double sx, double sy, double sz);
    void prependScale(double sx, double sy, double sz);
    // Rotation by degrees about an axis through the pivot (the origin by default), right-handed.
    void appendRotation(double degrees, const Vector3D& axis, const Vector3D* pivot = nullptr);
    void prependRotation(double degrees, const Vector3D& axis, const Vector3D* pivot = nullptr);
    // False, and nothing changes, when the matrix is singular.
    bool invert();
    double determinant() const;
    Vector3D position() const { return {mRaw[12], mRaw[13], mRaw[14]}; }
    void setPosition(const Vector3D& p) {
        mRaw[12] = p.x;
        mRaw[13] = p.y;
        mRaw[14] = p.z;
    }
    // M·(x, y, z, 1) without dividing by w; w is set to the fourth row's result.
    Vector3D transformVector(const Vector3D& v) const;
    Vector3D deltaTransformVector(const Vector3D& v) const;

    double operator[](size_t i) const { return mRaw[i]; }
    double& operator[](size_t i) { return mRaw[i]; }
    bool operator==(const Matrix3D& m) const { return mRaw == m.mRaw; }
    std::string toString() const;

    static Matrix3D multiply(const Matrix3D& lhs, const Matrix3D& rhs);
    static Matrix3D rotation(double degrees, const Vector3D& axis);

private:
    std::array<double, 16> mRaw;
};

}  // namespace platform
