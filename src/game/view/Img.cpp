#include "game/view/Img.h"

namespace game {

void Img::set(std::string_view key, platform::Ref<lumen::DisplayObject> element) {
    mEntries.put(key, Entry(std::move(element)));
}

void Img::setDigits(std::string_view key, Digits digits) { mEntries.put(key, Entry(std::move(digits))); }

void Img::erase(std::string_view key) { mEntries.drop(key); }

bool Img::has(std::string_view key) const { return element(key) || digits(key); }

lumen::DisplayObject* Img::element(std::string_view key) const {
    const Entry* e = mEntries.lookup(key);
    const auto* r = e ? std::get_if<platform::Ref<lumen::DisplayObject>>(e) : nullptr;
    return r ? r->get() : nullptr;
}

Img::Digits* Img::digits(std::string_view key) {
    Entry* e = mEntries.lookup(key);
    return e ? std::get_if<Digits>(e) : nullptr;
}

const Img::Digits* Img::digits(std::string_view key) const {
    const Entry* e = mEntries.lookup(key);
    return e ? std::get_if<Digits>(e) : nullptr;
}

Img::Digits& Img::digitsAt(std::string_view key) {
    if (Digits* d = digits(key)) return *d;
    throw platform::TypeError(missing(key, "counter"));
}

std::string Img::missing(std::string_view key, const char* what) {
    return std::string("no ") + what + " \"" + std::string(key) + "\"";
}

}  // namespace game
