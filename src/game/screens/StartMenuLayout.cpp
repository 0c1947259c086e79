// The start menu's layout table: the start screen, the dimmer "bg" and the four panels (level
// choice, hero choice, daily award, settings). Every layer here takes the title atlas, and so do
// the digits of every counter.

#include "game/screens/Build.h"
#include "game/screens/Layout.h"
#include "game/settings/Settings.h"
#include "game/view/Sysinfo.h"
#include "game/view/effect.h"
#include "platform/storage/SharedObject.h"

namespace game {

// Returns rows only; Build makes the objects when it runs them. The screen's sizes are not needed
// here, as places are fixed numbers or words, and the step rows get theirs from Build. The panels
// start hidden and the start screen visible, so the menu opens on the latter.
Layout startMenuLayout(const Sysinfo& /*sysinfo*/, const platform::SharedObject& store) {
    using R = LayoutRow;
    constexpr int32_t TITLE = Sysinfo::TITLE_ATLAS;
    Layout rows;

    rows.push_back(R::layer("startstage", "menustage"));
    rows.push_back(R::image("bgffff", "image08", "startstage", "center", "center"));
    rows.push_back(R::image("logo", "image06", "startstage", "center", "center-150"));
    rows.push_back(R::button("gamecenter", "button03", "startstage", 10, "bottom10"));
    rows.push_back(R::button("moregame", "button02", "startstage", "right10", "bottom10"));
    rows.push_back(R::button("everyaward", "image39", "startstage", "center", "center220"));
    rows.push_back(R::button("newgame", "button05", "startstage", 145, "center80"));
    rows.push_back(R::button("continuegame", "button04", "startstage", "right145", "center80"));
    rows.push_back(R::button("menusetting", "button01", "startstage", "right10", 10));

    // Above the start screen, below every panel.
    rows.push_back(R::image("bg", "image08", "menustage", "center", "center", false));

    rows.push_back(R::layer("levelstage", "menustage", false));
    rows.push_back(R::image("levelstagelogo", "image06", "levelstage", "center", "center-260"));
    // Column by column; the numbers 1 to 15 until the panel shows its page.
    for (int32_t i = 0; i < effect::LEVEL_COLUMNS; ++i) {
        for (int32_t j = 0; j < effect::LEVEL_ROWS; ++j) {
            // Numbered row by row while the loop runs by column, so k grows by LEVEL_COLUMNS with
            // each row down. The same number ends the keys of the button image and its counter.
            const int32_t k = i + effect::LEVEL_COLUMNS * j;
            const std::string n = std::to_string(k);
            // For i = 2 and j = 1 this gives x = 260 and center78.
            rows.push_back(R::image("level" + n, "level", "levelstage", 120 * i + 20, Pos::word("center", 128 * j - 50)));
            // Set 47 units right of and 32 below the level image's place, and made after it so
            // that the digits lie on top. For i = 2 they stand at 307 and 320.
            rows.push_back(R::counter("levelnum" + n, 2, "w", "levelstage", 120 * i + 67, Pos::word("center", 128 * j - 18),
                                      TITLE));
            // Has to follow the counter's row, since it writes into digits which that row makes. k
            // and n are captured by value because the step runs after this loop has ended.
            rows.push_back(R::step([k, n](Build& b) {
                // A counter that could not be made (its digits missing from the atlas) is skipped.
                const Img::Digits* digits = b.img().digits("levelnum" + n);
                // The kit is reached only when there are digits to fill. The number written is k +
                // 1, so level0 shows 1.
                if (digits && !digits->empty())
                    platform::deref(b.sysinfo().kit, "the view kit")
                        .point(k + 1, b.img(), b.sysinfo(), 2, "levelnum" + n, TITLE, "w");
            }));
        }
    }
    rows.push_back(R::button("levelback", "button06", "levelstage", "center", "center350"));
    rows.push_back(R::button("levelleft", "button76", "levelstage", 100, "center350"));
    rows.push_back(R::button("levelright", "button75", "levelstage", "right100", "center350"));

    rows.push_back(R::layer("chooseherostage", "menustage", false));
    rows.push_back(R::image("goldbg", "image12", "chooseherostage", 10, 10));
    rows.push_back(R::counter("menugold", 5, "s", "chooseherostage", 58, 20, TITLE));
    rows.push_back(R::image("chooseherostagelogo", "image05", "chooseherostage", "center", "center-250"));
    rows.push_back(R::image("info2", "image20", "chooseherostage", "center", "center-100"));
    rows.push_back(R::image("info3", "image21", "chooseherostage", "center", "center120"));
    // One loop serves two lists: the party places, which stop at PARTY_PLACES, and the full list
    // of hero types.
    for (int32_t k = 0; k < HERO_TYPES; ++k) {
        const std::string n = std::to_string(k);
        if (k < PARTY_PLACES) {
            rows.push_back(R::image("choose" + n, "image14", "chooseherostage", 121 * k + 20, "center"));
            // The hero is set 12.5 units right of its frame: for k = 1 the frame is at 141 and the
            // hero at 153.5.
            rows.push_back(R::image("choosehero" + n, "map12", "chooseherostage", 121 * k + 32.5, "center"));
        }
        // The step of 101.8 is fractional, so k = 2 stands at 223.6. The frame and the hero after
        // it share one place, and their order keeps the hero in front.
        rows.push_back(R::image("use" + n, "image31", "chooseherostage", 101.8 * k + 20, "center220"));
        rows.push_back(R::image("usehero" + n, "map12", "chooseherostage", 101.8 * k + 20, "center220"));
    }
    rows.push_back(R::image("info", "image22", "chooseherostage", "center", "bottom"));
    rows.push_back(R::image("heroinfo", "image24", "chooseherostage", 0, "bottom2"));
    rows.push_back(R::button("start", "image23", "chooseherostage", "right140", "bottom10"));
    rows.push_back(R::button("chooseheroback", "button06", "chooseherostage", "right10", "bottom10"));

    rows.push_back(R::layer("everyawardstage", "menustage", false));
    rows.push_back(R::image("everyawardgoldbg", "image12", "everyawardstage", 10, 10));
    rows.push_back(R::image("everyawardlogo", "image07", "everyawardstage", "center", "center-250"));
    rows.push_back(R::image("everyawardlogo2", "image38", "everyawardstage", "center", "center-50"));
    rows.push_back(R::counter("everyawardgold", 5, "s", "everyawardstage", 58, 20, TITLE));
    rows.push_back(R::button("everyawardbox", "rnd0", "everyawardstage", "center", "center100"));
    // This amount and the yes button are hidden separately from their layer, so showing
    // everyawardstage leaves both out of sight until each is shown.
    rows.push_back(R::counter("getgold", 2, "w", "everyawardstage", 320, "center140", TITLE, false));
    rows.push_back(R::button("yes", "button20", "everyawardstage", "center", "center350", false));

    // The switches show the settings as they are when the screens are built.
    const platform::SharedObject& so = store;
    // Only the exact text "chn" counts; other stored text gives false and so the button12 face.
    const bool chn = so.data().get(settings::CHN).toString() == "chn";
    rows.push_back(R::layer("menusettingstage", "menustage", false));
    rows.push_back(R::image("menusetingtip", "image00", "menusettingstage", "center", "center-230"));
    rows.push_back(R::button("language", chn ? "button13" : "button12", "menusettingstage", "center", "center-100"));
    // Uses the same flags and frames as the play screen's settings panel, under different keys. A
    // switch changed in one panel therefore has a second face to keep in step.
    rows.push_back(R::button("menusetingsound", flagOf(so, settings::SOUNDOFF) ? "button09" : "button10",
                             "menusettingstage", "center", "center-10"));
    rows.push_back(R::button("menusetingeffect", flagOf(so, settings::OTHERSOUNDOFF) ? "button08" : "button07",
                             "menusettingstage", "center", "center80"));
    rows.push_back(R::button("menusetingclose", "button06", "menusettingstage", "center", "center190"));

    return rows;
}

}  // namespace game
