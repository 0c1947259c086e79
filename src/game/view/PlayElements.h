#pragma once
// Typed handles to the screen elements the battle, the view kit and the map drawing change. The
// screen builder makes them once per World, so each of those objects finds them the first time it
// needs them (FoundOnce) and never by name again. What is made anew for every map or fight (the
// fog and things of a level map, the units of a fight) is still found by name where it is used.
//
//   PlayElements& e = mPlay.of(img, sysinfo);
//   e.tip->setVisible(true);
//   kit.point(*e.ap, hero.ap);

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "game/view/Img.h"
#include "game/view/SpArr.h"
#include "game/view/Sysinfo.h"
#include "lumen/display/Button.h"
#include "lumen/display/Image.h"
#include "lumen/display/Sprite.h"
#include "platform/core/Object.h"

namespace game {

// The play screen's layers.
struct PlayLayers {
    explicit PlayLayers(const SpArr& spArr);

    platform::Ref<lumen::Sprite> stage;      // "stage": its frames pace the waits
    platform::Ref<lumen::Sprite> ui;         // "uistage"
    platform::Ref<lumen::Sprite> levelMap;   // "Bmapstage"
    platform::Ref<lumen::Sprite> levelHud;   // "Bmaplanduistage"
    platform::Ref<lumen::Sprite> battleHud;  // "Smaplanduistage"
    platform::Ref<lumen::Sprite> people;     // "PeopleStage": the units of a fight
    platform::Ref<lumen::Sprite> hits;       // "hitstage": the hit numbers and the projectiles
    platform::Ref<lumen::Sprite> atkNumRow;  // "atknum": the damage multiplier's counter sprite
};

// The play screen's elements in Img. Each constructor: TypeError naming the first one missing.
struct PlayElements {
    PlayElements(const Img& img, const Sysinfo& sysinfo);

    template <class T>
    using Ref = platform::Ref<T>;
    using Counter = Ref<Img::Counter>;

    // The head-up displays.
    Ref<lumen::DisplayObject> tip, skillTip, skillShow, atkX, titleTip, key, atkInfo;
    Ref<lumen::Button> skill, bag;
    // Counters of the battle's acting unit, and of the level map.
    Counter ap, hp, fullHp, def, atk, atkNum;
    Counter floor, food3, gold3, step;

    // The grid, by cell index c + 7 × row: the highlight tiles "chooseland", the ground "smapland";
    // by column, the top wall "topwall".
    std::vector<Ref<lumen::Image>> highlights;
    std::vector<Ref<lumen::DisplayObject>> ground;
    std::vector<Ref<lumen::DisplayObject>> topWalls;

    // The bag and shop panel: bag places "thing" + k, shop places "shopthing" + k (none at 8).
    Counter gold, food;
    std::vector<Ref<lumen::DisplayObject>> bagPlaces, shopPlaces;
    Ref<lumen::DisplayObject> thingChoose, thingTip;
    Ref<lumen::Button> bagSell, bagUse;
    // Shop place n; TypeError for a place the shop does not have.
    lumen::DisplayObject& shopPlace(int32_t n) const;

    // The hero-info panel: portraits "herobg" + place, the upgrade pips "heroup" + i + "tip" + m.
    Counter gold2, food2, heroAtk, heroDef, heroHp, heroAp;
    std::array<Counter, 4> upgradePrices;  // "heroatkup", "herodefup", "herohpup", "heroapup"
    std::vector<Ref<lumen::DisplayObject>> portraits;
    std::array<std::vector<Ref<lumen::DisplayObject>>, 4> upgradePips;
    Ref<lumen::DisplayObject> heroChoose;

    // The monster book.
    Counter bookPage;
    Ref<lumen::DisplayObject> bookGameInfo, bookName, bookInfo;
    Ref<lumen::Button> bookLeft, bookRight;
};

// The start menu's elements in Img that the view kit redraws.
struct MenuElements {
    explicit MenuElements(const Img& img);

    template <class T>
    using Ref = platform::Ref<T>;

    // The level choice, by place column + 5 × row.
    std::vector<Ref<lumen::DisplayObject>> levels;
    std::vector<Ref<Img::Counter>> levelNumbers;
    Ref<lumen::Button> levelLeft, levelRight;
    // The hero choice: the party places "choose" + n with their portraits, the hero cards.
    Ref<Img::Counter> gold;
    std::vector<Ref<lumen::DisplayObject>> places, placePortraits, heroCards;
    Ref<lumen::Button> start;
    Ref<lumen::DisplayObject> heroInfo;
};

// Handles an object finds the first time it needs them. The objects that hold them (the view kit,
// the battle, the builder) are made with their World and handed its tables alone, so in the game
// each finds them once; handed other tables, it would find them again there rather than keep
// handles into the first.
template <class Handles>
class FoundOnce {
public:
    template <class Source, class... Args>
    Handles& of(const Source& from, const Args&... args) {
        if (!mHandles || mFrom != &from) {
            mHandles.emplace(from, args...);
            mFrom = &from;
        }
        return *mHandles;
    }

private:
    const void* mFrom = nullptr;
    std::optional<Handles> mHandles;
};

}  // namespace game
