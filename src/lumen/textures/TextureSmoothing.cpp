/*
 * Turns smoothing names into small ids and back through one shared table, built on first use.
 */
#include "lumen/textures/TextureSmoothing.h"

#include "lumen/utils/NameIds.h"

namespace lumen {

namespace {
NameIds<TextureSmoothing::Id>& names() {
    // The order must match the Id constants in the header: "bilinear" stands at position 2, as
    // BILINEAR_ID.
    static NameIds<TextureSmoothing::Id> sNames({"", "none", "bilinear", "trilinear"}, "Invalid smoothing mode");
    return sNames;
}
}  // namespace

TextureSmoothing::Id TextureSmoothing::idOf(std::string_view smoothing) { return names().intern(smoothing); }

const std::string& TextureSmoothing::nameOf(Id id) { return names().name(id); }

}  // namespace lumen
