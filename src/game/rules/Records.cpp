/*
 * Converts the hero, save, map and run records to and from nested lists in which a value is known
 * only by its position. Each toValue writes the slots in a fixed order and the matching fromValue
 * reads them by the same numbers, so the two must change together, and a new order would misread
 * what is already stored. Reading goes through Slots, which throws RecordError for a wrong kind or
 * length and clamps plain counts into range. Codes, ids and positions are refused instead of
 * clamped, because a clamped one would name a different thing. The file also holds the openings of
 * the room pieces and the starting values of the heroes.
 */
#include "game/rules/Records.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Numbers.h"
#include "platform/core/Trace.h"

using platform::Array;
using platform::Value;

namespace game {

namespace {

// Reads the slots of one stored array. Kinds and lengths that do not match the record make it
// unusable (RecordError); a whole number outside its range is clamped into it, since everything
// else of the record can still be trusted.
class Slots {
public:
    // The path is set before the checks run, so an error can already name the list at fault.
    Slots(const Value& v, std::string path, size_t minLength, size_t maxLength) : mPath(std::move(path)) {
        if (!v.isArray()) fail("not a list");
        mArray = &v.array();
        const size_t n = mArray->length();
        if (n < minLength || n > maxLength)
            fail("has " + std::to_string(n) + " slots, expected " + std::to_string(minLength) +
                 (maxLength != minLength ? " to " + std::to_string(maxLength) : std::string()));
    }

    size_t length() const { return mArray->length(); }
    const Value& at(size_t i) const { return mArray->at(i); }
    std::string path(size_t i) const { return mPath + "[" + std::to_string(i) + "]"; }

    [[noreturn]] void fail(const std::string& what) const { throw RecordError(mPath + " " + what); }
    [[noreturn]] void fail(size_t i, const std::string& what) const { throw RecordError(path(i) + " " + what); }

    // Refuses a fraction or a number beyond 32 bits before converting, then clamps: gold stored as
    // -5 with lo 0 is read as 0 and logged. lo must not exceed hi, as std::clamp requires. Without
    // a range the number comes back unchanged, for callers that check a code themselves.
    int32_t whole(size_t i, int32_t lo = INT32_MIN, int32_t hi = INT32_MAX) const {
        const Value& v = at(i);
        if (!v.isNumeric() || !platform::isInt32Value(v.number())) fail(i, "is not a whole number");
        const int32_t n = v.toInt();
        const int32_t clamped = std::clamp(n, lo, hi);
        if (clamped != n) platform::trace("Clamped a stored value out of range:", path(i), n, "->", clamped);
        return clamped;
    }
    bool boolean(size_t i) const {
        if (!at(i).isBoolean()) fail(i, "is not a Boolean");
        return at(i).boolean();
    }
    // The child extends the path, so a bad fourth flag in the save's second slot is reported as
    // save[1][3].
    Slots list(size_t i, size_t minLength, size_t maxLength) const {
        return Slots(at(i), path(i), minLength, maxLength);
    }
    Cell cell(size_t i) const {
        Slots c = list(i, 2, 2);
        return {c.whole(0), c.whole(1)};
    }
    // An empty code slot: nothing, undefined or null.
    bool empty(size_t i) const { return i >= length() || at(i).isNullish(); }

private:
    std::string mPath;
    // Not owned: it points into the Value given to the constructor, which must outlive this
    // reader.
    const Array* mArray = nullptr;
};

Value cellValue(Cell c) { return Value::newArray({c.x, c.y}); }

// An empty place is written as null, not left out, so the places after it keep their positions.
Value optionalValue(const std::optional<int32_t>& v) { return v ? Value(*v) : Value(nullptr); }

template <class Flags>
Value flagsValue(const Flags& flags) {
    auto a = platform::makeRef<Array>();
    a->items.reserve(flags.size());
    // The cast matters because the map's flags are held as bytes, while Slots::boolean accepts
    // nothing but a Boolean when they are read back.
    for (auto f : flags) a->push(Value(static_cast<bool>(f)));
    return Value(a);
}

// The list must have exactly n flags, one for each cell; a shorter or longer one makes the record
// unusable.
std::vector<uint8_t> readFlags(const Slots& s, size_t i, size_t n) {
    Slots f = s.list(i, n, n);
    std::vector<uint8_t> out(n);
    for (size_t k = 0; k < n; ++k) out[k] = f.boolean(k);
    return out;
}

}  // namespace

// The position in the table is the piece code used by the layouts and the stored maps, so entries
// must not be reordered. Code 9, for example, opens down and right.
uint8_t roomOpenings(int32_t code) noexcept {
    static constexpr uint8_t OPEN[15] = {
        SIDE_UP, SIDE_DOWN, SIDE_LEFT, SIDE_RIGHT,                       // dead ends
        SIDE_UP | SIDE_DOWN, SIDE_LEFT | SIDE_RIGHT,                    // straight
        SIDE_UP | SIDE_LEFT, SIDE_UP | SIDE_RIGHT, SIDE_DOWN | SIDE_LEFT, SIDE_DOWN | SIDE_RIGHT,  // corners
        SIDE_UP | SIDE_DOWN | SIDE_LEFT, SIDE_UP | SIDE_DOWN | SIDE_RIGHT,  // T pieces
        SIDE_UP | SIDE_LEFT | SIDE_RIGHT, SIDE_DOWN | SIDE_LEFT | SIDE_RIGHT,
        SIDE_UP | SIDE_DOWN | SIDE_LEFT | SIDE_RIGHT,                     // crossing
    };
    // The range test comes before the lookup, so NONE and unknown codes have no openings.
    // RoomCode::MAX may not go beyond 14, the last entry.
    return code >= 0 && code <= RoomCode::MAX ? OPEN[code] : 0;
}

// ---- HeroRecord ----

HeroRecord heroinfo(int32_t id) {
    // Starts from values common to all heroes, then adds what sets each id apart: hero 3 gets
    // attack 4 + 4 = 8, move 2 + 1 = 3 and range 3. An unknown id keeps the common values and is
    // not refused here.
    HeroRecord h;
    h.baseHp = 30;
    h.baseAttack = 4;
    h.baseAp = 2;
    h.move = 2;
    h.damageMultiplier = 1;
    h.baseDefence = 1;
    h.id = id;
    switch (id) {
        case 1: h.baseHp += 20; h.range = 1; h.baseAttack += 2; break;
        case 2: h.baseAp += 1; h.range = 2; break;
        case 3: h.baseAttack += 4; h.move += 1; h.range = 3; break;
        case 4: h.baseAp += 1; h.move += 1; h.range = 3; break;
        case 5: h.baseHp += 10; h.baseAp += 1; h.range = 2; break;
        case 6: h.baseHp += 10; h.baseDefence += 2; h.range = 1; break;
        default: break;
    }
    // Set after the switch, because the full values depend on the base values it changes.
    h.hp = h.maxHp();
    h.ap = h.fullAp();
    h.damageMultiplier = 1;
    return h;
}

Value HeroRecord::toValue() const {
    // The current hp and ap sit in slots 1 and 4, among the base values, and apUps comes last in
    // slot 15, apart from the other upgrade counts.
    return Value::newArray({cellValue(cell), hp, baseHp, baseAttack, ap, baseAp, move, damageMultiplier,
                            baseDefence, attackUps, hpUps, defenceUps, range, mark, id, apUps});
}

HeroRecord HeroRecord::fromValue(const Value& v) {
    Slots s(v, "hero", SLOTS, SLOTS);
    HeroRecord h;
    h.cell = s.cell(0);
    h.baseHp = s.whole(2, 0, MAX_COUNT);
    h.baseAttack = s.whole(3, 0, MAX_COUNT);
    h.baseAp = s.whole(5, 0, MAX_COUNT);
    h.move = s.whole(6, 0, MAX_COUNT);
    h.damageMultiplier = s.whole(7, 0, MAX_COUNT);
    h.baseDefence = s.whole(8, 0, MAX_COUNT);
    h.attackUps = s.whole(9, 0, MAX_UPGRADES);
    h.hpUps = s.whole(10, 0, MAX_UPGRADES);
    h.defenceUps = s.whole(11, 0, MAX_UPGRADES);
    h.range = s.whole(12, 0, MAX_COUNT);
    h.mark = s.boolean(13);
    // Taken without a range; SaveRecord::fromValue compares it with the hero's position.
    h.id = s.whole(14);
    h.apUps = s.whole(15, 0, MAX_UPGRADES);
    // Read out of slot order, because the upper limit comes from maxHp(), which needs the fields
    // loaded above.
    h.hp = s.whole(1, 0, h.maxHp());
    h.ap = s.whole(4, 0, MAX_COUNT);
    return h;
}

// ---- SaveRecord ----

std::array<HeroRecord, HERO_TYPES> SaveRecord::firstHeroes() {
    std::array<HeroRecord, HERO_TYPES> heroes;
    for (int32_t id = 1; id <= HERO_TYPES; ++id) heroes[static_cast<size_t>(id - 1)] = heroinfo(id);
    return heroes;
}

// Ids start at 1 and the array at 0, so hero 6 is at index 5. Any other id throws RangeError
// instead of reaching outside the array.
HeroRecord& SaveRecord::hero(int32_t id) {
    if (id < 1 || id > HERO_TYPES) throw platform::RangeError("No hero of id " + std::to_string(id));
    return heroes[static_cast<size_t>(id - 1)];
}

// The cast only shares the range check; the other overload changes nothing itself, and the result
// is const again.
const HeroRecord& SaveRecord::hero(int32_t id) const { return const_cast<SaveRecord*>(this)->hero(id); }

// Gives the lowest free place, or nullopt when the bag is full.
std::optional<int32_t> SaveRecord::firstFreeBagPlace() const noexcept {
    for (int32_t i = 0; i < BAG_PLACES; ++i)
        if (!bag[static_cast<size_t>(i)]) return i;
    return std::nullopt;
}

Value SaveRecord::toValue() const {
    auto bagList = platform::makeRef<Array>();
    for (const auto& place : bag) bagList->push(optionalValue(place));
    Value out = Value::newArray({gold, flagsValue(unlocked)});
    Array& a = out.array();
    // The heroes are written as slots of the save itself, not as a nested list. With gold and the
    // unlocked flags before them they fill slots 2 to 7, which is why the bag is slot 8 in
    // fromValue.
    for (const auto& h : heroes) a.push(h.toValue());
    // The order of this list fixes slots 8 to 15.
    for (Value v : {Value(bagList), Value(highestLevel), Value(partyPlaces), Value(bookPage), Value(pendingEvent),
                    Value(heldKills), Value(kills), Value(levelPage)})
        a.push(std::move(v));
    return out;
}

SaveRecord SaveRecord::fromValue(const Value& v) {
    Slots s(v, "save", SLOTS, SLOTS);
    SaveRecord r;
    r.gold = s.whole(0, 0, MAX_COUNT);
    Slots unlockedList = s.list(1, HERO_TYPES, HERO_TYPES);
    for (size_t i = 0; i < HERO_TYPES; ++i) r.unlocked[i] = unlockedList.boolean(i);
    for (size_t i = 0; i < HERO_TYPES; ++i) {
        HeroRecord h = HeroRecord::fromValue(s.at(2 + i));
        // hero(id) finds a hero by position alone, so a record with another id here would be
        // handed out as the wrong hero.
        if (h.id != static_cast<int32_t>(i) + 1 || h.isEmpty()) s.fail(2 + i, "is not hero " + std::to_string(i + 1));
        r.heroes[i] = h;
    }
    // The first bag is an empty list, and a used or sold place may hold "" or an empty list: all
    // of these, like null, are a free place.
    Slots bagList = s.list(8, 0, BAG_PLACES);
    for (size_t i = 0; i < bagList.length(); ++i) {
        const Value& place = bagList.at(i);
        if (place.isNullish() || (place.isString() && place.string().empty()) ||
            (place.isArray() && place.array().length() == 0))
            continue;
        const int32_t code = bagList.whole(i);
        if (!isBagItem(code)) bagList.fail(i, "is not an item");
        // The item keeps its own place, so gaps stay where they were and places beyond a shorter
        // list stay free.
        r.bag[i] = code;
    }
    // From here on a value out of range is moved to the nearest limit: a highest level of 0
    // becomes 1. The lower limit of -1 for pendingEvent keeps the value that means none.
    r.highestLevel = s.whole(9, 1, MAX_LEVEL);
    r.partyPlaces = s.whole(10, 2, PARTY_PLACES);
    r.bookPage = s.whole(11, 0, 10);
    r.pendingEvent = s.whole(12, -1, 6);
    r.heldKills = s.whole(13, 0, MAX_COUNT);
    r.kills = s.whole(14, 0, MAX_COUNT);
    r.levelPage = s.whole(15, 0, 5);
    return r;
}

// ---- LevelMap ----

Value LevelMap::toValue() const {
    auto wall = platform::makeRef<Array>();
    for (const auto& t : topWall) wall->push(Value(t));
    auto grid = platform::makeRef<Array>();
    for (int32_t c : rooms) grid->push(Value(c));
    auto objs = platform::makeRef<Array>();
    for (const auto& o : objects) objs->push(optionalValue(o));
    return Value::newArray({Value(wall), Value(grid), Value(objs), cellValue(party), flagsValue(walked),
                            flagsValue(revealed)});
}

LevelMap LevelMap::fromValue(const Value& v) {
    Slots s(v, "map", SLOTS, SLOTS);
    LevelMap m;
    Slots wall = s.list(0, COLUMNS, COLUMNS);
    for (size_t i = 0; i < COLUMNS; ++i) {
        const Value& t = wall.at(i);
        if (!t.isString() || (t.string() != WALL && t.string() != WALL_LAMP)) wall.fail(i, "is not a wall tile");
        m.topWall[i] = t.string();
    }
    // The length test lets through anything from 49 to 63 slots, so the next test is needed to
    // refuse, say, 56, which would be eight rows. The count found here then sets the size of the
    // object and flag lists.
    Slots grid = s.list(1, COLUMNS * ROWS, COLUMNS * NINE_ROWS);
    const size_t cells = grid.length();
    if (cells != COLUMNS * ROWS && cells != COLUMNS * NINE_ROWS) grid.fail("is neither 7 nor 9 rows");
    m.rooms.resize(cells);
    for (size_t i = 0; i < cells; ++i) {
        const int32_t code = grid.whole(i);
        if (code < RoomCode::NONE || code > RoomCode::MAX) grid.fail(i, "is not a room piece");
        m.rooms[i] = code;
    }
    // Cells past the end of a shorter list hold nothing.
    Slots objs = s.list(2, 0, cells);
    // Sized to the full grid first, so objects can be indexed like rooms even when the stored list
    // is shorter.
    m.objects.assign(cells, std::nullopt);
    for (size_t i = 0; i < objs.length(); ++i) {
        if (objs.empty(i)) continue;
        const int32_t code = objs.whole(i);
        if (!isObjectCode(code)) objs.fail(i, "is not an object");
        m.objects[i] = code;
    }
    m.party = s.cell(3);
    // Tested after the grid is loaded, since the number of rows decides how far down the party may
    // stand: y = 8 fits nine rows but not seven.
    if (!m.hasCell(m.party.x, m.party.y)) s.fail(3, "is outside the map");
    m.walked = readFlags(s, 4, cells);
    m.revealed = readFlags(s, 5, cells);
    return m;
}

// ---- RunRecord ----

Value RunRecord::toValue() const {
    auto ids = platform::makeRef<Array>();
    for (const auto& id : party) ids->push(optionalValue(id));
    return Value::newArray({food, map.toValue(), Value(ids), level, steps, keyFound});
}

RunRecord RunRecord::fromValue(const Value& v) {
    Slots s(v, "run", SLOTS, SLOTS);
    RunRecord r;
    // Unlike the other counts, food may be negative and is kept that way.
    r.food = s.whole(0, -MAX_COUNT, MAX_COUNT);
    r.map = LevelMap::fromValue(s.at(1));
    Slots ids = s.list(2, 1, PARTY_PLACES);
    // All places start empty and an empty slot is skipped, so a hero behind a gap keeps its party
    // place.
    r.party.resize(ids.length());
    bool anyHero = false;
    for (size_t i = 0; i < ids.length(); ++i) {
        if (ids.empty(i)) continue;
        const int32_t id = ids.whole(i);
        // Refused here, because SaveRecord::hero would throw for such an id later.
        if (id < 1 || id > HERO_TYPES) ids.fail(i, "is not a hero id");
        r.party[i] = id;
        anyHero = true;
    }
    // A list of empty places passes the length test, so a party without any hero has to be caught
    // separately.
    if (!anyHero) ids.fail("holds no hero");
    r.level = s.whole(3, 1, MAX_LEVEL);
    r.steps = s.whole(4, 0, MAX_COUNT);
    r.keyFound = s.boolean(5);
    return r;
}

}  // namespace game
