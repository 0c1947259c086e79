#include "lumen/display/BlendMode.h"

#include <map>

#include "platform/Error.h"

namespace lumen {

namespace {
using Table = std::map<std::string, BlendMode::Factors, std::less<>>;

// Index 0 for straight alpha, 1 for premultiplied alpha.
std::array<Table, 2> builtInTables() {
    return {Table{
                {"none", {"one", "zero"}},
                {"normal", {"sourceAlpha", "oneMinusSourceAlpha"}},
                {"add", {"sourceAlpha", "destinationAlpha"}},
                {"multiply", {"destinationColor", "oneMinusSourceAlpha"}},
                {"screen", {"sourceAlpha", "one"}},
                {"erase", {"zero", "oneMinusSourceAlpha"}},
                {"mask", {"zero", "sourceAlpha"}},
                {"below", {"oneMinusDestinationAlpha", "destinationAlpha"}},
            },
            Table{
                {"none", {"one", "zero"}},
                {"normal", {"one", "oneMinusSourceAlpha"}},
                {"add", {"one", "one"}},
                {"multiply", {"destinationColor", "oneMinusSourceAlpha"}},
                {"screen", {"one", "oneMinusSourceColor"}},
                {"erase", {"zero", "oneMinusSourceAlpha"}},
                {"mask", {"zero", "sourceAlpha"}},
                {"below", {"oneMinusDestinationAlpha", "destinationAlpha"}},
            }};
}

std::array<Table, 2>& tables() {
    static std::array<Table, 2> sBlendFactors = builtInTables();
    return sBlendFactors;
}
}  // namespace

const BlendMode::Factors& BlendMode::getBlendFactors(std::string_view mode, bool premultipliedAlpha) {
    const Table& table = tables()[premultipliedAlpha ? 1 : 0];
    const auto it = table.find(mode);
    if (it == table.end()) throw platform::ArgumentError("Invalid blend mode");
    return it->second;
}

void BlendMode::registerMode(std::string_view name, std::string_view sourceFactor, std::string_view destFactor,
                             bool premultipliedAlpha) {
    const Factors factors{std::string(sourceFactor), std::string(destFactor)};
    tables()[premultipliedAlpha ? 1 : 0].insert_or_assign(std::string(name), factors);
    tables()[premultipliedAlpha ? 0 : 1].try_emplace(std::string(name), factors);
}

void BlendMode::resetForTests() { tables() = builtInTables(); }

}  // namespace lumen
