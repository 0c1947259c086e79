#pragma once
// Img: the elements of the screens by key. A key holds either one element — the Image or Button
// of a screen element, made by the screen builder (or later by a screen) — or a counter: the row
// of digit images of a digit counter, leftmost first, with the atlas and digit set of its layout row
// (its sprite is in SpArr under the same key).
//
// Storing under a key replaces what it held: the earlier element stays wherever it was shown but
// can no longer be reached by the key.
//
//   img.at<lumen::Button>("newgame").setEnabled(false);  // TypeError: missing, or not a Button
//   img.at("bg").setVisible(true);                      // any element
//   Ref<lumen::Button> close = img.handle<lumen::Button>("close");  // found once, kept
//   for (auto& digit : img.digitsAt("menugold")) …      // a counter's digits
//   Ref<Img::Counter> gold = img.counter("menugold");  // found once; kit.point(*gold, 120)

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "game/view/NameMap.h"
#include "lumen/display/DisplayObject.h"
#include "lumen/display/Image.h"
#include "platform/core/Error.h"
#include "platform/core/Object.h"

namespace lumen {
class TextureAtlas;
}

namespace game {

// How a counter's digits are drawn: frames "num" + digit + set from the atlas.
struct DigitStyle {
    lumen::TextureAtlas* atlas = nullptr;  // not owned: the loader's
    std::string set = "s";
};

class Img : public platform::Object {
public:
    using Digits = std::vector<platform::Ref<lumen::Image>>;
    using DigitStyle = game::DigitStyle;
    // A digit counter as its layout row made it: as many digits as the row asked for, in its style.
    struct Counter : platform::Object {
        std::string qualifiedClassName() const override { return "Img.Counter"; }
        Digits digits;
        DigitStyle style;
    };

    std::string qualifiedClassName() const override { return "Img"; }

    // An element (Image, Button or any display object; null leaves an empty entry).
    void set(std::string_view key, platform::Ref<lumen::DisplayObject> element);
    // A counter's digit images, drawn in style.
    void setDigits(std::string_view key, Digits digits, DigitStyle style = {});
    void erase(std::string_view key);
    // Whether key holds an element or a counter.
    bool has(std::string_view key) const;

    // The element under key as T, or null (nothing there, a counter, or not a T).
    template <class T = lumen::DisplayObject>
    T* get(std::string_view key) const {
        return dynamic_cast<T*>(element(key));
    }
    // The element under key as T; TypeError naming the key when get<T> would give null.
    template <class T = lumen::DisplayObject>
    T& at(std::string_view key) const {
        if (T* p = get<T>(key)) return *p;
        throw platform::TypeError(missing(key, "element"));
    }
    // at<T> as a handle that keeps the element: for the screens that find their elements once.
    template <class T = lumen::DisplayObject>
    platform::Ref<T> handle(std::string_view key) const {
        return platform::Ref<T>(&at<T>(key));
    }
    // The counter under key, or null.
    Digits* digits(std::string_view key);
    const Digits* digits(std::string_view key) const;
    // The counter under key; TypeError naming the key when there is none.
    Digits& digitsAt(std::string_view key);
    // The whole counter under key, as a handle that keeps it; TypeError naming the key when there is
    // none.
    platform::Ref<Counter> counter(std::string_view key) const;

    size_t size() const noexcept { return mEntries.size(); }

private:
    using Entry = std::variant<platform::Ref<lumen::DisplayObject>, platform::Ref<Counter>>;
    lumen::DisplayObject* element(std::string_view key) const;
    static std::string missing(std::string_view key, const char* what);

    NameMap<Entry> mEntries;
};

}  // namespace game
