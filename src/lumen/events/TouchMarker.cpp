#include "lumen/events/TouchMarker.h"

namespace lumen {

TouchMarker::TouchMarker() {
    // Real marker first, then the mock one.
    for (int i = 0; i < 2; ++i) {
        auto marker = platform::makeRef<Sprite>();
        marker->setTouchable(false);
        addChild(marker);
    }
}

TouchMarker::~TouchMarker() = default;

DisplayObject& TouchMarker::realMarker() const { return *getChildAt(0); }
DisplayObject& TouchMarker::mockMarker() const { return *getChildAt(1); }

double TouchMarker::realX() const { return realMarker().x(); }
double TouchMarker::realY() const { return realMarker().y(); }
double TouchMarker::mockX() const { return mockMarker().x(); }
double TouchMarker::mockY() const { return mockMarker().y(); }

void TouchMarker::moveMarker(double x, double y, bool withCenter) {
    if (withCenter) {
        mCenter.x += x - realMarker().x();
        mCenter.y += y - realMarker().y();
    }
    realMarker().setX(x);
    realMarker().setY(y);
    mockMarker().setX(2 * mCenter.x - x);
    mockMarker().setY(2 * mCenter.y - y);
}

void TouchMarker::moveCenter(double x, double y) {
    mCenter.setTo(x, y);
    moveMarker(realX(), realY());
}

}  // namespace lumen
