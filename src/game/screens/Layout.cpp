/*
 * Fills single rows of a layout table: a factory sets the fields its kind needs, moving its
 * by-value arguments in, and leaves the others at their defaults, so nothing is drawn until the
 * table is run.
 */
#include "game/screens/Layout.h"

namespace game {

LayoutRow LayoutRow::layer(std::string key, std::string parent, bool visible, double y) {
    LayoutRow r;
    r.kind = Kind::Layer;
    r.key = std::move(key);
    r.parent = std::move(parent);
    r.visible = visible;
    r.layerY = y;
    return r;
}

LayoutRow LayoutRow::image(std::string key, std::string texture, std::string layer, Pos x, Pos y, bool visible) {
    LayoutRow r;
    r.kind = Kind::Image;
    r.key = std::move(key);
    r.texture = std::move(texture);
    r.parent = std::move(layer);
    r.x = std::move(x);
    r.y = std::move(y);
    r.visible = visible;
    return r;
}

LayoutRow LayoutRow::button(std::string key, std::string texture, std::string layer, Pos x, Pos y, bool visible) {
    // Shares the field setup with image and changes just the kind, so a field added there reaches
    // buttons too.
    LayoutRow r = image(std::move(key), std::move(texture), std::move(layer), std::move(x), std::move(y), visible);
    r.kind = Kind::Button;
    return r;
}

LayoutRow LayoutRow::counter(std::string name, int32_t digits, std::string set, std::string layer, double x, Pos y,
                             int32_t atlasSlot, bool visible) {
    LayoutRow r;
    r.kind = Kind::Counter;
    r.key = std::move(name);
    // Has to come before set is moved on the next line: a moved-from "w" could compare unequal and
    // give 16 instead of 13.
    r.pitch = pitchOf(set);
    r.texture = std::move(set);
    r.parent = std::move(layer);
    r.x = x;
    r.y = std::move(y);
    r.digits = digits;
    r.atlasSlot = atlasSlot;
    r.visible = visible;
    return r;
}

LayoutRow LayoutRow::step(std::function<void(Build&)> f) {
    LayoutRow r;
    r.kind = Kind::Step;
    r.run = std::move(f);
    return r;
}

}  // namespace game
