/*
 * Moves screen elements with tweens, runs waits counted in frames and keeps track of an owner's
 * listeners. The slide and dim functions hand their motion to tweenTo, which puts a tween on the
 * current juggler and takes it off on completion, before the caller's function runs. A frame wait
 * is an ENTER_FRAME listener that removes itself. Connections records what it attaches with weak
 * references, so its destructor can detach what is left.
 */
#include "game/view/MotionAndListeners.h"

#include <algorithm>
#include <memory>

#include "lumen/animation/Juggler.h"
#include "lumen/core/Lumen.h"
#include "lumen/events/Event.h"
#include "platform/core/Trace.h"
#include "platform/runtime/NativeGuard.h"

using platform::Callback;
using platform::Ref;

namespace game {

Ref<lumen::Tween> tweenTo(lumen::DisplayObject& target, double seconds, std::string_view transition,
                          std::initializer_list<std::pair<std::string_view, double>> to, std::function<void()> done) {
    lumen::Juggler* juggler = lumen::Lumen::currentJuggler();
    // Without a juggler the call ends here, and done is dropped, not called.
    if (!juggler) return nullptr;
    auto tween = platform::makeRef<lumen::Tween>(Ref<lumen::DisplayObject>(&target), seconds, transition);
    for (const auto& [property, value] : to) tween->animate(property, value);
    // The completion holds the tween only by pointer: the juggler holds it while it runs.
    lumen::Tween* self = tween.get();
    // The juggler is captured, not looked up again, so the tween leaves the one it was added to
    // even if another is current by then.
    tween->setOnComplete(Callback([self, juggler, done = std::move(done)] {
        juggler->remove(self);
        if (done) done();
    }));
    juggler->add(tween);
    return tween;
}

void slideIn(lumen::DisplayObject& panel, double scale, std::function<void()> done) {
    panel.setVisible(true);
    panel.setAlpha(0);
    // At scale 2 the panel starts at y -200 and comes down to 0.
    panel.setY(-100 * scale);
    lumen::DisplayObject* p = &panel;
    tweenTo(panel, 0.6, "easeInOutBack", {{"alpha", 1}, {"y", 0}}, [p, done = std::move(done)] {
        // The end values are set outright, so done finds them exact whatever the last tween step
        // left.
        p->setY(0);
        p->setAlpha(1);
        if (done) done();
    });
}

void slideOut(lumen::DisplayObject& panel, double scale, std::function<void()> done) {
    lumen::DisplayObject* p = &panel;
    // No start state is set here, so the motion sets out from wherever the panel stands.
    tweenTo(panel, 0.5, "easeOutBack", {{"alpha", 0}, {"y", -100 * scale}}, [p, done = std::move(done)] {
        p->setVisible(false);
        if (done) done();
    });
}

void dimIn(lumen::DisplayObject& dimmer) {
    dimmer.setVisible(true);
    dimmer.setAlpha(0);
    lumen::DisplayObject* d = &dimmer;
    tweenTo(dimmer, 0.3, "linear", {{"alpha", 0.95}}, [d] { d->setAlpha(0.95); });
}

void dimOut(lumen::DisplayObject& dimmer) {
    lumen::DisplayObject* d = &dimmer;
    tweenTo(dimmer, 0.6, "linear", {{"alpha", 0}}, [d] { d->setVisible(false); });
}

void onFrames(lumen::DisplayObject& on, std::function<bool(int32_t)> step) {
    lumen::DisplayObject* layer = &on;
    // The lambda cannot change its by-value captures, so the count sits behind a shared pointer;
    // copies of the callback share it.
    auto count = std::make_shared<int32_t>(0);
    on.addEventListener(lumen::Event::ENTER_FRAME,
                        Callback::withSelf([layer, count, step = std::move(step)](const Callback& self) {
                            // Starting at true makes a throw count as finished, so the listener
                            // comes off below.
                            bool done = true;
                            try {
                                done = step(++*count);
                            } catch (...) {
                                // Left on, a step that throws would throw again on every frame, and
                                // each throw would end the frame's broadcast there: the handlers after
                                // it, the tweens and the picture of every frame would stop with it.
                                platform::trace("A frame wait stopped on its frame " + std::to_string(*count) +
                                                " and was taken off: " +
                                                platform::describe(std::current_exception()));
                            }
                            // Removal needs the very callback that was added, which withSelf
                            // passes in as self.
                            if (done) layer->removeEventListener(lumen::Event::ENTER_FRAME, self);
                        }));
}

bool strictlyInside(lumen::DisplayObject& e, platform::Point p) {
    // Points on an edge are outside: with x 10 and width 20, 10 and 30 fail while 10.5 passes.
    return e.x() < p.x && p.x < e.x() + e.width() && e.y() < p.y && p.y < e.y() + e.height();
}

Connections::~Connections() {
    for (Link& link : mLinks)
        if (lumen::EventDispatcher* target = link.target.get()) target->removeEventListener(link.type, link.listener);
}

void Connections::on(lumen::EventDispatcher& target, const std::string& type, const Callback& listener) {
    target.addEventListener(type, listener);
    // Dropping links to dead elements on each attach keeps the list from growing as elements come
    // and go.
    std::erase_if(mLinks, [](const Link& l) { return l.target.expired(); });
    if (!has(target, type, listener)) mLinks.push_back({&target, type, listener});
}

void Connections::off(lumen::EventDispatcher& target, const std::string& type, const Callback& listener) {
    target.removeEventListener(type, listener);
    // All three parts must match, so other listeners on the same target keep their links.
    std::erase_if(mLinks, [&](const Link& l) {
        return l.target.get() == &target && l.type == type && l.listener == listener;
    });
}

void Connections::on(const std::vector<Hook>& hooks) {
    // Each hook's target is dereferenced unchecked, so it must not be null.
    for (const Hook& h : hooks) on(*h.target, h.type, h.listener);
}

void Connections::off(const std::vector<Hook>& hooks) {
    for (const Hook& h : hooks) off(*h.target, h.type, h.listener);
}

bool Connections::has(const lumen::EventDispatcher& target, std::string_view type, const Callback& listener) const {
    return std::any_of(mLinks.begin(), mLinks.end(), [&](const Link& l) {
        return l.target.get() == &target && l.type == type && l.listener == listener;
    });
}

}  // namespace game
