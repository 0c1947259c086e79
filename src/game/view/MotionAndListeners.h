#pragma once
// How the screens wait and move: tweens on the default juggler, frame-counted waits, and the
// listeners an owner attaches to the screens' elements.
//
//   tweenTo(layer, 0.5, "easeInOut", {{"y", 0}}, [=] { attachButtons(); });
//   slideIn(panel, sysinfo.scale, [=] { attachButtons(); });
//   onFrames(stage, [=](int32_t frame) { if (frame < 46) return false; openCurtain(); return true; });
//   connections.on(button, "triggered", Callback(this, &Panel::close));
//   connections.off(button, "triggered", Callback(this, &Panel::close));
//   connections.on({{&open, "triggered", Callback(this, &Panel::open)}, {&stage, "touch", …}});

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lumen/animation/Tween.h"
#include "lumen/display/DisplayObject.h"
#include "lumen/events/EventDispatcher.h"
#include "platform/core/Callback.h"
#include "platform/geom/Geom.h"
#include "platform/core/Object.h"

namespace game {

// Tweens the target on the default juggler over seconds with the transition to the end values of
// the named properties, in order. done runs when the tween ends, after it has left the juggler.
// Null (nothing moves) without a running framework.
platform::Ref<lumen::Tween> tweenTo(lumen::DisplayObject& target, double seconds, std::string_view transition,
                                    std::initializer_list<std::pair<std::string_view, double>> to,
                                    std::function<void()> done = {});

// The motions of the modal panels. A panel slides in from 100 units above while it fades in, over
// 0.6 seconds; done runs once it has settled at y 0 and alpha 1. It slides out upwards while it
// fades out, over 0.5 seconds, and is hidden; then done. The dimmer under the panels fades in to
// 0.95 over 0.3 seconds, and out over 0.6 seconds, then hides.
void slideIn(lumen::DisplayObject& panel, double scale, std::function<void()> done = {});
void slideOut(lumen::DisplayObject& panel, double scale, std::function<void()> done = {});
void dimIn(lumen::DisplayObject& dimmer);
void dimOut(lumen::DisplayObject& dimmer);

// Calls step once per "enterFrame" of on with the number of frames counted since the call (1 on
// the first); the wait ends, and leaves the layer, the first time step returns true. A step that
// throws ends the wait too: the error is logged once, and the frame's other handlers still run.
void onFrames(lumen::DisplayObject& on, std::function<bool(int32_t frame)> step);

// Whether the point lies strictly inside the element's own rectangle (its place and size in its
// parent): how the screens tell which element a touch ended on.
bool strictlyInside(lumen::DisplayObject& element, platform::Point p);

// The listeners an owner has attached to elements; whatever is still attached when the owner goes
// is detached then, so no element keeps calling an owner that is gone. Elements are held weakly.
class Connections {
public:
    Connections() = default;
    Connections(const Connections&) = delete;
    Connections& operator=(const Connections&) = delete;
    ~Connections();

    // A listener and where it goes: one of a panel's set of handlers.
    struct Hook {
        lumen::EventDispatcher* target;
        std::string type;
        platform::Callback listener;
    };

    // Attaches the listener (once, however often asked).
    void on(lumen::EventDispatcher& target, const std::string& type, const platform::Callback& listener);
    void off(lumen::EventDispatcher& target, const std::string& type, const platform::Callback& listener);
    // Attaches (detaches) each hook, in order.
    void on(const std::vector<Hook>& hooks);
    void off(const std::vector<Hook>& hooks);
    // Whether the listener is attached through this owner.
    bool has(const lumen::EventDispatcher& target, std::string_view type, const platform::Callback& listener) const;

private:
    struct Link {
        platform::WeakRef<lumen::EventDispatcher> target;
        std::string type;
        platform::Callback listener;
    };
    std::vector<Link> mLinks;
};

}  // namespace game
