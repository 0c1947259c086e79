#pragma once
// SpArr: the layer sprites of the screens by name ("stage", "bgstage", "menustage",
// "totgamestage", …), and the sprites of the digit counters by counter name. World makes it with
// "stage" and "bgstage"; the screen builder adds every other layer and counter, and the screens
// add and drop sprites of their own.
//
//   spArr.at("menustage").setVisible(true);     // TypeError when there is no such layer
//   if (Sprite* s = spArr.get("fightstage")) …  // null when there is none

#include <string>
#include <string_view>

#include "game/view/NameMap.h"
#include "lumen/display/Sprite.h"
#include "platform/core/Object.h"

namespace game {

class SpArr : public platform::Object {
public:
    std::string qualifiedClassName() const override { return "SpArr"; }

    // Stores the sprite under key, replacing what was there (null leaves an empty entry).
    void set(std::string_view key, platform::Ref<lumen::Sprite> sprite);
    void erase(std::string_view key);
    // Whether key holds a sprite.
    bool has(std::string_view key) const;
    // The sprite stored under key, or null.
    lumen::Sprite* get(std::string_view key) const;
    // The sprite stored under key; TypeError naming the key when there is none, as the original's
    // access to a missing layer ended the handler.
    lumen::Sprite& at(std::string_view key) const;
    // at as a handle that keeps the sprite: for the screens that find their layers once.
    platform::Ref<lumen::Sprite> handle(std::string_view key) const { return platform::Ref<lumen::Sprite>(&at(key)); }
    size_t size() const noexcept { return mSprites.size(); }

private:
    NameMap<platform::Ref<lumen::Sprite>> mSprites;
};

}  // namespace game
