#pragma once
#include <string>

#include "platform/geom/Point.h"

namespace platform {

// An axis-aligned rectangle, a plain value. right and bottom are exclusive for contains().
struct Rectangle {
    double x = 0, y = 0, width = 0, height = 0;

    Rectangle() = default;
    Rectangle(double x_, double y_, double w_, double h_) : x(x_), y(y_), width(w_), height(h_) {}

    double left() const { return x; }
    double top() const { return y; }
    double right() const { return x + width; }
    double bottom() const { return y + height; }
    // Moving an edge keeps the opposite edge in place.
    void setLeft(double v) {
        width += x - v;
        x = v;
    }
    void setTop(double v) {
        height += y - v;
        y = v;
    }
    void setRight(double v) { width = v - x; }
    void setBottom(double v) { height = v - y; }
    Point topLeft() const { return {x, y}; }
    Point bottomRight() const { return {right(), bottom()}; }
    Point size() const { return {width, height}; }

    void setTo(double x_, double y_, double w_, double h_) {
        x = x_;
        y = y_;
        width = w_;
        height = h_;
    }
    void setEmpty() { x = y = width = height = 0; }
    void copyFrom(const Rectangle& r) { *this = r; }
    Rectangle clone() const { return *this; }
    // True when width or height is not positive.
    bool isEmpty() const { return !(width > 0) || !(height > 0); }

    bool contains(double px, double py) const { return px >= x && py >= y && px < right() && py < bottom(); }
    bool containsPoint(const Point& p) const { return contains(p.x, p.y); }
    bool containsRect(const Rectangle& r) const;
    bool intersects(const Rectangle& r) const;
    // The overlap, or an empty rectangle (0, 0, 0, 0) when there is none.
    Rectangle intersection(const Rectangle& r) const;
    // The smallest rectangle holding both; an empty one contributes nothing.
    Rectangle unionWith(const Rectangle& r) const;
    void inflate(double dx, double dy) {
        x -= dx;
        width += 2 * dx;
        y -= dy;
        height += 2 * dy;
    }
    void offset(double dx, double dy) {
        x += dx;
        y += dy;
    }
    bool equals(const Rectangle& r) const { return x == r.x && y == r.y && width == r.width && height == r.height; }
    bool operator==(const Rectangle& r) const { return equals(r); }
    // "(x=0, y=0, w=10, h=20)"
    std::string toString() const;
};

}  // namespace platform
