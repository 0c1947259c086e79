#pragma once
#include <string>

namespace platform {

// A 3D point or direction with a w component, a plain value.
struct Vector3D {
    double x = 0, y = 0, z = 0, w = 0;

    Vector3D() = default;
    Vector3D(double x_, double y_, double z_, double w_ = 0) : x(x_), y(y_), z(z_), w(w_) {}

    static const Vector3D X_AXIS;
    static const Vector3D Y_AXIS;
    static const Vector3D Z_AXIS;

    double length() const;
    double lengthSquared() const { return x * x + y * y + z * z; }
    // Scales to length 1 and returns the old length; a zero vector stays zero.
    double normalize();
    void setTo(double x_, double y_, double z_) {
        x = x_;
        y = y_;
        z = z_;
    }
    void copyFrom(const Vector3D& v) { *this = v; }
    Vector3D add(const Vector3D& v) const { return {x + v.x, y + v.y, z + v.z}; }
    Vector3D subtract(const Vector3D& v) const { return {x - v.x, y - v.y, z - v.z}; }
    Vector3D crossProduct(const Vector3D& v) const;
    double dotProduct(const Vector3D& v) const { return x * v.x + y * v.y + z * v.z; }
    void scaleBy(double s) {
        x *= s;
        y *= s;
        z *= s;
    }
    void project() {
        x /= w;
        y /= w;
        z /= w;
    }
    bool equals(const Vector3D& v, bool allFour = false) const {
        return x == v.x && y == v.y && z == v.z && (!allFour || w == v.w);
    }
    // "Vector3D(1, 2, 3)"
    std::string toString() const;
};

}  // namespace platform
