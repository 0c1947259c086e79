/*
 * Starts tweens, counts frames and tracks listeners for the screens. tweenTo and onFrames are free
 * functions whose state lives in the closures they register, so the caller need not keep an object
 * alive for them. Connections keeps a list of links instead; off and has match a link by target,
 * type and listener together, and the destructor detaches what the list still holds.
 */
#include "game/view/Handlers.h"

#include <algorithm>
#include <memory>

#include "lumen/animation/Juggler.h"
#include "lumen/core/Lumen.h"
#include "lumen/events/Event.h"

using platform::Callback;
using platform::Ref;

namespace game {

Ref<lumen::Tween> tweenTo(lumen::DisplayObject& target, double seconds, std::string_view transition,
                          std::initializer_list<std::pair<std::string_view, double>> to, std::function<void()> done) {
    lumen::Juggler* juggler = lumen::Lumen::currentJuggler();
    // done is not called in this case, so steps chained on it do not happen either.
    if (!juggler) return nullptr;
    auto tween = platform::makeRef<lumen::Tween>(Ref<lumen::DisplayObject>(&target), seconds, transition);
    for (const auto& [property, value] : to) tween->animate(property, value);
    // The completion holds the tween only by pointer: the juggler holds it while it runs.
    lumen::Tween* self = tween.get();
    tween->setOnComplete(Callback([self, juggler, done = std::move(done)] {
        juggler->remove(self);
        if (done) done();
    }));
    juggler->add(tween);
    return tween;
}

void onFrames(lumen::DisplayObject& on, std::function<bool(int32_t)> step) {
    lumen::DisplayObject* layer = &on;
    auto count = std::make_shared<int32_t>(0);
    on.addEventListener(lumen::Event::ENTER_FRAME,
                        Callback::withSelf([layer, count, step = std::move(step)](const Callback& self) {
                            // Counting before the call gives step 1 on the first frame; with a
                            // test of frame < 46 the wait ends on the 46th.
                            if (step(++*count)) layer->removeEventListener(lumen::Event::ENTER_FRAME, self);
                        }));
}

Connections::~Connections() {
    // A link whose element is already gone yields null here and is passed over.
    for (Link& link : mLinks)
        if (lumen::EventDispatcher* target = link.target.get()) target->removeEventListener(link.type, link.listener);
}

void Connections::on(lumen::EventDispatcher& target, const std::string& type, const Callback& listener) {
    target.addEventListener(type, listener);
    // Links to elements that are gone are swept out on every attach, so the list does not keep
    // growing as elements come and go.
    std::erase_if(mLinks, [](const Link& l) { return l.target.expired(); });
    if (!has(target, type, listener)) mLinks.push_back({&target, type, listener});
}

void Connections::off(lumen::EventDispatcher& target, const std::string& type, const Callback& listener) {
    target.removeEventListener(type, listener);
    std::erase_if(mLinks, [&](const Link& l) {
        return l.target.get() == &target && l.type == type && l.listener == listener;
    });
}

bool Connections::has(const lumen::EventDispatcher& target, std::string_view type, const Callback& listener) const {
    return std::any_of(mLinks.begin(), mLinks.end(), [&](const Link& l) {
        return l.target.get() == &target && l.type == type && l.listener == listener;
    });
}

}  // namespace game
