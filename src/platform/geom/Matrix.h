#pragma once
#include <string>

#include "platform/geom/Point.h"

namespace platform {

// A 2D affine transform: (x, y) maps to (a·x + c·y + tx, b·x + d·y + ty). Starts as the identity.
struct Matrix {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    Matrix() = default;
    Matrix(double a_, double b_, double c_, double d_, double tx_, double ty_)
        : a(a_), b(b_), c(c_), d(d_), tx(tx_), ty(ty_) {}

    void identity() { *this = Matrix(); }
    void setTo(double a_, double b_, double c_, double d_, double tx_, double ty_) {
        a = a_;
        b = b_;
        c = c_;
        d = d_;
        tx = tx_;
        ty = ty_;
    }
    void copyFrom(const Matrix& m) { *this = m; }
    Matrix clone() const { return *this; }

    // The receiver then maps a point first through itself and then through m.
    void concat(const Matrix& m);
    // A singular matrix becomes a = b = c = d = 0 with the translation negated.
    void invert();
    void translate(double dx, double dy) {
        tx += dx;
        ty += dy;
    }
    void scale(double sx, double sy);
    // Rotation by angle radians, applied after the current transform.
    void rotate(double angle);
    void createBox(double scaleX, double scaleY, double rotation = 0, double tx_ = 0, double ty_ = 0);

    Point transformPoint(const Point& p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Point deltaTransformPoint(const Point& p) const { return {a * p.x + c * p.y, b * p.x + d * p.y}; }

    bool operator==(const Matrix& m) const {
        return a == m.a && b == m.b && c == m.c && d == m.d && tx == m.tx && ty == m.ty;
    }
    // "(a=1, b=0, c=0, d=1, tx=0, ty=0)"
    std::string toString() const;
};

}  // namespace platform
