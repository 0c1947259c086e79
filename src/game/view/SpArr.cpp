/*
 * Keeps layer sprites by name in a NameMap. Both has and at go through get, which returns null for
 * an unknown key and for an empty entry, so the two cases look alike to callers.
 */
#include "game/view/SpArr.h"

#include "platform/core/Error.h"

namespace game {

void SpArr::set(std::string_view key, platform::Ref<lumen::Sprite> sprite) { mSprites.put(key, std::move(sprite)); }

void SpArr::erase(std::string_view key) { mSprites.drop(key); }

bool SpArr::has(std::string_view key) const { return get(key) != nullptr; }

lumen::Sprite* SpArr::get(std::string_view key) const {
    const auto* s = mSprites.lookup(key);
    return s ? s->get() : nullptr;
}

lumen::Sprite& SpArr::at(std::string_view key) const {
    if (lumen::Sprite* s = get(key)) return *s;
    throw platform::TypeError("no layer \"" + std::string(key) + "\"");
}

}  // namespace game
