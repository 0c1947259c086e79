#pragma once
// A filter post-processes the drawing of one display object. The display tree only needs to hand
// rendering over to it and to release it; the machinery behind these two calls lives in the
// filter classes themselves.

#include "platform/Object.h"

namespace lumen {

class DisplayObject;
class RenderSupport;

class FragmentFilter : public platform::Object {
public:
    virtual void dispose() = 0;
    // Draws the object through the filter in place of the object's own render.
    virtual void render(DisplayObject* object, RenderSupport& support, double parentAlpha) = 0;

protected:
    FragmentFilter() = default;
};

}  // namespace lumen
