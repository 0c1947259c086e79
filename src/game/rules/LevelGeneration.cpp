/*
 * Builds a new level map from one of twelve fixed seven-row room layouts. BuildBmap draws the wall
 * first, then has Bmap pick and reshape a copy of a layout, and passes that copy to GetMob, which
 * fills its rooms with objects. The layouts are turned into LevelTemplate values once and shared,
 * so changes are made to copies. The random numbers are used up in call order, so moving a draw
 * changes the map that a given random sequence leads to.
 */
#include "game/rules/LevelGeneration.h"

#include "game/rules/Draws.h"

namespace game {

namespace {

// A fixed array instead of a vector lets the table be constexpr. The four cells must agree with
// the codes: in layout 0 the start (5, 0) holds code 2, open to the left, so nextToStart is (4,
// 0).
struct Layout {
    Cell start, exit, nextToStart, nextToExit;
    std::array<int32_t, COLUMNS * ROWS> rooms;
};

// The layouts exactly as built; a test checks their shape (matching neighbours, one connected
// room graph, dead ends at start and exit).
constexpr Layout LAYOUTS[12] = {
    // 0
    {{5, 0}, {1, 6}, {4, 0}, {2, 6},
     { 1, -1,  9,  5,  5,  2, -1,
       7,  5, 10, -1, -1,  9,  2,
      -1, -1, 11,  5,  5,  6, -1,
       9,  5, 10, -1, -1, -1, -1,
       4, -1,  7,  5, 13,  5,  8,
       0, -1, -1, -1,  4, -1,  4,
      -1,  3,  5,  5,  6, -1,  0}},
    // 1
    {{0, 0}, {6, 6}, {1, 0}, {5, 6},
     { 3,  5,  8, -1,  9,  5,  2,
      -1, -1, 11, 13,  6, -1,  1,
       9,  5,  6,  4, -1,  9,  6,
       0, -1, -1, 11,  5, 12,  8,
      -1, -1, -1,  4, -1, -1,  4,
      -1, -1, -1,  4, -1,  9,  6,
      -1,  3,  5,  6, -1,  7,  2}},
    // 2
    {{3, 0}, {5, 6}, {4, 0}, {4, 6},
     { 9,  8, -1,  3,  8, -1, -1,
       4,  4, -1, -1,  4, -1,  1,
       0, 11,  5,  5, 14,  5,  6,
      -1,  4, -1, -1,  7,  5,  8,
      -1, 11,  5,  8, -1, -1,  0,
      -1,  4, -1,  7,  2, -1, -1,
      -1,  7,  5,  5,  5,  2, -1}},
    // 3
    {{6, 1}, {1, 0}, {6, 2}, {2, 0},
     {-1,  3,  8, -1, -1, -1, -1,
       1, -1,  4, -1, -1, -1,  1,
       4, -1,  4, -1,  1, -1,  4,
       7,  5, 12,  8,  7,  8,  4,
      -1, -1,  9, 12,  8,  7, 10,
       9,  5,  6, -1, 11,  5,  6,
       0, -1,  3,  5,  6, -1, -1}},
    // 4
    {{1, 0}, {5, 6}, {2, 0}, {4, 6},
     {-1,  3,  5,  8, -1,  9,  2,
      -1, -1, -1,  4, -1,  4,  1,
       3,  5,  8, 11,  5, 10,  4,
      -1, -1,  7,  6, -1,  4,  4,
      -1,  9,  5, 13,  5, 12,  6,
       3,  6, -1,  4, -1, -1, -1,
      -1, -1, -1,  7,  5,  2, -1}},
    // 5
    {{1, 0}, {6, 5}, {1, 1}, {6, 4},
     {-1,  1, -1, -1, -1, -1, -1,
      -1,  4, -1,  9,  2, -1, -1,
      -1,  4,  9,  6,  9,  5,  2,
       1, 11,  6, -1,  4,  9,  8,
       4,  4, -1,  9, 12,  6,  4,
       7, 12,  5, 10, -1, -1,  0,
      -1, -1, -1,  7,  5,  5,  2}},
    // 6
    {{3, 0}, {3, 6}, {4, 0}, {3, 5},
     {-1, -1, -1,  3,  8,  3,  8,
       3,  8, -1, -1,  7, 13,  6,
      -1,  7,  5,  8, -1,  4, -1,
       9, 13,  5, 12,  5, 10, -1,
       4,  4, -1, -1, -1,  4, -1,
       4,  7,  5,  8, -1,  4, -1,
       0, -1, -1,  0, -1,  7,  2}},
    // 7
    {{6, 6}, {0, 6}, {6, 5}, {0, 5},
     { 1, -1, -1, -1,  3,  5,  8,
       7,  8, -1, -1, -1, -1,  4,
      -1, 11,  5, 13,  5, 13, 10,
      -1,  4, -1,  4, -1,  4,  4,
      -1,  4,  9,  6, -1,  4,  4,
       9,  6,  0,  3,  5,  6,  4,
       0, -1, -1, -1, -1, -1,  0}},
    // 8
    {{2, 6}, {2, 2}, {3, 6}, {2, 1},
     { 9,  5,  5, 13, 13,  5,  8,
       0, -1,  9,  6,  4, -1,  0,
      -1, -1,  0, -1,  4,  3,  8,
      -1, -1,  9,  5, 10, -1,  4,
      -1,  9,  6, -1,  7, 13,  6,
      -1,  0, -1, -1, -1,  4, -1,
      -1, -1,  3,  5,  5,  6, -1}},
    // 9
    {{0, 2}, {4, 2}, {0, 3}, {5, 2},
     {-1, -1,  1, -1, -1, -1, -1,
      -1, -1,  4, -1, -1, -1, -1,
       1, -1,  7,  8,  3,  5,  8,
       4, -1, -1,  4,  3,  8,  4,
       7, 13,  5, 12,  8,  7, 10,
      -1,  4,  1, -1,  7,  5, 10,
      -1,  7,  6,  3,  5,  5,  6}},
    // 10
    {{3, 1}, {0, 3}, {4, 1}, {0, 4},
     {-1, -1, -1, -1,  3,  8, -1,
      -1, -1, -1,  3,  8,  7,  8,
      -1,  3,  8, -1,  7, 13,  6,
       1, -1,  7,  8, -1,  4, -1,
       4,  9,  2,  4, -1,  4,  1,
       4,  4,  9, 12,  5, 10,  4,
       7, 12,  6, -1, -1,  7,  6}},
    // 11
    {{0, 0}, {5, 4}, {0, 1}, {5, 5},
     { 1, -1, -1,  1, -1, -1, -1,
       4, -1,  9,  6, -1, -1,  1,
       7,  8,  4, -1,  9,  5,  6,
      -1,  7, 12, 13,  6, -1, -1,
      -1, -1, -1,  4, -1,  1, -1,
       9,  2,  9,  6,  9,  6,  1,
       7,  5, 12,  5, 12,  5,  6}},
};

std::array<LevelTemplate, 12> makeTemplates() {
    std::array<LevelTemplate, 12> out;
    for (size_t t = 0; t < 12; ++t) {
        const Layout& l = LAYOUTS[t];
        // The order differs from Layout: here the rooms come third, before the two neighbour
        // cells.
        out[t] = {l.start, l.exit, std::vector<int32_t>(l.rooms.begin(), l.rooms.end()), l.nextToStart, l.nextToExit};
    }
    return out;
}

}  // namespace

const std::array<LevelTemplate, 12>& levelTemplates() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::array<LevelTemplate, 12> templates = makeTemplates();
    return templates;
}

TopWall BuildBmaptopwall() {
    TopWall wall;
    wall.fill(std::string(WALL));
    // near(r × 6) gives each edge column a chance of 1/12 and each inner column 1/6.
    wall[static_cast<size_t>(drawIndex(COLUMNS))] = WALL_LAMP;
    // Redraw until a second column comes up; this ends with probability 1.
    for (;;) {
        const size_t k = static_cast<size_t>(drawIndex(COLUMNS));
        // A repeat of the first column is drawn again, so the number of draws used here varies.
        if (wall[k] != WALL_LAMP) {
            wall[k] = WALL_LAMP;
            return wall;
        }
    }
}

LevelTemplate Bmap(bool nineRows) {
    // The scale 11 is the last valid index and must stay one less than the number of layouts.
    // Layouts 0 and 11 come up with chance 1/22 each, the others with 1/11.
    LevelTemplate t = levelTemplates()[static_cast<size_t>(drawNear(11))];
    if (nineRows) {
        t.rooms.insert(t.rooms.begin(), COLUMNS, RoomCode::NONE);
        t.rooms.insert(t.rooms.end(), COLUMNS, RoomCode::NONE);
        // The empty row added on top pushes every room down by one, so the cells must follow: (5,
        // 0) at index 5 becomes (5, 1) at index 12.
        for (Cell* c : {&t.start, &t.exit, &t.nextToStart, &t.nextToExit}) c->y += 1;
    }
    // Both pairs must swap together, since GetMob puts the boss on nextToExit and it has to stand
    // beside the new exit.
    if (drawNear(1) == 1) {
        std::swap(t.start, t.exit);
        std::swap(t.nextToStart, t.nextToExit);
    }
    return t;
}

// Works in two passes. The first fixes start, exit and boss and lets dead ends draw a key, chest
// or event; the second deals what is left of each count over the remaining rooms. Cells without a
// room, and rooms that get nothing, stay nullopt.
std::vector<std::optional<int32_t>> GetMob(const LevelTemplate& layout) {
    const auto cells = static_cast<int32_t>(layout.rooms.size());
    // Counts in this order: monsters, chests, random events, food, full heals; one key.
    struct Kind {
        int32_t code;
        int32_t left;
    };
    // drawNear(1) is 0 or 1 with equal chance, so there are 4 or 5 monsters, 2 or 3 chests, 4 or 5
    // events, and at most one food and one heal.
    int32_t monsters = drawNear(1) + 4;
    int32_t chests = drawNear(1) + 2;
    int32_t events = drawNear(1) + 4;
    int32_t food = drawNear(1);
    int32_t heals = drawNear(1);
    int32_t keys = 1;

    std::vector<std::optional<int32_t>> objects(static_cast<size_t>(cells));
    std::vector<int32_t> candidates;
    const int32_t start = layout.start.index(), exit = layout.exit.index(), boss = layout.nextToExit.index();
    for (int32_t i = 0; i < cells; ++i) {
        const int32_t room = layout.rooms[static_cast<size_t>(i)];
        auto& cell = objects[static_cast<size_t>(i)];
        if (room == RoomCode::NONE) continue;
        // Start and exit are dead ends too, so they must be tested before that branch or they
        // could receive a key or a chest.
        if (i == start) {
            cell = ObjectCode::START;
        } else if (i == exit) {
            cell = ObjectCode::EXIT;
        } else if (i == boss) {
            cell = ObjectCode::BOSS;
        } else if (isDeadEnd(room)) {
            // near(r × 2) gives 0, 1 and 2 with chances 1/4, 1/2 and 1/4. When the count drawn for
            // is used up, the room becomes a candidate and may still get an object in the second
            // pass.
            const int32_t d = drawNear(2);
            if (d == 0 && keys > 0) {
                cell = ObjectCode::KEY;
                --keys;
            } else if (d == 1 && chests > 0) {
                cell = ObjectCode::CHEST;
                --chests;
            } else if (d == 2 && events > 0) {
                cell = ObjectCode::RANDOM_EVENT;
                --events;
            } else {
                candidates.push_back(i);
            }
        } else {
            candidates.push_back(i);
        }
    }

    // These are remainders: of 3 chests with one already in a dead end, 2 are dealt here, and the
    // key is dealt only if no dead end took it.
    const Kind kinds[] = {{ObjectCode::MONSTER, monsters}, {ObjectCode::CHEST, chests},
                          {ObjectCode::RANDOM_EVENT, events}, {ObjectCode::KEY, keys},
                          {ObjectCode::FOOD, food}, {ObjectCode::FULL_HEAL, heals}};
    for (const Kind& kind : kinds) {
        for (int32_t n = 0; n < kind.left; ++n) {
            // drawIndex needs a non-empty list. Each layout has at least 31 rooms, 28 without
            // start, exit and boss, and the counts add up to at most 16; larger counts or a
            // smaller layout must still leave enough rooms.
            const auto k = static_cast<size_t>(drawIndex(candidates.size()));
            objects[static_cast<size_t>(candidates[k])] = kind.code;
            // Taking the cell out keeps it to one object. Erasing in place also keeps index order,
            // so the first and last rooms left stay the less likely ones.
            candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(k));
        }
    }
    return objects;
}

LevelMap BuildBmap(int32_t /*lv*/, bool nineRows) {
    LevelMap map;
    map.topWall = BuildBmaptopwall();
    const LevelTemplate layout = Bmap(nineRows);
    map.rooms = layout.rooms;
    map.objects = GetMob(layout);
    map.party = layout.start;
    // Only the start cell is walked and revealed on a new map.
    map.walked.assign(layout.rooms.size(), 0);
    // The index comes from the drawn layout, after any added row and exchange of start and exit.
    map.walked[static_cast<size_t>(layout.start.index())] = 1;
    map.revealed = map.walked;
    return map;
}

}  // namespace game
