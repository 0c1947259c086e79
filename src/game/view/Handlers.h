#pragma once
// How the screens wait and move: tweens on the default juggler, frame-counted waits, and the
// listeners an owner attaches to the screens' elements.
//
//   tweenTo(layer, 0.5, "easeInOut", {{"y", 0}}, [=] { attachButtons(); });
//   onFrames(stage, [=](int32_t frame) { if (frame < 46) return false; openCurtain(); return true; });
//   connections.on(button, "triggered", Callback(this, &Panel::close));
//   connections.off(button, "triggered", Callback(this, &Panel::close));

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
#include "platform/Callback.h"
#include "platform/Object.h"

namespace game {

// Tweens the target on the default juggler over seconds with the transition to the end values of
// the named properties, in order. done runs when the tween ends, after it has left the juggler.
// Null (nothing moves) without a running framework.
platform::Ref<lumen::Tween> tweenTo(lumen::DisplayObject& target, double seconds, std::string_view transition,
                                    std::initializer_list<std::pair<std::string_view, double>> to,
                                    std::function<void()> done = {});

// Calls step once per "enterFrame" of on with the number of frames counted since the call (1 on
// the first); the wait ends, and leaves the layer, the first time step returns true.
void onFrames(lumen::DisplayObject& on, std::function<bool(int32_t frame)> step);

// The listeners an owner has attached to elements; whatever is still attached when the owner goes
// is detached then, so no element keeps calling an owner that is gone. Elements are held weakly.
class Connections {
public:
    Connections() = default;
    Connections(const Connections&) = delete;
    Connections& operator=(const Connections&) = delete;
    ~Connections();

    // Attaches the listener (once, however often asked).
    void on(lumen::EventDispatcher& target, const std::string& type, const platform::Callback& listener);
    void off(lumen::EventDispatcher& target, const std::string& type, const platform::Callback& listener);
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
