/*
 * Resolves blend mode names to small ids, and ids to pairs of blend factors. Two function-local
 * statics hold the shared state: the name list, and two tables indexed by id that are filled from
 * the built-in lists on first use. A lookup by name finds the id and goes on through the lookup by
 * id; registration may create an id and then writes to both tables through put.
 */
#include "lumen/display/BlendMode.h"

#include <optional>
#include <vector>

#include "lumen/utils/NameIds.h"
#include "platform/core/Error.h"

namespace lumen {

namespace {

// Every name seen so far, by id; the first ones are the built-in modes, "auto" first.
NameIds<BlendMode::Id>& names() {
    // Order matters: ids follow this list, so "auto" is 0 and "normal" is 2, as AUTO_ID and
    // NORMAL_ID expect.
    static NameIds<BlendMode::Id> sNames({"auto", "none", "normal", "add", "multiply", "screen", "erase", "mask", "below"},
                                         "Invalid blend mode");
    return sNames;
}

// By id, index 0 for straight alpha, 1 for premultiplied alpha; empty where a name has no entry.
using Table = std::vector<std::optional<BlendMode::Factors>>;

void put(Table& table, BlendMode::Id id, BlendMode::Factors factors, bool replace) {
    // A table may lag behind the ids: storing id 12 in a table of 9 entries grows it to 13 and
    // leaves 9 to 11 empty.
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

const std::string& BlendMode::nameOf(Id id) { return names().name(id); }

// The reference points into the table, so it must not be held across registerMode or
// resetForTests.
const BlendMode::Factors& BlendMode::getBlendFactors(Id mode, bool premultipliedAlpha) {
    const Table& table = tables()[premultipliedAlpha ? 1 : 0];
    // "auto" has a slot but no factors, so the second test rejects it; an id that was never
    // registered may lie past the end.
    if (mode >= table.size() || !table[mode]) throw platform::ArgumentError("Invalid blend mode");
    return *table[mode];
}

const BlendMode::Factors& BlendMode::getBlendFactors(std::string_view mode, bool premultipliedAlpha) {
    // A name never seen has no entry: asking for it does not make it an id.
    const Id* id = names().find(mode);
    if (!id) throw platform::ArgumentError("Invalid blend mode");
    return getBlendFactors(*id, premultipliedAlpha);
}

void BlendMode::registerMode(std::string_view name, std::string_view sourceFactor, std::string_view destFactor,
                             bool premultipliedAlpha) {
    const Id id = idOf(name);
    const Factors factors{std::string(sourceFactor), std::string(destFactor)};
    // A new mode works for both alpha kinds after one call, while registering "add" again for
    // premultiplied alpha leaves its straight pair alone.
    put(tables()[premultipliedAlpha ? 1 : 0], id, factors, true);
    put(tables()[premultipliedAlpha ? 0 : 1], id, factors, false);
}

// Names keep their ids, so ids held elsewhere still name the same modes.
void BlendMode::resetForTests() { tables() = builtInTables(); }

}  // namespace lumen
