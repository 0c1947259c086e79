/*
 * Keeps one map from key to a variant entry, which holds either a display object or a Counter.
 * element and the digits lookups answer null for a missing key, the other kind of entry or an
 * empty handle; counter and digitsAt turn that into a TypeError. Since both kinds share the map, a
 * key cannot be an element and a counter at once.
 */
#include "game/view/Img.h"

namespace game {

void Img::set(std::string_view key, platform::Ref<lumen::DisplayObject> element) {
    mEntries.put(key, Entry(std::move(element)));
}

void Img::setDigits(std::string_view key, Digits digits, DigitStyle style) {
    auto counter = platform::makeRef<Counter>();
    counter->digits = std::move(digits);
    counter->style = std::move(style);
    mEntries.put(key, Entry(std::move(counter)));
}

void Img::erase(std::string_view key) { mEntries.drop(key); }

bool Img::has(std::string_view key) const { return element(key) || digits(key); }

lumen::DisplayObject* Img::element(std::string_view key) const {
    const Entry* e = mEntries.lookup(key);
    const auto* r = e ? std::get_if<platform::Ref<lumen::DisplayObject>>(e) : nullptr;
    return r ? r->get() : nullptr;
}

Img::Digits* Img::digits(std::string_view key) {
    const Img& self = *this;
    return const_cast<Digits*>(self.digits(key));
}

const Img::Digits* Img::digits(std::string_view key) const {
    const Entry* e = mEntries.lookup(key);
    const auto* c = e ? std::get_if<platform::Ref<Counter>>(e) : nullptr;
    // The pointer reaches into the Counter, so it lasts only while something holds that Counter;
    // counter() returns a handle that does.
    return c && *c ? &(*c)->digits : nullptr;
}

platform::Ref<Img::Counter> Img::counter(std::string_view key) const {
    const Entry* e = mEntries.lookup(key);
    const auto* c = e ? std::get_if<platform::Ref<Counter>>(e) : nullptr;
    if (!c || !*c) throw platform::TypeError(missing(key, "counter"));
    return *c;
}

Img::Digits& Img::digitsAt(std::string_view key) {
    if (Digits* d = digits(key)) return *d;
    throw platform::TypeError(missing(key, "counter"));
}

std::string Img::missing(std::string_view key, const char* what) {
    return std::string("no ") + what + " \"" + std::string(key) + "\"";
}

}  // namespace game
