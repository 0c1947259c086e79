/*
 * Looks up screen elements by name once and keeps them as typed handles, so later code reaches
 * them by member or index. Single elements are fetched in the initialiser lists, numbered runs go
 * through row, and families with a gap, two indices or counters are filled in the constructor
 * bodies. The tables passed in must already hold the elements, because the lookups happen during
 * construction.
 */
#include "game/view/PlayElements.h"

#include <string>

#include "game/rules/Records.h"
#include "game/view/effect.h"
#include "platform/core/Error.h"

namespace game {

namespace {

// Numbers follow the name directly: "thing" and 3 give "thing3".
std::string nameOf(const char* kind, int32_t n) { return kind + std::to_string(n); }

// Element k of the result is the one named kind + k, counting from 0. A count of 0 gives an empty
// vector.
template <class T = lumen::DisplayObject>
std::vector<platform::Ref<T>> row(const Img& img, const char* kind, int32_t count) {
    std::vector<platform::Ref<T>> out;
    for (int32_t k = 0; k < count; ++k) out.push_back(img.handle<T>(nameOf(kind, k)));
    return out;
}

}  // namespace

// These handles keep their sprites: if a key is later given another sprite in SpArr, the handle
// here still refers to the old one.
PlayLayers::PlayLayers(const SpArr& spArr)
    : stage(spArr.handle("stage")),
      ui(spArr.handle("uistage")),
      levelMap(spArr.handle("Bmapstage")),
      levelHud(spArr.handle("Bmaplanduistage")),
      battleHud(spArr.handle("Smaplanduistage")),
      people(spArr.handle("PeopleStage")),
      hits(spArr.handle("hitstage")),
      atkNumRow(spArr.handle("atknum")) {}

// The row count is read once, here, so sysinfo.rows must be set beforehand; a later change does
// not resize highlights or ground. The null pushed for shop place 8 keeps later places aligned, so
// "shopthing9" would sit at index 9.
PlayElements::PlayElements(const Img& img, const Sysinfo& sysinfo)
    : tip(img.handle("tip")),
      skillTip(img.handle("skilltip")),
      skillShow(img.handle("skillshow")),
      atkX(img.handle("atkx")),
      titleTip(img.handle("titletip")),
      key(img.handle("key")),
      atkInfo(img.handle("atkinfo")),
      skill(img.handle<lumen::Button>("skill")),
      bag(img.handle<lumen::Button>("bag")),
      ap(img.counter("ap")),
      hp(img.counter("hp")),
      fullHp(img.counter("fullhp")),
      def(img.counter("def")),
      atk(img.counter("atk")),
      atkNum(img.counter("atknum")),
      floor(img.counter("floor")),
      food3(img.counter("food3")),
      gold3(img.counter("gold3")),
      step(img.counter("step")),
      highlights(row<lumen::Image>(img, "chooseland", COLUMNS * sysinfo.rows)),
      ground(row(img, "smapland", COLUMNS * sysinfo.rows)),
      topWalls(row(img, "topwall", COLUMNS)),
      gold(img.counter("gold")),
      food(img.counter("food")),
      bagPlaces(row(img, "thing", BAG_PLACES)),
      thingChoose(img.handle("thingchoose")),
      thingTip(img.handle("thingtip")),
      bagSell(img.handle<lumen::Button>("bagsell")),
      bagUse(img.handle<lumen::Button>("baguse")),
      gold2(img.counter("gold2")),
      food2(img.counter("food2")),
      heroAtk(img.counter("heroatk")),
      heroDef(img.counter("herodef")),
      heroHp(img.counter("herohp")),
      heroAp(img.counter("heroap")),
      upgradePrices{img.counter("heroatkup"), img.counter("herodefup"), img.counter("herohpup"),
                    img.counter("heroapup")},
      portraits(row(img, "herobg", PARTY_PLACES)),
      heroChoose(img.handle("herochoose")),
      bookPage(img.counter("bookpage")),
      bookGameInfo(img.handle("bookgameinfo")),
      bookName(img.handle("bookname")),
      bookInfo(img.handle("bookinfo")),
      bookLeft(img.handle<lumen::Button>("bookleft")),
      bookRight(img.handle<lumen::Button>("bookright")) {
    // The shop has no place 8.
    for (int32_t k = 0; k < static_cast<int32_t>(Sysinfo::SHOP.size()); ++k)
        shopPlaces.push_back(k == 8 ? nullptr : img.handle(nameOf("shopthing", k)));
    // The first index picks the upgrade and the second the pip: "heroup2tip0" goes to
    // upgradePips[2][0].
    for (int32_t i = 0; i < 4; ++i)
        for (int32_t m = 0; m < MAX_UPGRADES; ++m)
            upgradePips[static_cast<size_t>(i)].push_back(img.handle(nameOf("heroup", i) + nameOf("tip", m)));
}

lumen::DisplayObject& PlayElements::shopPlace(int32_t n) const {
    const auto i = static_cast<size_t>(n);
    // A negative number, one past the end and an empty slot all end in the same error. Place 8 is
    // caught by the null test when the list reaches that far.
    if (n < 0 || i >= shopPlaces.size() || !shopPlaces[i])
        throw platform::TypeError("no element \"shopthing" + std::to_string(n) + "\"");
    return *shopPlaces[i];
}

// Vectors of equal length share an index: places[n] goes with placePortraits[n], and levels[k]
// with levelNumbers[k].
MenuElements::MenuElements(const Img& img)
    : levels(row(img, "level", effect::LEVELS_PER_PAGE)),
      levelLeft(img.handle<lumen::Button>("levelleft")),
      levelRight(img.handle<lumen::Button>("levelright")),
      gold(img.counter("menugold")),
      places(row(img, "choose", PARTY_PLACES)),
      placePortraits(row(img, "choosehero", PARTY_PLACES)),
      heroCards(row(img, "usehero", HERO_TYPES)),
      start(img.handle<lumen::Button>("start")),
      heroInfo(img.handle("heroinfo")) {
    for (int32_t k = 0; k < effect::LEVELS_PER_PAGE; ++k) levelNumbers.push_back(img.counter(nameOf("levelnum", k)));
}

}  // namespace game
