/*
 * Maps property names to lists of accessors, each paired with a type test, and picks the one that
 * fits a given object. addEntry fills one shared table and find searches it; an open object that
 * no entry fits gets a single common accessor, which looks up its key on every access. has relies
 * on find and recognises that common accessor by its address.
 */
#include "lumen/animation/NumericProperties.h"

#include <unordered_map>
#include <vector>

#include "platform/core/Value.h"

namespace lumen {

namespace {

struct Entry {
    bool (*isInstance)(const platform::Object&);
    // Held by pointer so that the accessor's address survives when the vector grows and moves its
    // entries.
    std::unique_ptr<NumericProperty> accessor;
};

// The transparent hash, together with std::equal_to<>, lets find take a string_view without
// building a std::string.
struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>()(s); }
};

// Entries per name in order of registration. Entries are never removed, so the accessors that
// tweens hold stay valid for the life of the program.
using Registry = std::unordered_map<std::string, std::vector<Entry>, NameHash, std::equal_to<>>;

Registry& registry() {
    static Registry r;
    return r;
}

// The casts are unchecked: find hands this accessor out only after a dynamic_cast has shown that
// the target is a ValueObject.
class OpenObjectProperty final : public NumericProperty {
public:
    double get(platform::Object& target, const std::string& name) const override {
        const platform::Value& v = static_cast<platform::ValueObject&>(target).get(name);
        return v.isNumeric() ? v.toNumber() : 0.0;
    }
    void set(platform::Object& target, const std::string& name, double value) const override {
        static_cast<platform::ValueObject&>(target).set(name, platform::Value(value));
    }
};

const OpenObjectProperty kOpenObjectProperty;

}  // namespace

void NumericProperties::addEntry(std::string_view name, bool (*isInstance)(const platform::Object&),
                                 std::unique_ptr<NumericProperty> accessor) {
    Registry& r = registry();
    auto it = r.find(name);
    if (it == r.end()) it = r.emplace(std::string(name), std::vector<Entry>()).first;
    it->second.push_back({isInstance, std::move(accessor)});
}

const NumericProperty* NumericProperties::find(const platform::Object& target, std::string_view name) {
    const Registry& r = registry();
    if (auto it = r.find(name); it != r.end()) {
        const std::vector<Entry>& entries = it->second;
        for (size_t i = entries.size(); i-- > 0;)
            if (entries[i].isInstance(target)) return entries[i].accessor.get();
    }
    // Tested after the registered entries, so a registration that fits an open object takes
    // precedence over its key.
    if (dynamic_cast<const platform::ValueObject*>(&target)) return &kOpenObjectProperty;
    return nullptr;
}

bool NumericProperties::has(const platform::Object& target, std::string_view name) {
    const NumericProperty* accessor = find(target, name);
    // Null or a registered accessor settles the answer; the common one resolves for any name, so
    // the object must be asked for the key.
    if (accessor != &kOpenObjectProperty) return accessor != nullptr;
    return static_cast<const platform::ValueObject&>(target).has(name);
}

}  // namespace lumen
