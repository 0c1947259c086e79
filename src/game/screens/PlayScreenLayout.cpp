// The play screen's layout table: the battle grid, the two head-up displays, the play-screen
// buttons, the hero and bag panels (parked below the screen), and the modal panels of "topstage".
// Rows are in build order, which is drawing order.

#include <string>

#include "game/screens/Build.h"
#include "game/screens/Layout.h"
#include "game/settings/Settings.h"
#include "game/view/Sysinfo.h"
#include "lumen/display/DisplayObject.h"

namespace game {

namespace {

// Joins prefix and number without a separator, so key("heroup", 1) + key("tip", 3) gives
// heroup1tip3.
std::string key(const std::string& prefix, int32_t n) { return prefix + std::to_string(n); }

}  // namespace

// Only describes the screen: rows are appended to out, and nothing is made until Build runs them.
// A layer's row has to stand before the rows that name it as parent, and within a layer a later
// row covers an earlier one, so moving a row can change the picture. The settings are read just
// for the two switch faces near the end. The step lambdas capture nothing and take their sizes
// from Build, so they do not depend on the locals here, which are gone when they run.
Layout playScreenLayout(const Sysinfo& sysinfo, const platform::SharedObject& settings) {
    using R = LayoutRow;
    // Images get their atlas through their layer, but a counter names its own: B for those under
    // uistage, T for those under topstage. Keep the slot in step when a counter moves between the
    // two.
    constexpr int32_t B = Sysinfo::BATTLE_ATLAS;
    constexpr int32_t T = Sysinfo::TITLE_ATLAS;
    // Goes into layer rows, which take pixels, whereas cell and G below go into Pos values. Do not
    // mix the two units.
    const double H = sysinfo.height;
    const double cell = sysinfo.cellSize;
    const double G = sysinfo.gridTop;
    const int32_t rows = sysinfo.rows;
    Layout out;

    // The battle grid, also the level map's tiles: top wall, floor and highlight tiles column by
    // column, bottom wall.
    out.push_back(R::layer("Smaplandstage", "Smapstage"));
    // The walls and the floor share the same x formula, so the columns line up: with a cell of
    // 100, column 2 stands at 201.5 in all of them.
    for (int32_t c = 0; c < COLUMNS; ++c)
        out.push_back(R::image(key("topwall", c), "map10a", "Smaplandstage", c * cell + 1.5, G));
    for (int32_t c = 0; c < COLUMNS; ++c) {
        for (int32_t r = 0; r < rows; ++r) {
            // Keys are numbered row by row although the loop runs column by column: k equals c in
            // the top row and grows by COLUMNS with each row down. Code that looks up a tile by
            // key needs this same formula.
            const int32_t k = c + COLUMNS * r;
            // The r + 1 leaves one cell for the top wall at G. With G at 50 and a cell of 100,
            // floor row 0 starts at 150.
            const double x = c * cell + 1.5, y = G + (r + 1) * cell;
            out.push_back(R::image(key("smapland", k), "map00", "Smaplandstage", x, y));
            // Same place as the floor tile and made right after it, so it lies on top once shown.
            // It starts hidden.
            out.push_back(R::image(key("chooseland", k), "move", "Smaplandstage", x, y, false));
        }
    }
    // One cell below the last floor row, which has r = rows - 1 and so stands at G + rows * cell.
    for (int32_t c = 0; c < COLUMNS; ++c)
        out.push_back(R::image(key("downwall", c), "map11a", "Smaplandstage", c * cell + 1.5, G + (rows + 1) * cell));

    out.push_back(R::layer("mobbmStage", "BlendModeStage"));
    out.push_back(R::layer("hitstage", "uistage"));
    out.push_back(R::layer("Smaplanduistage", "uistage"));

    // The battle head-up display. Its title's key is taken over by the level map's title below.
    out.push_back(R::image("titleup", "battle09", "Smaplanduistage", "center", 0));
    // A counter's x is that of its first digit, and the "s" set steps by 16: these two digits
    // stand at 35 and 51. Allow for that width when adding digits or moving a neighbour.
    out.push_back(R::counter("ap", 2, "s", "Smaplanduistage", 35, 30, B));
    out.push_back(R::counter("hp", 3, "s", "Smaplanduistage", 140, 7, B));
    out.push_back(R::counter("fullhp", 3, "s", "Smaplanduistage", 206, 7, B));
    out.push_back(R::counter("def", 2, "s", "Smaplanduistage", 305, 7, B));
    out.push_back(R::counter("atk", 3, "s", "Smaplanduistage", 382, 7, B));
    out.push_back(R::counter("atknum", 2, "s", "Smaplanduistage", 445, 7, B));
    out.push_back(R::image("atkx", "battle31", "Smaplanduistage", 431, 16));
    out.push_back(R::image("skillshow", "battle25", "Smaplanduistage", 486, 4));
    out.push_back(R::image("titletip", "battle11", "Smaplanduistage", 113, 30));

    // The level map's head-up display.
    out.push_back(R::layer("Bmaplanduistage", "uistage"));
    out.push_back(R::image("titleup", "battle40", "Bmaplanduistage", "center", 0));
    out.push_back(R::counter("floor", 2, "s", "Bmaplanduistage", 35, 30, B));
    // The 3 keeps this key apart from food and food2 in the panels below. Each copy is a separate
    // counter, so a changed amount has to be written to each one that should show it.
    out.push_back(R::counter("food3", 4, "s", "Bmaplanduistage", 265, 7, B));
    out.push_back(R::counter("gold3", 5, "s", "Bmaplanduistage", 380, 7, B));
    out.push_back(R::counter("step", 3, "s", "Bmaplanduistage", 200, 40, B));
    out.push_back(R::image("key", "battle39", "Bmaplanduistage", 465, -5));

    // The play-screen buttons.
    out.push_back(R::button("setting", "battle08", "uistage", "right5", 5));
    out.push_back(R::image("titledowm", "battle10", "uistage", "center", "bottom"));
    out.push_back(R::image("tip", "tips1", "uistage", 0, "bottom5"));
    // Shares its place with tip and is drawn over it; both are made visible.
    out.push_back(R::image("skilltip", "skill1", "uistage", 0, "bottom5"));
    out.push_back(R::button("skill", "skill5s", "uistage", 5, "bottom5"));
    out.push_back(R::button("bag", "battle06", "uistage", "right5", "bottom5"));
    out.push_back(R::button("atkinfo", "button27", "uistage", "right130", "bottom5"));

    // The hero information and upgrade panel, waiting just below the screen.
    out.push_back(R::layer("heroinfostage", "uistage", true, H));
    // The places in this panel are written as for a panel on screen; the layer's y of H alone
    // shifts them out of view. The background comes first so that everything else in the panel
    // lies over it.
    out.push_back(R::image("heroinfobg", "battle34", "heroinfostage", "center", "bottom"));
    out.push_back(R::counter("food2", 4, "s", "heroinfostage", 370, "bottom469", B));
    out.push_back(R::counter("gold2", 5, "s", "heroinfostage", 480, "bottom469", B));
    out.push_back(R::counter("heroatk", 3, "s", "heroinfostage", 99, "bottom277", B));
    out.push_back(R::counter("herodef", 3, "s", "heroinfostage", 385, "bottom277", B));
    out.push_back(R::counter("herohp", 3, "s", "heroinfostage", 99, "bottom236", B));
    out.push_back(R::counter("heroap", 3, "s", "heroinfostage", 385, "bottom236", B));
    out.push_back(R::counter("heroatkup", 4, "s", "heroinfostage", 72, "bottom82", B));
    out.push_back(R::counter("herodefup", 4, "s", "heroinfostage", 222, "bottom82", B));
    out.push_back(R::counter("herohpup", 4, "s", "heroinfostage", 372, "bottom82", B));
    out.push_back(R::counter("heroapup", 4, "s", "heroinfostage", 522, "bottom82", B));
    // Party places are 124 units apart: place 2 stands at 124 * 2 + 14 = 262.
    for (int32_t j = 0; j < PARTY_PLACES; ++j)
        out.push_back(R::image(key("herobg", j), "button32", "heroinfostage", 124 * j + 14, "bottom330"));
    out.push_back(R::image("herochoose", "battle16", "heroinfostage", 0, "bottom330"));
    // One upgrade button for each i, with frames button20 to button23 and x of 36, 187, 338 and
    // 489, plus its own row of upgrade marks.
    for (int32_t i = 0; i < 4; ++i) {
        const std::string up = key("heroup", i);
        out.push_back(R::button(up, key("button", i + 20), "heroinfostage", 151 * i + 36, "bottom125"));
        // The marks form a two by two block. Odd i go to the right column, at 172 + 287 = 459;
        // even i stay at 172.
        const double x0 = 172 + ((i == 1 || i == 3) ? 287 : 0);
        // Integer division picks the line: i of 0 and 1 give bottom276, i of 2 and 3 give
        // bottom236.
        const Pos y = Pos::word("bottom", 276 - 40 * (i / 2));
        // Marks are 8 units apart, so mark 3 of i = 1 is heroup1tip3 at 8 * 3 + 459 = 483. All of
        // them are made visible, whatever the hero's upgrades are.
        for (int32_t m = 0; m < MAX_UPGRADES; ++m)
            out.push_back(R::button(up + key("tip", m), "button24", "heroinfostage", 8 * m + x0, y));
    }
    out.push_back(R::button("heroinfoback", "battle19", "heroinfostage", "right5", "bottom445"));

    // The bag and shop panel, waiting just below the screen: shop rows 0 and 1 (no shop place 8;
    // place 9 is the advertisement reward) and bag rows 0 to 2, column by column.
    out.push_back(R::layer("bagpackstage", "uistage", true, H));
    out.push_back(R::image("bagbg", "battle20", "bagpackstage", "center", "bottom"));
    out.push_back(R::counter("food", 4, "s", "bagpackstage", 370, "bottom455", B));
    out.push_back(R::counter("gold", 5, "s", "bagpackstage", 483, "bottom455", B));
    for (int32_t i = 0; i < 5; ++i) {
        for (int32_t m = 0; m < 3; ++m) {
            // Five places to a row: i = 3, m = 1 gives 8, the place left out of the shop, and i =
            // 4, m = 1 gives 9. Shop and bag share the numbering, so thing8 exists while
            // shopthing8 does not.
            const int32_t k = i + 5 * m;
            const double x = 124 * i + 14;
            // The test on m also keeps the index into sysinfo.shop within 0 to 9. The shop is read
            // while the table is made, so its entries must be set by then; an entry of 4 gives the
            // frame potion4. The rows stand at bottom621.5 and bottom506.5.
            if (m < 2 && k != 8)
                out.push_back(R::image(key("shopthing", k), key("potion", sysinfo.shop[static_cast<size_t>(k)]),
                                       "bagpackstage", x, Pos::word("bottom", 621.5 - 115 * m)));
            // Bag rows stand at bottom314.5, bottom199.5 and bottom84.5. Each place starts with
            // the same frame, whatever the bag holds.
            out.push_back(R::image(key("thing", k), "potion2", "bagpackstage", x, Pos::word("bottom", 314.5 - 115 * m)));
        }
    }
    // Hidden at 0, 0, which is no bag or shop place, so it has to be given one before it is shown.
    out.push_back(R::image("thingchoose", "battle16", "bagpackstage", 0, 0, false));
    out.push_back(R::image("thingtip", "potion2s", "bagpackstage", 0, "bottom5"));
    out.push_back(R::button("bagsell", "battle17", "bagpackstage", "right130", "bottom5"));
    out.push_back(R::button("baguse", "battle18", "bagpackstage", "right5", "bottom5"));
    out.push_back(R::button("bagback", "battle19", "bagpackstage", "right5", "bottom425"));

    // The dimmer below every modal panel.
    out.push_back(R::image("settingbg", "image08", "topstage", "center", "center", false));

    // The advertisement reward panel.
    out.push_back(R::layer("adgoldstage", "topstage", false));
    out.push_back(R::image("adgoldbg", "image12", "adgoldstage", 10, 10));
    out.push_back(R::image("adgoldlogo", "battle24", "adgoldstage", "center", "center-250"));
    out.push_back(R::image("adgoldtip", "battle23", "adgoldstage", "center", "center-50"));
    out.push_back(R::counter("adgold", 5, "s", "adgoldstage", 58, 20, T));
    out.push_back(R::button("adbox", "rnd0", "adgoldstage", "center", "center100"));
    // Hidden on its own account, like the button below: showing adgoldstage reveals neither, so
    // each has to be shown separately. The "w" digits step by 13, here 320 and 333.
    out.push_back(R::counter("adgetgold", 2, "w", "adgoldstage", 320, "center140", T, false));
    out.push_back(R::button("adyes", "button20", "adgoldstage", "center", "center350", false));

    // The level ending panel.
    out.push_back(R::layer("endingstage", "topstage", false));
    out.push_back(R::image("endinggoldbg", "image12", "endingstage", 10, 10));
    out.push_back(R::image("endinggoldlogo", "image04", "endingstage", "center", "center-250"));
    out.push_back(R::image("endinggoldlogo2", "image33", "endingstage", "center", "center-50"));
    out.push_back(R::counter("endinggold", 5, "s", "endingstage", 58, 20, T));
    out.push_back(R::button("endinglevel", "level", "endingstage", "center", "center-150"));
    // Made after the endinglevel button so that the number lies on it; its digits stand at 307 and
    // 320.
    out.push_back(R::counter("endinglevelnum", 2, "w", "endingstage", 307, "center-119", T));
    out.push_back(R::button("endingbox0", "rnd0", "endingstage", 120, "center70"));
    out.push_back(R::button("endingbox1", "rnd0", "endingstage", "center", "center70"));
    out.push_back(R::button("endingbox2", "rnd0", "endingstage", "right120", "center70"));
    // One hidden counter for each box, matched by the number at the end of the key. They come
    // after all three boxes, so a shown amount lies over its box.
    out.push_back(R::counter("endinggetgold0", 2, "w", "endingstage", 178, "center110", T, false));
    out.push_back(R::counter("endinggetgold1", 2, "w", "endingstage", 320, "center110", T, false));
    out.push_back(R::counter("endinggetgold2", 2, "w", "endingstage", 461, "center110", T, false));
    out.push_back(R::button("endingyes", "button20", "endingstage", "center", "center350", false));

    // The random-event panel: its common part, then both pages (made before either is filled).
    out.push_back(R::layer("rndthingstage", "topstage", false));
    out.push_back(R::image("rndthinggoldbg", "image42", "rndthingstage", 10, 10));
    out.push_back(R::image("rndthinglogo", "image40", "rndthingstage", "center", "center-250"));
    out.push_back(R::image("rndthinglogo2", "map6", "rndthingstage", "center", "center-150"));
    out.push_back(R::counter("rndthinggold", 5, "s", "rndthingstage", 58, 20, T));
    out.push_back(R::counter("rndthingfood", 4, "s", "rndthingstage", 190, 20, T));
    // Each page is hidden inside a panel that is hidden too, so both the panel and one page have
    // to be made visible. The pages come after the common images and therefore lie over them.
    out.push_back(R::layer("rndthingstage0", "rndthingstage", false));
    out.push_back(R::layer("rndthingstage1", "rndthingstage", false));
    out.push_back(R::image("rndthingtip", "image55", "rndthingstage0", "center", "center-50"));
    out.push_back(R::button("getrndthing", "image44", "rndthingstage0", 190, "center100"));
    out.push_back(R::button("loserndthing", "image45", "rndthingstage0", "right190", "center100"));
    out.push_back(R::image("rndthingtip2", "rnds1", "rndthingstage1", "center", "center-50"));
    out.push_back(R::button("rndthingevent", "rnd1", "rndthingstage1", "center", "center100"));
    // Lies over the rndthingevent button made just before it, and starts hidden as the yes button
    // does.
    out.push_back(R::counter("rndgold", 2, "w", "rndthingstage1", 320, "center140", T, false));
    out.push_back(R::button("rndthingyes", "button20", "rndthingstage1", "center", "center350", false));

    // The battle curtain: two halves, the lower one the upper one mirrored, meeting in the middle
    // of the screen.
    out.push_back(R::layer("fightstage", "topstage", false));
    // The two halves are visible inside the hidden fightstage, so that one layer switches the
    // whole curtain, while each half can still be moved by its own layer.
    out.push_back(R::layer("fightstage0", "fightstage"));
    out.push_back(R::image("fightup1", "image46", "fightstage0", 0, 0));
    out.push_back(R::image("fightup333", "image47", "fightstage0", "center", 470));
    out.push_back(R::layer("fightstage1", "fightstage"));
    // A step, because the height is known only once fightup1 has been made. The height is in
    // pixels and Pos counts design units, hence the division: 600 pixels at a scale of 1.5 give
    // 400. Without fightup1 the height counts as 0. The step stands before fightup3 so that this
    // half is drawn beneath it.
    out.push_back(R::step([](Build& b) {
        const double h = b.img().get("fightup1") ? b.img().at("fightup1").height() : 0;
        b.ImgAdd("fightup2", "image46", "fightstage1", 0, Pos(h / b.sysinfo().scale));
    }));
    out.push_back(R::image("fightup3", "image48", "fightstage1", "center", 0));
    // Turning scaleY negative mirrors fightup2 upwards about its own y; as that y is one image
    // height down, the mirrored image fills its layer from 0 to h. The sign is flipped, not set,
    // so a second run would undo it. The layers are then placed in pixels: with a screen height of
    // 960 and h of 600, the upper one goes to -120 and ends at 480, where the lower one begins.
    // Both layers must already exist.
    out.push_back(R::step([](Build& b) {
        if (lumen::DisplayObject* lower = b.img().get("fightup2")) lower->setScaleY(-lower->scaleY());
        const double h = b.img().get("fightup1") ? b.img().at("fightup1").height() : 0;
        const double screenHeight = b.sysinfo().height;
        b.spArr().at("fightstage0").setY(screenHeight * 0.5 - h);
        b.spArr().at("fightstage1").setY(screenHeight * 0.5);
    }));

    // The monster book.
    out.push_back(R::layer("bookstage", "topstage", false));
    out.push_back(R::image("booktip", "image03", "bookstage", "center", "center-290"));
    out.push_back(R::image("bookbg", "image70", "bookstage", "center", "center-70"));
    out.push_back(R::image("bookgameinfo", "image34", "bookstage", 165, "center-90"));
    out.push_back(R::image("bookname", "image61", "bookstage", 143, "center-15"));
    out.push_back(R::image("bookinfo", "tips1", "bookstage", 250, "center-70"));
    out.push_back(R::image("bookffff", "image41", "bookstage", "center", "center50"));
    // Placed after bookffff so that the page number is drawn over that image.
    out.push_back(R::counter("bookpage", 2, "s", "bookstage", 290, "center49", T));
    out.push_back(R::button("bookleft", "button76", "bookstage", 157, "center140"));
    out.push_back(R::button("bookright", "button75", "bookstage", 330, "center140"));
    out.push_back(R::button("bookback", "button06", "bookstage", "center", "center290"));

    // The play screen's settings panel; its switch faces show the settings at build time.
    out.push_back(R::layer("settingstage", "topstage", false));
    out.push_back(R::image("setingtip", "image00", "settingstage", "center", "center-230"));
    out.push_back(R::button("book", "button18", "settingstage", "center", "center-100"));
    // The flag says that sound is off, so a set flag picks button09. The face is chosen once,
    // while the table is made; a later change of the setting does not reach it through this row.
    out.push_back(R::button("settingsound", flagOf(settings, settings::SOUNDOFF) ? "button09" : "button10",
                            "settingstage", "center", "center-10"));
    // Here the set flag takes the higher number, button08, the reverse of the sound switch above.
    out.push_back(R::button("settingeffect", flagOf(settings, settings::OTHERSOUNDOFF) ? "button08" : "button07",
                            "settingstage", "center", "center80"));
    out.push_back(R::button("fail", "button19", "settingstage", "center", "center170"));
    out.push_back(R::button("close", "button06", "settingstage", "center", "center350"));

    return out;
}

}  // namespace game
