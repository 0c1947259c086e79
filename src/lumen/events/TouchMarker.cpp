/*
 * Draws one circle texture and shows it in two images that mirror each other around a movable
 * centre. The real marker's position is the input, and the mock marker's is always computed from
 * it and the centre. Both moves end in moveMarker, the one place where the markers are positioned.
 */
#include "lumen/events/TouchMarker.h"

#include "lumen/display/Image.h"
#include "lumen/textures/Texture.h"
#include "lumen/textures/TextureHost.h"
#include "platform/image/BitmapData.h"
#include "platform/native/NativeShape.h"
#include "platform/core/Numbers.h"

namespace lumen {

TouchMarker::TouchMarker() : mTexture(createTexture()) {
    // Real marker first, then the mock one.
    for (int i = 0; i < 2; ++i) {
        // The order of adding matters: realMarker and mockMarker find their images by child index
        // 0 and 1.
        auto marker = platform::makeRef<Image>(mTexture);
        marker->setPivotX(mTexture->width() / 2);
        marker->setPivotY(mTexture->height() / 2);
        marker->setTouchable(false);
        addChild(marker);
    }
}

TouchMarker::~TouchMarker() = default;

void TouchMarker::dispose() {
    mTexture->dispose();
    Sprite::dispose();
}

platform::Ref<Texture> TouchMarker::createTexture() {
    const double scale = TextureHost::currentContentScaleFactor();
    const double radius = 12 * scale;
    const double thickness = 1.5 * scale;
    // At scale 2 the bitmap is 64 pixels wide, with a disc of radius 24 and a rim circle of radius
    // 27, which stays inside the half width of 32.
    const int32_t size = platform::toInt32(32 * scale);

    platform::NativeShape shape;
    platform::NativeGraphics& graphics = shape.graphics();
    graphics.lineStyle(thickness, 0x000000, 0.3);
    graphics.drawCircle(size * 0.5, size * 0.5, radius + thickness);
    graphics.beginFill(0xFFFFFF, 0.4);
    graphics.lineStyle(thickness, 0xFFFFFF, 1);
    graphics.drawCircle(size * 0.5, size * 0.5, radius);
    graphics.endFill();

    auto bitmap = platform::makeRef<platform::BitmapData>(size, size, true, 0x00000000);
    shape.draw(*bitmap, platform::Matrix());
    return Texture::fromBitmapData(bitmap, false, false, scale, "bgra");
}

DisplayObject& TouchMarker::realMarker() const { return *getChildAt(0); }
DisplayObject& TouchMarker::mockMarker() const { return *getChildAt(1); }

double TouchMarker::realX() const { return realMarker().x(); }
double TouchMarker::realY() const { return realMarker().y(); }
double TouchMarker::mockX() const { return mockMarker().x(); }
double TouchMarker::mockY() const { return mockMarker().y(); }

void TouchMarker::moveMarker(double x, double y, bool withCenter) {
    if (withCenter) {
        // The step is taken from the marker's old position, so this must come before setX and
        // setY. With the centre at 100 and the real marker at 80, the mock is at 120; moving to 90
        // puts the centre at 110 and the mock at 130, while without withCenter the mock goes to
        // 110.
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
    // The real marker stays where it is; the call only mirrors the mock one around the new centre.
    moveMarker(realX(), realY());
}

}  // namespace lumen
