#pragma once
// Names numbered in the order they are first seen: equal names get equal ids, and an id gives its
// name back without comparing text. For names the renderer meets for every object it draws
// (blend modes, texture smoothing), which it passes around as ids.

#include <deque>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/core/Error.h"

namespace lumen {

template <class Id>
class NameIds {
public:
    // The first names, with ids 0, 1, … in this order.
    NameIds(std::initializer_list<std::string_view> first, std::string tooMany) : mTooMany(std::move(tooMany)) {
        for (const std::string_view name : first) intern(name);
    }

    // The name's id, made now when the name is new; ArgumentError (tooMany) when the ids run out.
    Id intern(std::string_view name) {
        if (const auto it = mIds.find(name); it != mIds.end()) return it->second;
        if (mById.size() > std::numeric_limits<Id>::max()) throw platform::ArgumentError(mTooMany);
        const auto id = static_cast<Id>(mById.size());
        mById.emplace_back(name);
        mIds.emplace(mById.back(), id);
        return id;
    }
    // The id of a name seen before, or nothing.
    const Id* find(std::string_view name) const {
        const auto it = mIds.find(name);
        return it == mIds.end() ? nullptr : &it->second;
    }
    const std::string& name(Id id) const { return mById.at(id); }

private:
    std::deque<std::string> mById;  // stable: the map's keys view these strings
    std::unordered_map<std::string_view, Id> mIds;
    std::string mTooMany;
};

}  // namespace lumen
