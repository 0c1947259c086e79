#pragma once
#include <string>

namespace platform {

// A 2D point or vector, a plain value.
struct Point {
    double x = 0;
    double y = 0;

    Point() = default;
    Point(double x_, double y_) : x(x_), y(y_) {}

    double length() const;
    void setTo(double x_, double y_) {
        x = x_;
        y = y_;
    }
    void copyFrom(const Point& p) { *this = p; }
    Point clone() const { return *this; }
    Point add(const Point& p) const { return {x + p.x, y + p.y}; }
    Point subtract(const Point& p) const { return {x - p.x, y - p.y}; }
    void offset(double dx, double dy) {
        x += dx;
        y += dy;
    }
    // Scales the vector to the given length; a zero vector stays zero.
    void normalize(double thickness);
    bool equals(const Point& p) const { return x == p.x && y == p.y; }
    bool operator==(const Point& p) const { return equals(p); }
    // "(x=1, y=2)"
    std::string toString() const;

    static double distance(const Point& a, const Point& b);
    // p2 + (p1 − p2) · f: f = 1 gives p1, f = 0 gives p2.
    static Point interpolate(const Point& p1, const Point& p2, double f);
    static Point polar(double len, double angle);
};

}  // namespace platform
