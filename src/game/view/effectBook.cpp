// The view kit's monster book: two pages about the game, then one page per monster type, opened
// as the highest level reached grows.

#include <algorithm>
#include <array>

#include "game/view/Frames.h"
#include "game/view/effect.h"
#include "lumen/display/Button.h"
#include "lumen/textures/TextureAtlas.h"

namespace game {

namespace {

// The monster type of each monster page, from page 2.
constexpr std::array<int32_t, 9> PAGE_TYPES = {6, 1, 9, 2, 3, 4, 8, 5, 7};
// The first monster page still locked at highest level g (index g − 1); every page is open beyond.
constexpr std::array<int32_t, 14> UNLOCKED_BELOW = {5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11};
constexpr int32_t LAST_PAGE = 10;

bool isOpen(int32_t page, int32_t highest) {
    if (highest > static_cast<int32_t>(UNLOCKED_BELOW.size())) return true;
    return page < UNLOCKED_BELOW[static_cast<size_t>(std::max(highest, 1) - 1)];
}

}  // namespace

void effect::bookleftrihgt(SpArr& spArr, Sysinfo& sysinfo, Img& img, bool start) {
    // A page outside the book (an old or edited save) shows as the nearest page.
    const int32_t p = std::clamp(sysinfo.save.bookPage, 0, LAST_PAGE);
    const int32_t g = sysinfo.save.highestLevel;
    if (!start) RemoveDV(spArr, "showmob", "", "bookstage");
    PlayElements& e = play(img, sysinfo);
    point(*e.bookPage, p + 1);
    lumen::TextureAtlas& title = titleAtlasOf(sysinfo);
    lumen::DisplayObject& info = *e.bookGameInfo;
    lumen::DisplayObject& name = *e.bookName;
    lumen::DisplayObject& text = *e.bookInfo;
    info.setVisible(false);
    name.setVisible(true);
    if (p <= 1) {
        info.setVisible(true);
        showFrame(name, title.getTexture("image60"));
        showFrame(text, title.getTexture(p == 0 ? "tips1" : "tips2"));
    } else if (!isOpen(p, g)) {
        name.setVisible(false);
        showFrame(text, title.getTexture("tips12"));
    } else {
        buildRig(sysinfo, spArr, {.kind = "showmob", .layer = "bookstage", .x = 200,
                                  .y = sysinfo.height * 0.5 / sysinfo.scale - 80,
                                  .shows = PAGE_TYPES[static_cast<size_t>(p - 2)]});
        showFrame(name, title.getTexture("image" + std::to_string(59 + p)));
        showFrame(text, title.getTexture("tips" + std::to_string(p + 1)));
    }
    lumen::Button& left = *e.bookLeft;
    lumen::Button& right = *e.bookRight;
    left.setEnabled(true);
    right.setEnabled(true);
    if (p == 0)
        left.setEnabled(false);
    else if (p == LAST_PAGE)
        right.setEnabled(false);
}

}  // namespace game
