#include "lumen/display/BlendMode.h"

#include <deque>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/Error.h"

namespace lumen {

namespace {

// Every name seen so far, by id; the first ones are the built-in modes, "auto" first.
struct Names {
    std::deque<std::string> byId;
    std::unordered_map<std::string_view, BlendMode::Id> ids;

    Names() {
        for (const char* name : {"auto", "none", "normal", "add", "multiply", "screen", "erase", "mask", "below"})
            intern(name);
    }
    BlendMode::Id intern(std::string_view name) {
        if (const auto it = ids.find(name); it != ids.end()) return it->second;
        if (byId.size() > std::numeric_limits<BlendMode::Id>::max())
            throw platform::ArgumentError("Invalid blend mode");
        const auto id = static_cast<BlendMode::Id>(byId.size());
        byId.emplace_back(name);
        ids.emplace(byId.back(), id);
        return id;
    }
};

Names& names() {
    static Names sNames;
    return sNames;
}

// By id, index 0 for straight alpha, 1 for premultiplied alpha; empty where a name has no entry.
using Table = std::vector<std::optional<BlendMode::Factors>>;

void put(Table& table, BlendMode::Id id, BlendMode::Factors factors, bool replace) {
    if (table.size() <= id) table.resize(size_t(id) + 1);
    if (replace || !table[id]) table[id] = std::move(factors);
}

std::array<Table, 2> builtInTables() {
    static const std::pair<const char*, BlendMode::Factors> straight[] = {
        {"none", {"one", "zero"}},
        {"normal", {"sourceAlpha", "oneMinusSourceAlpha"}},
        {"add", {"sourceAlpha", "destinationAlpha"}},
        {"multiply", {"destinationColor", "oneMinusSourceAlpha"}},
        {"screen", {"sourceAlpha", "one"}},
        {"erase", {"zero", "oneMinusSourceAlpha"}},
        {"mask", {"zero", "sourceAlpha"}},
        {"below", {"oneMinusDestinationAlpha", "destinationAlpha"}},
    };
    static const std::pair<const char*, BlendMode::Factors> premultiplied[] = {
        {"none", {"one", "zero"}},
        {"normal", {"one", "oneMinusSourceAlpha"}},
        {"add", {"one", "one"}},
        {"multiply", {"destinationColor", "oneMinusSourceAlpha"}},
        {"screen", {"one", "oneMinusSourceColor"}},
        {"erase", {"zero", "oneMinusSourceAlpha"}},
        {"mask", {"zero", "sourceAlpha"}},
        {"below", {"oneMinusDestinationAlpha", "destinationAlpha"}},
    };
    std::array<Table, 2> tables;
    for (const auto& [name, factors] : straight) put(tables[0], BlendMode::idOf(name), factors, true);
    for (const auto& [name, factors] : premultiplied) put(tables[1], BlendMode::idOf(name), factors, true);
    return tables;
}

std::array<Table, 2>& tables() {
    static std::array<Table, 2> sBlendFactors = builtInTables();
    return sBlendFactors;
}
}  // namespace

BlendMode::Id BlendMode::idOf(std::string_view mode) { return names().intern(mode); }

const std::string& BlendMode::nameOf(Id id) { return names().byId.at(id); }

const BlendMode::Factors& BlendMode::getBlendFactors(Id mode, bool premultipliedAlpha) {
    const Table& table = tables()[premultipliedAlpha ? 1 : 0];
    if (mode >= table.size() || !table[mode]) throw platform::ArgumentError("Invalid blend mode");
    return *table[mode];
}

const BlendMode::Factors& BlendMode::getBlendFactors(std::string_view mode, bool premultipliedAlpha) {
    // A name never seen has no entry: asking for it does not make it an id.
    const auto it = names().ids.find(mode);
    if (it == names().ids.end()) throw platform::ArgumentError("Invalid blend mode");
    return getBlendFactors(it->second, premultipliedAlpha);
}

void BlendMode::registerMode(std::string_view name, std::string_view sourceFactor, std::string_view destFactor,
                             bool premultipliedAlpha) {
    const Id id = idOf(name);
    const Factors factors{std::string(sourceFactor), std::string(destFactor)};
    put(tables()[premultipliedAlpha ? 1 : 0], id, factors, true);
    put(tables()[premultipliedAlpha ? 0 : 1], id, factors, false);
}

void BlendMode::resetForTests() { tables() = builtInTables(); }

}  // namespace lumen
