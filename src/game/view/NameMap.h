#pragma once
// Maps keyed by name that look names up without making a string: the game reads them by
// string_view every frame.

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace game {

struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>()(s); }
};

template <class V>
class NameMap : public std::unordered_map<std::string, V, NameHash, std::equal_to<>> {
public:
    // Stores the value under key, replacing what was there.
    template <class U>
    void put(std::string_view key, U&& value) {
        auto it = this->find(key);
        if (it != this->end())
            it->second = std::forward<U>(value);
        else
            this->emplace(std::string(key), std::forward<U>(value));
    }
    void drop(std::string_view key) {
        auto it = this->find(key);
        if (it != this->end()) this->erase(it);
    }
    // The value under key, or null.
    const V* lookup(std::string_view key) const {
        auto it = this->find(key);
        return it != this->end() ? &it->second : nullptr;
    }
    V* lookup(std::string_view key) {
        auto it = this->find(key);
        return it != this->end() ? &it->second : nullptr;
    }
};

}  // namespace game
