/*
 * Builds the record of one room fight from random draws and the run's level. GetSmapData drives
 * the rest in a fixed order: the floor first, then the starting cells, which depend on its walls,
 * then one monster for each monster cell, and last the copies of the party's heroes. The list of
 * monster cells carries the lamp cell as its last element, and both rndmob and GetSmapData rely on
 * that. Nothing is stored here; the finished record goes back to the caller.
 */
#include "game/rules/BattleGeneration.h"

#include <algorithm>

#include "game/rules/Draws.h"
#include "game/rules/LevelGeneration.h"
#include "platform/core/Error.h"

namespace game {

namespace {

// The numbers follow the field order of MonsterType. Type numbers do not follow the row order, so
// a type is found by search and not by index. The first two rows have to stay the first level's
// types, because monsterPool falls back on them.
constexpr std::array<MonsterType, 9> TYPES{{
    {1, 4, 2, 2, 2, 4, 1},
    {6, 8, 1, 2, 3, 2, 1},
    {2, 6, 3, 2, 2, 3, 3},
    {3, 8, 1, 3, 4, 3, 5},
    {4, 4, 2, 3, 2, 5, 7},
    {8, 6, 3, 3, 2, 4, 9},
    {5, 6, 2, 4, 2, 5, 11},
    {7, 10, 1, 4, 3, 4, 13},
    {BOSS_TYPE, 20, 2, 4, 2, 5, 0},
}};

// A floor is stored by columns: the first index is the column and the second the row.
std::string& at(Floor& f, int32_t column, int32_t row) {
    return f[static_cast<size_t>(column)][static_cast<size_t>(row)];
}
const std::string& at(const Floor& f, Cell c) { return f[static_cast<size_t>(c.x)][static_cast<size_t>(c.y)]; }

// Draws a row of an edge column, 1 to rows − 2, until it does not already hold the light.
void secondLight(Floor& f, int32_t column, int32_t rows, const char* light) {
    // The loop ends because the column holds a single light of this kind when it is called, which
    // leaves other rows free.
    for (;;) {
        const int32_t row = drawNear(rows - 3) + 1;
        if (at(f, column, row) != light) {
            at(f, column, row) = light;
            return;
        }
    }
}

}  // namespace

const std::array<MonsterType, 9>& monsterTypes() { return TYPES; }

// Level 4, for example, gives types 1, 6 and 2, whose fromLevel values are 1, 1 and 3. The boss
// has fromLevel 0 and is left out at every level.
std::vector<int32_t> monsterPool(int32_t lv) {
    std::vector<int32_t> pool;
    for (const MonsterType& t : TYPES)
        if (t.fromLevel > 0 && lv >= t.fromLevel) pool.push_back(t.type);
    // Levels start at 1; anything lower draws from the first level's pool.
    if (pool.empty()) pool = {TYPES[0].type, TYPES[1].type};
    return pool;
}

// Throws RangeError for a type that is not in the table. The cell is left for the caller to set,
// as rndmob does.
MonsterRecord levelledMonster(int32_t type, int32_t lv) {
    auto t = std::find_if(TYPES.begin(), TYPES.end(), [&](const MonsterType& m) { return m.type == type; });
    if (t == TYPES.end()) throw platform::RangeError("No monster type " + std::to_string(type));
    MonsterRecord m;
    m.type = type;
    m.range = t->range;
    m.ap = m.baseAp = t->ap;
    m.move = t->move;
    // Evaluated in double in the order the rules give; the truncations fix the results.
    int32_t hp = t->hp, attack = t->attack;
    // Type 1 at level 3 has base hp 4: (0.8 + 5) * 2 + 10 = 21.6 adds 21 and gives 25. Its attack
    // 4 gains 1.6, cut to 1, and becomes 5. The added 10 applies on level 1 too.
    hp += truncate((hp * 0.2 + 5) * (lv - 1) + 10);
    attack += truncate(attack * 0.2 * (lv - 1));
    // The first two levels are softened after the growth. Type 1 on level 1 grows from 4 to 14 hp
    // and is then halved to 7; on level 2 it reaches 19, and 13.3 is cut to 13.
    if (lv == 1) {
        hp = truncate(hp * 0.5);
        attack = truncate(attack * 0.5);
    } else if (lv == 2) {
        hp = truncate(hp * 0.7);
        attack = truncate(attack * 0.7);
    }
    if (hp < 0) hp = 1;
    if (attack < 0) attack = 1;
    m.hp = m.maxHp = hp;
    m.attack = attack;
    return m;
}

// These are the codes BuildSmapData gives the side columns: plain edge, lights and corners. The
// block's own tiles are not among them, so rows it covers in a side column are no entry lines.
bool isEdgeLine(std::string_view tile) noexcept {
    for (std::string_view e : {"07", "08", "13", "14", "19", "20", "21", "22"})
        if (tile == e) return true;
    return false;
}

TopWall BuildSmaptopwall() { return BuildBmaptopwall(); }

// Works in layers, each overwriting the one before: frame and ground, then the lights on the side
// columns, then a block of two by two cells with its border. Changing the order would let a light
// land on the block.
Floor BuildSmapData(bool nineRows) {
    const int32_t rows = nineRows ? NINE_ROWS : ROWS;
    const int32_t last = COLUMNS - 1;
    Floor f;
    for (int32_t i = 0; i < COLUMNS; ++i) {
        f[static_cast<size_t>(i)].resize(static_cast<size_t>(rows));
        for (int32_t j = 0; j < rows; ++j) {
            std::string tile = "00";
            const bool innerColumn = i > 0 && i < last, innerRow = j > 0 && j < rows - 1;
            if (j == 0 && innerColumn) tile = "06";
            if (j == rows - 1 && innerColumn) tile = "09";
            if (i == 0 && innerRow) tile = "07";
            if (i == last && innerRow) tile = "08";
            if (i == 0 && j == 0) tile = "22";
            if (i == last && j == 0) tile = "21";
            if (i == 0 && j == rows - 1) tile = "19";
            if (i == last && j == rows - 1) tile = "20";
            // A tile still "00" is an inner cell. Two draws may replace it, the second overriding
            // the first, and it stays plain when neither does.
            if (tile == "00") {
                if (drawNear(2) != 2) tile = "0" + std::to_string(drawNear(1) + 4);
                if (drawNear(5) == 1) tile = "0" + std::to_string(drawNear(2) + 1);
            }
            at(f, i, j) = std::move(tile);
        }
    }

    // The row runs from 1 to rows - 2, so a light never replaces a corner.
    at(f, 0, drawNear(rows - 3) + 1) = "13";
    at(f, last, drawNear(rows - 3) + 1) = "14";
    if (drawNear(1) == 1) secondLight(f, 0, rows, "13");
    if (drawNear(1) == 1) secondLight(f, last, rows, "14");

    // X is the block's left column. With 0 or 5 it leans on a side of the room; with 2 or 3 it
    // stands free. Values 1 and 4 are absent because the block's side border would then fall on an
    // edge column.
    static constexpr int32_t BLOCK_X[] = {0, 2, 3, 5};
    const int32_t X = BLOCK_X[drawNear(3)];
    // Y is at most 3 in seven rows and 5 in nine, so the border row Y + 2 still lies above the
    // last row.
    const int32_t Y = nineRows ? drawIndex(5) + 1 : drawIndex(3) + 1;
    at(f, X, Y) = "16a";
    at(f, X + 1, Y) = "15a";
    at(f, X, Y + 1) = "18a";
    at(f, X + 1, Y + 1) = "17a";
    if (drawNear(1) == 1)
        at(f, X, Y + 1) = "28a";
    else
        at(f, X + 1, Y + 1) = "27a";

    // A block against a side gets a border only towards the room and below, and the edge cell
    // under it becomes a corner again. A free block is bordered on both sides and below.
    if (X == 0) {
        at(f, 2, Y) = "23";
        at(f, 2, Y + 1) = "07";
        at(f, 2, Y + 2) = "25";
        at(f, 0, Y + 2) = "22";
        at(f, 1, Y + 2) = "06";
    } else if (X == 5) {
        at(f, 4, Y) = "24";
        at(f, 4, Y + 1) = "08";
        at(f, 4, Y + 2) = "26";
        at(f, 5, Y + 2) = "06";
        at(f, 6, Y + 2) = "21";
    } else {
        at(f, X - 1, Y) = "24";
        at(f, X - 1, Y + 1) = "08";
        at(f, X + 2, Y) = "23";
        at(f, X + 2, Y + 1) = "07";
        at(f, X + 2, Y + 2) = "25";
        at(f, X - 1, Y + 2) = "26";
        at(f, X, Y + 2) = "06";
        at(f, X + 1, Y + 2) = "06";
    }
    return f;
}

// Places the heroes first, then the monsters, then the lamp. All of them share the list taken, so
// no two get the same cell.
Sites rndsite(const Floor& land, int32_t mobmob, Step entry) {
    if (entry == Step::None) throw platform::RangeError("No entry side");
    const int32_t rows = static_cast<int32_t>(land[0].size());

    // A side's units stand on an outer and an inner line; a line value v names a column (entry
    // from below or above) or a row of the side's edge column (entry from the left or right).
    struct Side {
        // Lines that still have their outer cell free; place removes a line once that cell is
        // used.
        std::vector<int32_t> lines;
        Cell (*outer)(int32_t v, int32_t rows);
        Cell (*inner)(int32_t v, int32_t rows);
    };
    using CellOf = Cell (*)(int32_t, int32_t);
    const CellOf bottomOuter = [](int32_t v, int32_t r) { return Cell{v, r - 1}; };
    const CellOf bottomInner = [](int32_t v, int32_t r) { return Cell{v, r - 2}; };
    const CellOf topOuter = [](int32_t v, int32_t) { return Cell{v, 0}; };
    const CellOf topInner = [](int32_t v, int32_t) { return Cell{v, 1}; };
    const CellOf leftOuter = [](int32_t v, int32_t) { return Cell{0, v}; };
    const CellOf leftInner = [](int32_t v, int32_t) { return Cell{1, v}; };
    const CellOf rightOuter = [](int32_t v, int32_t) { return Cell{6, v}; };
    const CellOf rightInner = [](int32_t v, int32_t) { return Cell{5, v}; };

    // A side column can hold the block, so its rows are filtered. The first and last rows never
    // hold it, so entry from above or below may use all columns. In seven rows a block on the side
    // leaves five lines, enough for five units.
    auto edgeRows = [&](int32_t column) {
        std::vector<int32_t> lines;
        for (int32_t j = 0; j < rows; ++j)
            if (isEdgeLine(at(land, Cell{column, j}))) lines.push_back(j);
        return lines;
    };
    const std::vector<int32_t> allColumns{0, 1, 2, 3, 4, 5, 6};
    Side heroSide, monsterSide;
    switch (entry) {
        // A step up brings the party in from below, so the heroes stand on the bottom rows and
        // face monsters at the top.
        case Step::Up:
            heroSide = {allColumns, bottomOuter, bottomInner};
            monsterSide = {allColumns, topOuter, topInner};
            break;
        case Step::Down:
            heroSide = {allColumns, topOuter, topInner};
            monsterSide = {allColumns, bottomOuter, bottomInner};
            break;
        case Step::Right:
            heroSide = {edgeRows(0), leftOuter, leftInner};
            monsterSide = {edgeRows(COLUMNS - 1), rightOuter, rightInner};
            break;
        case Step::Left:
        case Step::None:
            heroSide = {edgeRows(COLUMNS - 1), rightOuter, rightInner};
            monsterSide = {edgeRows(0), leftOuter, leftInner};
            break;
    }

    std::vector<Cell> taken;
    auto isTaken = [&](Cell c) { return std::find(taken.begin(), taken.end(), c) != taken.end(); };
    // Draws a line and, on one result of two, tries its inner cell, falling back to the outer one
    // if that is a wall or taken. The line survives an inner placement, so it can serve a second
    // unit on its outer cell.
    auto place = [&](Side& side) {
        if (side.lines.empty()) throw platform::RangeError("No line left to place a unit on");
        const auto k = static_cast<size_t>(drawIndex(side.lines.size()));
        const int32_t v = side.lines[k];
        const Cell outer = side.outer(v, rows), inner = side.inner(v, rows);
        Cell cell = outer;
        if (drawNear(1) != 1 && !isWall(at(land, inner)) && !isTaken(inner)) cell = inner;
        if (cell == outer) side.lines.erase(side.lines.begin() + static_cast<std::ptrdiff_t>(k));
        taken.push_back(cell);
        return cell;
    };

    Sites sites;
    for (int32_t i = 0; i < PARTY_PLACES; ++i) sites.heroes.push_back(place(heroSide));
    for (int32_t i = 0; i < mobmob; ++i) sites.monsters.push_back(place(monsterSide));

    for (;;) {
        const Cell lamp{drawNear(4) + 1, drawNear(4) + 1};
        // The cell two columns to the left must not be a wall either, as long as it lies in the
        // room: a lamp at (3, 2) needs (1, 2) open, while one in column 1 skips the test.
        if (!isWall(at(land, lamp)) && !isTaken(lamp) && (lamp.x - 2 < 0 || !isWall(at(land, Cell{lamp.x - 2, lamp.y})))) {
            sites.monsters.push_back(lamp);
            return sites;
        }
    }
}

std::vector<MonsterRecord> rndmob(bool Boss, const std::vector<Cell>& site, int32_t lv) {
    const std::vector<int32_t> pool = monsterPool(lv);
    std::vector<MonsterRecord> monsters;
    // Written as i + 1 < size so that an empty list gives no monsters; size() - 1 would wrap round
    // to a huge number.
    for (size_t i = 0; i + 1 < site.size(); ++i) {
        const int32_t type = i == 0 && Boss ? BOSS_TYPE : pool[static_cast<size_t>(drawIndex(pool.size()))];
        MonsterRecord m = levelledMonster(type, lv);
        m.cell = site[i];
        monsters.push_back(m);
    }
    return monsters;
}

BattleRecord GetSmapData(const RunRecord& run, const SaveRecord& save, bool Boss, Step entry, bool nineRows) {
    if (entry == Step::None) throw platform::RangeError("No entry side");
    const int32_t lv = run.level;
    BattleRecord battle;
    battle.topWall = BuildSmaptopwall();
    battle.floor = BuildSmapData(nineRows);
    // Levels 1 to 5 get 2 or 3 monsters, 6 to 10 get 3 or 4, and higher levels 4 or 5. A boss
    // counts as one of them.
    const int32_t n = drawNear(1) + (lv <= 5 ? 2 : lv <= 10 ? 3 : 4);
    const Sites sites = rndsite(battle.floor, n, entry);
    battle.monsters = rndmob(Boss, sites.monsters, lv);
    for (size_t i = 0; i < PARTY_PLACES; ++i) {
        HeroRecord& place = battle.heroes[i];
        // The fight works on copies of the saved heroes; Data::endfight carries their hp back.
        if (auto id = run.partyHero(i)) place = save.hero(*id);
        place.cell = place.isEmpty() ? Cell{} : sites.heroes[i];
    }
    battle.entry = entry;
    battle.lamp = sites.monsters.back();
    // The first living hero acts first; with none left the fight is over before it starts.
    battle.acting = 0;
    while (battle.acting < PARTY_PLACES && battle.heroes[static_cast<size_t>(battle.acting)].hp <= 0) ++battle.acting;
    if (battle.acting == PARTY_PLACES) battle.acting = FIGHT_OVER;
    battle.slot7 = 0;
    return battle;
}

}  // namespace game
