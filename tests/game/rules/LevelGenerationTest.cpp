/*
 * Checks the twelve fixed layouts and the maps that BuildBmap makes from them. The layouts are
 * compared with figures worked out separately, and one layout is then built with scripted draws
 * whose complete result is known. After that thousands of seeded maps are tested for properties
 * that must hold whatever is drawn. expectWellFormed carries the rules on rooms and openings and
 * is applied to the bare layouts and the seeded maps alike.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <queue>

#include "game/rules/LevelGeneration.h"
#include "platform/runtime/Random.h"

using namespace game;
using platform::RandomScope;
using platform::ScriptedRandom;
using platform::SeededRandom;

namespace {

// Takes exactly one side; a mask of several would fall through to the right-hand neighbour. y
// grows downwards. The result may lie outside the map, so callers look it up through roomAt.
Cell step(Cell c, uint8_t side) {
    switch (side) {
        case SIDE_UP: return {c.x, c.y - 1};
        case SIDE_DOWN: return {c.x, c.y + 1};
        case SIDE_LEFT: return {c.x - 1, c.y};
        default: return {c.x + 1, c.y};
    }
}
uint8_t opposite(uint8_t side) {
    return side == SIDE_UP ? SIDE_DOWN : side == SIDE_DOWN ? SIDE_UP : side == SIDE_LEFT ? SIDE_RIGHT : SIDE_LEFT;
}
constexpr uint8_t SIDES[] = {SIDE_UP, SIDE_DOWN, SIDE_LEFT, SIDE_RIGHT};

int32_t roomAt(const std::vector<int32_t>& rooms, Cell c) {
    // The row count comes from the size, so the same lookup serves maps of 49 and 63 cells.
    const int32_t rows = static_cast<int32_t>(rooms.size()) / COLUMNS;
    // Must come before the index is used: column 7 of row 0 would otherwise read cell 7, which is
    // the first cell of row 1.
    if (c.x < 0 || c.x >= COLUMNS || c.y < 0 || c.y >= rows) return RoomCode::NONE;
    return rooms[static_cast<size_t>(c.index())];
}

// Every opening leads to a room open back; returns the rooms reachable from `from`.
std::vector<int32_t> reachable(const std::vector<int32_t>& rooms, Cell from) {
    std::vector<int32_t> seen;
    std::queue<Cell> todo;
    todo.push(from);
    seen.push_back(from.index());
    while (!todo.empty()) {
        const Cell c = todo.front();
        todo.pop();
        for (uint8_t side : SIDES) {
            if (!(roomOpenings(roomAt(rooms, c)) & side)) continue;
            const Cell n = step(c, side);
            if (std::find(seen.begin(), seen.end(), n.index()) == seen.end()) {
                // A cell is marked when it is queued, not when it is taken out. A room with two
                // ways in would otherwise be queued twice and counted twice.
                seen.push_back(n.index());
                todo.push(n);
            }
        }
    }
    return seen;
}

// The shape every map must have: matching neighbours, nothing open to the edge, one connected
// room graph, dead ends at start and exit, and the cells next to them behind their openings.
void expectWellFormed(const std::vector<int32_t>& rooms, Cell start, Cell exit, Cell nextToStart, Cell nextToExit) {
    const int32_t rows = static_cast<int32_t>(rooms.size()) / COLUMNS;
    int32_t roomCount = 0;
    for (int32_t i = 0; i < static_cast<int32_t>(rooms.size()); ++i) {
        const Cell c = Cell::fromIndex(i);
        const int32_t code = rooms[static_cast<size_t>(i)];
        ASSERT_GE(code, RoomCode::NONE);
        ASSERT_LE(code, RoomCode::MAX);
        // Empty cells need no check of their own: a room that opens onto one fails from the room's
        // side, because nothing opens back.
        if (code == RoomCode::NONE) continue;
        ++roomCount;
        for (uint8_t side : SIDES) {
            const Cell n = step(c, side);
            // Both masks are reduced to bool first. The two sides of a doorway are different bits,
            // so comparing the masks directly would fail even for a proper pair.
            const bool open = roomOpenings(code) & side;
            const bool backOpen = roomOpenings(roomAt(rooms, n)) & opposite(side);
            EXPECT_EQ(open, backOpen) << "cell " << i << " side " << int(side);
            if (open) {
                EXPECT_TRUE(n.x >= 0 && n.x < COLUMNS && n.y >= 0 && n.y < rows) << "cell " << i;
            }
        }
    }
    // Matching openings never lead into an empty cell, so the search counts rooms only. Fewer than
    // roomCount means that some room is cut off from the start.
    EXPECT_EQ(static_cast<int32_t>(reachable(rooms, start).size()), roomCount);
    for (auto [end, next] : {std::pair{start, nextToStart}, std::pair{exit, nextToExit}}) {
        const int32_t code = roomAt(rooms, end);
        // Asserted first because step below needs a single side, and a dead end has just one
        // opening.
        ASSERT_TRUE(isDeadEnd(code));
        EXPECT_EQ(step(end, roomOpenings(code)), next);
        // Two dead ends facing each other would form a closed pair, apart from the rest of the
        // map.
        EXPECT_FALSE(isDeadEnd(roomAt(rooms, next)));
    }
}

}  // namespace

TEST(LevelTemplates, AreCopiedExactly) {
    // Worked out from the layout table independently of the code: rooms, the sum of the codes of
    // the rooms, and the dead ends other than start and exit.
    struct Expected {
        int rooms, codeSum;
        std::vector<int32_t> deadEnds;
    };
    // The code sum catches a wrongly copied room that the room count would miss, and the dead ends
    // catch two swapped codes that leave the sum the same. Dead ends are listed in rising cell
    // order, as the loop below finds them.
    const Expected expected[12] = {
        {31, 175, {0, 13, 35, 48}}, {31, 188, {6, 13, 21, 43}}, {31, 172, {13, 14, 34, 39}},
        {31, 183, {7, 18, 42, 44}}, {31, 180, {6, 13, 14, 35}}, {31, 182, {11, 20, 21, 48}},
        {31, 186, {5, 7, 42, 48}},  {31, 169, {0, 4, 37, 38}},  {31, 184, {7, 13, 19, 36}},
        {31, 181, {2, 25, 37, 45}}, {33, 204, {4, 15, 30, 34}}, {32, 198, {3, 13, 36, 41}},
    };
    const auto& templates = levelTemplates();
    for (size_t t = 0; t < templates.size(); ++t) {
        SCOPED_TRACE("template " + std::to_string(t));
        const LevelTemplate& l = templates[t];
        ASSERT_EQ(l.rooms.size(), 49u);
        int rooms = 0, sum = 0;
        std::vector<int32_t> deadEnds;
        for (int32_t i = 0; i < 49; ++i) {
            const int32_t c = l.rooms[static_cast<size_t>(i)];
            if (c == RoomCode::NONE) continue;
            ++rooms;
            sum += c;
            if (isDeadEnd(c) && i != l.start.index() && i != l.exit.index()) deadEnds.push_back(i);
        }
        EXPECT_EQ(rooms, expected[t].rooms);
        EXPECT_EQ(sum, expected[t].codeSum);
        EXPECT_EQ(deadEnds, expected[t].deadEnds);
        expectWellFormed(l.rooms, l.start, l.exit, l.nextToStart, l.nextToExit);
    }
}

// Draws for template 0 worked out by hand: top wall lamps at 0 and 3 (the second draw repeats the
// first and is drawn again), five monsters, two chests, five events, one food, no full heal; the
// dead ends 0, 13, 35, 48 draw a chest, the key, a key again (none left: a candidate) and an event.
std::vector<double> template0Draws(double swap) {
    // BuildBmap takes these 25 values strictly in sequence, so an added, dropped or moved draw
    // shifts the meaning of everything after it. The five counts are for monsters, chests, events,
    // food and full heal. Later groups are shorter where a dead end has already taken an object:
    // one of two chests and four of five events are left.
    return {0.0, 0.0, 0.5,                       // top wall
            0.0, swap,                           // template 0, exchange or not
            0.7, 0.1, 0.6, 0.9, 0.0,             // counts
            0.5, 0.0, 0.0, 0.9,                  // dead ends
            0.0, 0.999999, 0.5, 0.5, 0.1,        // monsters
            0.25,                                // the chest left
            0.0, 0.0, 0.5, 0.99,                 // the events left
            0.5};                                // food
}

TEST(BuildBmap, ScriptedDrawsGiveTheMapWorkedOutByHand) {
    struct Case {
        bool nineRows;
        double swap;
        Cell party;
        std::map<int32_t, int32_t> objects;  // in seven-row cell indices
    };
    // Without the exchange the party starts at cell 5 and the exit is cell 43, with the boss
    // beside it at 44. Exchanged, the party starts at 43, column 1 of row 6, which the empty top
    // row moves to row 7, and the boss stands at 4. The same later draws then pick other cells,
    // because the list of candidates has changed.
    const Case cases[] = {
        {false, 0.2, {5, 0},
         {{0, 2}, {2, 1}, {3, 6}, {4, 6}, {5, 7}, {7, 1}, {13, 0}, {16, 2}, {22, 1}, {23, 1}, {28, 5},
          {30, 6}, {43, 3}, {44, 17}, {45, 6}, {46, 1}, {48, 6}}},
        // Nine rows, start and exit exchanged: the boss moves next to the new exit, and the old
        // boss cell becomes a candidate.
        {true, 0.5, {1, 7},
         {{0, 2}, {2, 1}, {3, 6}, {4, 17}, {5, 3}, {7, 6}, {8, 1}, {13, 0}, {17, 2}, {23, 1}, {28, 1},
          {30, 5}, {31, 6}, {43, 7}, {45, 6}, {46, 1}, {48, 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nineRows ? "nine rows" : "seven rows");
        auto script = std::make_unique<ScriptedRandom>(template0Draws(c.swap));
        ScriptedRandom* draws = script.get();
        RandomScope scope(std::move(script));
        const LevelMap map = BuildBmap(1, c.nineRows);
        // Every scripted value must be used; one left over means that a step made fewer draws than
        // planned.
        EXPECT_EQ(draws->remaining(), 0u);

        // The nine-row map is the seven-row layout with an empty row above and below, so each cell
        // index moves up by 7.
        const int32_t shift = c.nineRows ? COLUMNS : 0;
        const size_t cells = c.nineRows ? 63 : 49;
        EXPECT_EQ(map.topWall, (TopWall{"12a", "10a", "10a", "12a", "10a", "10a", "10a"}));
        std::vector<int32_t> rooms(static_cast<size_t>(shift), RoomCode::NONE);
        const auto& t0 = levelTemplates()[0].rooms;
        rooms.insert(rooms.end(), t0.begin(), t0.end());
        // Adds the empty bottom row for nine rows and changes nothing for seven.
        rooms.resize(cells, RoomCode::NONE);
        EXPECT_EQ(map.rooms, rooms);
        std::vector<std::optional<int32_t>> objects(cells);
        for (auto [cell, code] : c.objects) objects[static_cast<size_t>(cell + shift)] = code;
        EXPECT_EQ(map.objects, objects);
        EXPECT_EQ(map.party, c.party);
        std::vector<uint8_t> walked(cells, 0);
        walked[static_cast<size_t>(c.party.index())] = 1;
        EXPECT_EQ(map.walked, walked);
        // At the start the party's own cell is the one cell walked, and the same cell is the one
        // revealed.
        EXPECT_EQ(map.revealed, walked);
    }
}

TEST(BuildBmap, SeededMapsKeepTheirPromises) {
    std::map<size_t, int> templateCount;
    const int seeds = 6000;
    for (int seed = 0; seed < seeds; ++seed) {
        RandomScope scope(std::make_unique<SeededRandom>(static_cast<uint64_t>(seed)));
        const bool nineRows = seed % 2 == 1;
        // Levels run through 1 to 90. As 90 is even, odd seeds always meet even levels, so the
        // nine-row maps here are those of even levels.
        const LevelMap map = BuildBmap(1 + seed % 90, nineRows);
        SCOPED_TRACE("seed " + std::to_string(seed));
        const int32_t rows = nineRows ? 9 : 7;
        ASSERT_EQ(map.cells(), COLUMNS * rows);
        ASSERT_EQ(map.objects.size(), map.rooms.size());
        EXPECT_EQ(std::count(map.topWall.begin(), map.topWall.end(), "12a"), 2);
        EXPECT_EQ(std::count(map.topWall.begin(), map.topWall.end(), "10a"), 5);
        if (nineRows) {
            for (int32_t x = 0; x < COLUMNS; ++x) {
                EXPECT_EQ(map.rooms[static_cast<size_t>(x)], RoomCode::NONE);
                EXPECT_EQ(map.rooms[static_cast<size_t>(x + 8 * COLUMNS)], RoomCode::NONE);
            }
        }

        // Collects cells by object code. Looking up a code that is absent gives an empty list, so
        // the size checks below also work for food and full heal, which may be missing.
        std::map<int32_t, std::vector<int32_t>> where;
        for (int32_t i = 0; i < map.cells(); ++i) {
            if (const auto& o = map.objects[static_cast<size_t>(i)]) {
                EXPECT_NE(map.rooms[static_cast<size_t>(i)], RoomCode::NONE) << "object off the rooms at " << i;
                where[*o].push_back(i);
            }
        }
        // These four are asserted because the first element of three of the lists is read below.
        ASSERT_EQ(where[ObjectCode::KEY].size(), 1u);
        ASSERT_EQ(where[ObjectCode::EXIT].size(), 1u);
        ASSERT_EQ(where[ObjectCode::START].size(), 1u);
        ASSERT_EQ(where[ObjectCode::BOSS].size(), 1u);
        EXPECT_GE(where[ObjectCode::MONSTER].size(), 4u);
        EXPECT_LE(where[ObjectCode::MONSTER].size(), 5u);
        EXPECT_GE(where[ObjectCode::CHEST].size(), 2u);
        EXPECT_LE(where[ObjectCode::CHEST].size(), 3u);
        EXPECT_GE(where[ObjectCode::RANDOM_EVENT].size(), 4u);
        EXPECT_LE(where[ObjectCode::RANDOM_EVENT].size(), 5u);
        EXPECT_LE(where[ObjectCode::FOOD].size(), 1u);
        EXPECT_LE(where[ObjectCode::FULL_HEAL].size(), 1u);

        const Cell start = Cell::fromIndex(where[ObjectCode::START][0]);
        const Cell exit = Cell::fromIndex(where[ObjectCode::EXIT][0]);
        const Cell boss = Cell::fromIndex(where[ObjectCode::BOSS][0]);
        EXPECT_EQ(map.party, start);
        const auto& rooms = map.rooms;
        const Cell nextToStart = step(start, roomOpenings(roomAt(rooms, start)));
        // The exit is a dead end, so its single opening leads to the boss and the exit cannot be
        // reached without passing that cell.
        EXPECT_EQ(step(exit, roomOpenings(roomAt(rooms, exit))), boss);
        expectWellFormed(rooms, start, exit, nextToStart, boss);
        EXPECT_EQ(std::count(map.walked.begin(), map.walked.end(), 1), 1);
        EXPECT_TRUE(map.walked[static_cast<size_t>(start.index())]);
        EXPECT_EQ(map.revealed, map.walked);

        // Which layout it came from: its rooms without the empty rows.
        std::vector<int32_t> core(rooms.begin() + (nineRows ? COLUMNS : 0), rooms.begin() + (nineRows ? 56 : 49));
        const auto& templates = levelTemplates();
        auto it = std::find_if(templates.begin(), templates.end(), [&](const LevelTemplate& t) { return t.rooms == core; });
        // Asserted because the position is used as the template number. Objects and the exchange
        // of start and exit must therefore leave the rooms themselves unchanged.
        ASSERT_NE(it, templates.end());
        ++templateCount[static_cast<size_t>(it - templates.begin())];
    }
    // Templates 0 and 11 come up half as often as the others (1/22 against 1/11).
    for (size_t t = 0; t < 12; ++t) {
        // The shares add up to 1: ten times 1/11 and twice 1/22. Rounding a draw times 11 to the
        // nearest whole number gives just this pattern, since the two end values get half an
        // interval each. For 6000 seeds that is about 545 and 273 maps, with 20 percent allowed
        // either way.
        const double expected = seeds * (t == 0 || t == 11 ? 1.0 / 22 : 1.0 / 11);
        EXPECT_NEAR(templateCount[t], expected, expected * 0.2) << "template " << t;
    }
}
