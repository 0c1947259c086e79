#pragma once
// The list rules shared by the data classes: appends refuse null and objects already held, and
// lookups by name scan from the last entry so that the entry added last wins.

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/Object.h"

namespace devodeVuder::detail {

template <class T>
void addUnique(std::vector<platform::Ref<T>>& list, const platform::Ref<T>& item) {
    if (!item || std::find(list.begin(), list.end(), item) != list.end()) throw platform::ArgumentError("");
    list.push_back(item);
}

// As addUnique, but an object already held is ignored.
template <class T>
void addIgnoringRepeats(std::vector<platform::Ref<T>>& list, const platform::Ref<T>& item) {
    if (!item) throw platform::ArgumentError("");
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

template <class T>
T* findLastByName(const std::vector<platform::Ref<T>>& list, std::string_view name) noexcept {
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if ((*it)->name == name) return it->get();
    return nullptr;
}

}  // namespace devodeVuder::detail
