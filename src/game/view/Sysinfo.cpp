/*
 * Answers lookups on the shared table and derives the grid layout from the screen size. The slot
 * lookups log an unknown number and return null, so callers must be ready for null.
 */
#include "game/view/Sysinfo.h"

#include "platform/core/Trace.h"

namespace game {

bool Sysinfo::busy(std::string_view frame) const {
    const bool* b = mBusy.lookup(frame);
    return b && *b;
}

void Sysinfo::setBusy(std::string_view frame, bool value) { mBusy.put(frame, value); }

lumen::TextureAtlas* Sysinfo::atlas(int32_t slot) const {
    switch (slot) {
        case TITLE_ATLAS: return titleAtlas;
        case MAP_ATLAS: return mapAtlas;
        case BATTLE_ATLAS: return battleAtlas;
        default: platform::trace("[game] Warning: slot", slot, "holds no atlas"); return nullptr;
    }
}

devodeVuder::LumenFactory* Sysinfo::factory(int32_t slot) const {
    switch (slot) {
        case HUMAN_FACTORY: return humanFactory;
        case OVERLAY_FACTORY: return overlayFactory;
        default: platform::trace("[game] Warning: slot", slot, "holds no skeleton factory"); return nullptr;
    }
}

void Sysinfo::setScreen(double t, double fwidth, double fheight, double hw) {
    scale = t;
    width = fwidth;
    height = fheight;
    heightRatio = hw;
    rows = rowsFor(fwidth, fheight);
    // Needs the row count set just above. A 640 × 960 screen at scale 1 has ratio 1.5, so 7 rows,
    // and the top is 480 − 91 × 9 / 2 = 70.5; at 640 × 1136 it is 9 rows and 67.5.
    gridTop = gridTopFor(t, fheight, rows);
}

int32_t Sysinfo::rowsFor(double fwidth, double fheight) noexcept { return fheight / fwidth > 1.6 ? NINE_ROWS : ROWS; }

double Sysinfo::gridTopFor(double t, double fheight, int32_t rows) noexcept {
    return (fheight / t) * 0.5 - CELL * (rows + 2) * 0.5;
}

}  // namespace game
