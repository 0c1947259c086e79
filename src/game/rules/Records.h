#pragma once
// The game's records: the save, the run in progress with its level map, the heroes, and the room
// fight with its monsters. The stores hold the save and the run as arrays in slot order; here they
// are typed, and converted to and from those arrays at the store boundary, where a value that does
// not have the shape of its record is refused (a store file is outside input).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/Value.h"

namespace game {

// Maps and battle rooms are 7 columns wide and 7 or 9 rows high; a cell's index is x + 7 × y.
inline constexpr int32_t COLUMNS = 7;
inline constexpr int32_t ROWS = 7;
inline constexpr int32_t NINE_ROWS = 9;
inline constexpr int32_t HERO_TYPES = 6;
inline constexpr int32_t PARTY_PLACES = 5;
inline constexpr int32_t BAG_PLACES = 15;
inline constexpr int32_t MAX_LEVEL = 90;
inline constexpr int32_t MAX_UPGRADES = 18;
// Gold, food, steps and kill counts stay within this on the way in from a store, so that the
// rules' additions can never overflow.
inline constexpr int32_t MAX_COUNT = 999'999'999;

// A grid cell (column, row); (−1, −1) is no cell.
struct Cell {
    int32_t x = -1;
    int32_t y = -1;

    constexpr int32_t index() const noexcept { return x + COLUMNS * y; }
    static constexpr Cell fromIndex(int32_t i) noexcept { return {i % COLUMNS, i / COLUMNS}; }
    bool operator==(const Cell&) const = default;
};

// A step to a neighbouring cell: how a swipe, a tap and the party's last step are told, and the way
// the party came into a fight's room (Up: it came in from below).
enum class Step : uint8_t { None, Up, Down, Left, Right };

constexpr Cell moved(Cell c, Step step) noexcept {
    switch (step) {
        case Step::Up: return {c.x, c.y - 1};
        case Step::Down: return {c.x, c.y + 1};
        case Step::Left: return {c.x - 1, c.y};
        case Step::Right: return {c.x + 1, c.y};
        case Step::None: break;
    }
    return c;
}

// A stored value that is not a record of the expected shape.
class RecordError : public platform::Error {
public:
    explicit RecordError(std::string message) : platform::Error(std::move(message)) {}
    const char* name() const noexcept override { return "RecordError"; }
};

// Room piece codes of the level map: which sides of the cell's room are open.
namespace RoomCode {
inline constexpr int32_t NONE = -1;
inline constexpr int32_t MAX = 14;
}  // namespace RoomCode
enum Side : uint8_t { SIDE_UP = 1, SIDE_DOWN = 2, SIDE_LEFT = 4, SIDE_RIGHT = 8 };
// The open sides of a room piece (a mask of Side); 0 for no room or an unknown code.
uint8_t roomOpenings(int32_t code) noexcept;
// Codes 0 to 3: rooms with a single opening.
constexpr bool isDeadEnd(int32_t code) noexcept { return code >= 0 && code <= 3; }

// Object codes of the level map's cells.
namespace ObjectCode {
inline constexpr int32_t KEY = 0;
inline constexpr int32_t MONSTER = 1;
inline constexpr int32_t CHEST = 2;
inline constexpr int32_t EXIT = 3;
inline constexpr int32_t FULL_HEAL = 4;
inline constexpr int32_t FOOD = 5;
inline constexpr int32_t RANDOM_EVENT = 6;
inline constexpr int32_t START = 7;
inline constexpr int32_t OPENED_CHEST = 8;
inline constexpr int32_t USED_HEAL = 9;
inline constexpr int32_t EATEN_FOOD = 10;
inline constexpr int32_t BOSS = 17;
}  // namespace ObjectCode
constexpr bool isObjectCode(int32_t code) noexcept { return (code >= 0 && code <= 10) || code == ObjectCode::BOSS; }

// Item codes of the bag and the shop; 10, 11 and 13 are the gold a chest can hold.
namespace ItemCode {
inline constexpr int32_t HEAL_20 = 1;
inline constexpr int32_t AP_3 = 2;
inline constexpr int32_t DAMAGE_4 = 3;
inline constexpr int32_t HEAL_60 = 4;
inline constexpr int32_t AP_8 = 5;
inline constexpr int32_t DAMAGE_8 = 6;
inline constexpr int32_t FOOD_20 = 7;
inline constexpr int32_t FOOD_40 = 8;
inline constexpr int32_t FOOD_80 = 9;
inline constexpr int32_t GOLD_5 = 10;
inline constexpr int32_t GOLD_10 = 11;
inline constexpr int32_t REVIVE = 12;
inline constexpr int32_t GOLD_20 = 13;
}  // namespace ItemCode
// Codes that can lie in a bag place: 1 to 9 and 12.
constexpr bool isBagItem(int32_t code) noexcept { return (code >= 1 && code <= 9) || code == ItemCode::REVIVE; }

// Battle tiles are short codes ("00", "16a", ...); a code containing "a" is a wall.
constexpr bool isWall(std::string_view tile) noexcept { return tile.find('a') != std::string_view::npos; }
inline constexpr std::string_view WALL = "10a";
inline constexpr std::string_view WALL_LAMP = "12a";
using TopWall = std::array<std::string, COLUMNS>;

// One hero, in the save (one per hero id) or as a hero place of a room fight. A default-made
// record is the empty hero place: no cell and every number 0 (base hit points 0 marks it empty).
struct HeroRecord {
    Cell cell;                     // 0: battle cell, (−1, −1) outside a fight
    int32_t hp = 0;                // 1: hit points now
    int32_t baseHp = 0;            // 2
    int32_t baseAttack = 0;        // 3
    int32_t ap = 0;                // 4: action points now
    int32_t baseAp = 0;            // 5
    int32_t move = 0;              // 6: move range in cells
    int32_t damageMultiplier = 0;  // 7: of the next attack
    int32_t baseDefence = 0;       // 8
    int32_t attackUps = 0;         // 9: upgrades bought, 0 to 18
    int32_t hpUps = 0;             // 10
    int32_t defenceUps = 0;        // 11
    int32_t range = 0;             // 12: attack range in cells
    bool mark = false;             // 13: the next attack marks its target
    int32_t id = 0;                // 14: hero id 1 to 6
    int32_t apUps = 0;             // 15

    static constexpr size_t SLOTS = 16;

    int32_t maxHp() const noexcept { return baseHp + 10 * hpUps; }
    int32_t fullAp() const noexcept { return baseAp + apUps; }
    int32_t attack() const noexcept { return baseAttack + 4 * attackUps; }
    int32_t defence() const noexcept { return baseDefence + 2 * defenceUps; }
    bool isEmpty() const noexcept { return baseHp == 0; }
    bool isDead() const noexcept { return !isEmpty() && hp <= 0; }

    bool operator==(const HeroRecord&) const = default;

    platform::Value toValue() const;
    [[nodiscard]] static HeroRecord fromValue(const platform::Value& v);
};

// A new initial hero of the given id (1 to 6; any other id keeps the common values and range 0).
HeroRecord heroinfo(int32_t id);

// The persistent save: settings store, key "gamesave". A default-made record is the first save.
struct SaveRecord {
    using Bag = std::array<std::optional<int32_t>, BAG_PLACES>;

    int32_t gold = 100;                                                     // 0
    std::array<bool, HERO_TYPES> unlocked{true, false, false, false, false, false};  // 1: ids 1 to 6
    std::array<HeroRecord, HERO_TYPES> heroes = firstHeroes();             // 2 to 7: id k at [k − 1]
    Bag bag{};                       // 8: item code, or empty (free)
    int32_t highestLevel = 1;        // 9: 1 to 90
    int32_t partyPlaces = 2;         // 10: 2 to 5
    int32_t bookPage = 0;            // 11: monster book page, 0 to 10
    int32_t pendingEvent = -1;       // 12: waiting random-event outcome 0 to 6, −1 none
    int32_t heldKills = 0;           // 13: second kill count, merged into kills at the next kill
    int32_t kills = 0;               // 14: monsters killed in all runs (the score)
    int32_t levelPage = 0;           // 15: start menu's level page, 0 to 5

    static constexpr size_t SLOTS = 16;

    static std::array<HeroRecord, HERO_TYPES> firstHeroes();
    // Hero of id 1 to 6; RangeError otherwise.
    HeroRecord& hero(int32_t id);
    const HeroRecord& hero(int32_t id) const;
    // The first free bag place, searched from 0 to 14.
    std::optional<int32_t> firstFreeBagPlace() const noexcept;

    bool operator==(const SaveRecord&) const = default;

    platform::Value toValue() const;
    [[nodiscard]] static SaveRecord fromValue(const platform::Value& v);
};

// The map of a run. Per-cell lists are row-major (index x + 7 × y) with 49 or 63 entries.
struct LevelMap {
    TopWall topWall;                                 // 0: "10a", or "12a" in two columns
    std::vector<int32_t> rooms;                      // 1: room piece code, −1 no room
    std::vector<std::optional<int32_t>> objects;     // 2: object code, or empty
    Cell party;                                      // 3: the party's cell
    std::vector<uint8_t> walked;                     // 4: the cell's room has been opened
    std::vector<uint8_t> revealed;                   // 5: the cell's object is shown

    static constexpr size_t SLOTS = 6;

    int32_t cells() const noexcept { return static_cast<int32_t>(rooms.size()); }
    int32_t rows() const noexcept { return cells() / COLUMNS; }
    bool hasCell(int32_t index) const noexcept { return index >= 0 && index < cells(); }
    bool hasCell(int32_t x, int32_t y) const noexcept { return x >= 0 && x < COLUMNS && y >= 0 && y < rows(); }

    bool operator==(const LevelMap&) const = default;

    platform::Value toValue() const;
    [[nodiscard]] static LevelMap fromValue(const platform::Value& v);
};

// The run in progress: run store, key "gamesave" (null there when there is none).
struct RunRecord {
    int32_t food = 60;                             // 0
    LevelMap map;                                  // 1
    std::vector<std::optional<int32_t>> party;     // 2: hero ids by party place; places may be empty
    int32_t level = 1;                             // 3: 1 to 90
    int32_t steps = 0;                             // 4
    bool keyFound = false;                         // 5

    static constexpr size_t SLOTS = 6;

    // Hero id of party place i, when that place holds one.
    std::optional<int32_t> partyHero(size_t i) const noexcept {
        return i < party.size() ? party[i] : std::nullopt;
    }

    bool operator==(const RunRecord&) const = default;

    platform::Value toValue() const;
    [[nodiscard]] static RunRecord fromValue(const platform::Value& v);
};

// One monster of a room fight.
struct MonsterRecord {
    Cell cell;               // 0
    int32_t hp = 0;          // 1
    int32_t maxHp = 0;       // 2
    int32_t range = 0;       // 3: attack range
    int32_t ap = 0;          // 4: action points now
    int32_t baseAp = 0;      // 5: at the start of a monster phase
    int32_t move = 0;        // 6
    int32_t attack = 0;      // 7
    int32_t type = 0;        // 8: 1 to 9, 9 the boss
    bool marked = false;     // 9

    bool operator==(const MonsterRecord&) const = default;
};

inline constexpr int32_t BOSS_TYPE = 9;
// BattleRecord::acting: 0 to 4 a hero place, 5 + i monster i, this value the fight is over.
inline constexpr int32_t FIGHT_OVER = 99;

// A battle room's floor, floor[column][row].
using Floor = std::array<std::vector<std::string>, COLUMNS>;

// One room fight; lives in memory only.
struct BattleRecord {
    TopWall topWall;                                   // 0
    Floor floor;                                       // 1
    std::vector<MonsterRecord> monsters;               // 2: 2 to 5
    std::array<HeroRecord, PARTY_PLACES> heroes;       // 3: copies of the party's heroes, or empty places
    Step entry = Step::None;                           // 4: the party's step into the room
    Cell lamp;                                         // 5
    int32_t acting = 0;                                // 6
    int32_t slot7 = 0;                                 // 7: always 0

    int32_t rows() const noexcept { return static_cast<int32_t>(floor[0].size()); }
    const std::string& tile(Cell c) const { return floor.at(static_cast<size_t>(c.x)).at(static_cast<size_t>(c.y)); }

    bool operator==(const BattleRecord&) const = default;
};

}  // namespace game
