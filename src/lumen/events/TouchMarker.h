#pragma once
// The visible part of the touch processor's two-finger simulation: a marker at the real mouse
// position and a mock marker mirrored around a centre, which the processor reports as touch 1.
// Both show one drawn texture (a light disc with a dark rim, about 32 points across) centred on
// their position. Event package only; the markers never catch touches themselves.

#include "lumen/display/Sprite.h"
#include "platform/geom/Geom.h"

namespace lumen {

class Image;
class Texture;

class TouchMarker : public Sprite {
public:
    // Draws the texture at the content scale factor: needs the framework's context.
    TouchMarker();
    ~TouchMarker() override;

    // Disposes the texture too.
    void dispose() override;

    // Puts the real marker at (x, y) and the mock one at its mirror image around the centre.
    // withCenter moves the centre by the real marker's step first, so both fingers move alike.
    virtual void moveMarker(double x, double y, bool withCenter = false);
    // A new centre; the mock marker is placed again.
    virtual void moveCenter(double x, double y);

    double realX() const;
    double realY() const;
    double mockX() const;
    double mockY() const;

private:
    static platform::Ref<Texture> createTexture();
    DisplayObject& realMarker() const;
    DisplayObject& mockMarker() const;

    platform::Point mCenter;
    platform::Ref<Texture> mTexture;
};

}  // namespace lumen
