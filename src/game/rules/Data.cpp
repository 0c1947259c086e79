/*
 * Applies the game's rules to two stored records: the save, which outlives a run, and the run
 * itself. An operation reads a fresh copy from the store, checks its arguments, changes the copy
 * and writes it back, so a record read earlier by a caller is out of date afterwards. NewGame
 * creates the run, walking, pick-ups and fights change it, and levelclear removes it. Refusals
 * leave the stored records as they were and show in the return value. A fight's record is not
 * stored here: the caller holds it, and only the heroes' hp returns through endfight.
 */
#include "game/rules/Data.h"

#include <algorithm>

#include "game/rules/BattleGeneration.h"
#include "game/rules/Draws.h"
#include "game/rules/LevelGeneration.h"
#include "platform/storage/SharedObject.h"
#include "platform/core/Trace.h"

using platform::SharedObject;
using platform::Value;

namespace game {

// getbox draws a position from 0 to 27, so repeats act as weights: 2, 3, 7, 8, 10, 11 and 13 have
// three places each, 1 has two, and 4, 5, 6, 9 and 12 have one. A change of length needs the same
// change in that draw.
const std::array<int32_t, 28> Data::CHEST_TABLE = {2, 2, 2, 3, 3, 3, 7, 7, 7, 8, 8, 8, 10, 10,
                                                   10, 11, 11, 11, 13, 13, 13, 1, 1, 4, 5, 6, 9, 12};
// Maps a shop position to the item sold there; buy takes the position, not the item code.
const std::array<int32_t, 8> Data::PURCHASE_LIST = {1, 2, 3, 12, 8, 4, 5, 6};

namespace {

template <class... A>
void refuse(const char* operation, A&&... why) {
    platform::trace(std::string("Data.") + operation + " refused:", std::forward<A>(why)...);
}

// Reads a record from a store; a stored value that is not one is logged, its file kept aside for
// recovery, and replaced by the fallback, which is stored at once so that the store is whole again.
template <class Record, class Fallback>
auto readRecord(const std::string& storeName, Fallback fallback) {
    platform::Ref<SharedObject> store = SharedObject::getLocal(storeName);
    const Value& stored = store->data().get(Data::SAVE_KEY);
    // The record starts as the fallback and is replaced only if fromValue succeeds, so an empty
    // store and a failed reading both return the fallback. An empty store is not written to.
    decltype(fallback()) record = fallback();
    if (!stored.isNullish()) {
        try {
            record = Record::fromValue(stored);
        } catch (const RecordError& e) {
            platform::trace("Data: the stored record of " + storeName + " is unusable: " + e.message());
            // The file is set aside before the new value goes in; the other way round, the data
            // meant for recovery would already be overwritten.
            store->setFileAside(e.message());
            // A save falls back to a real record that can be stored, while a missing run is an
            // empty optional and is stored as null.
            if constexpr (std::is_same_v<Record, SaveRecord>)
                store->data().set(Data::SAVE_KEY, record.toValue());
            else
                store->data().set(Data::SAVE_KEY, Value(nullptr));
            store->flush();
        }
    }
    store->close();
    return record;
}

// Replaces the whole record under its one key, so a change made to the store since the caller's
// reading is lost. Callers therefore read, change and write without another operation in between.
void writeRecord(const std::string& storeName, Value value) {
    platform::Ref<SharedObject> store = SharedObject::getLocal(storeName);
    store->data().set(Data::SAVE_KEY, std::move(value));
    store->flush();
    store->close();
}

// The run, or a logged refusal when there is none.
std::optional<RunRecord> runFor(const char* operation) {
    std::optional<RunRecord> run = Data::readRun();
    if (!run) refuse(operation, "no run is stored");
    return run;
}

// Has to pass before object() is used, since that indexes without a check.
bool cellOk(const char* operation, const RunRecord& run, int32_t n) {
    if (run.map.hasCell(n)) return true;
    refuse(operation, "no cell", n);
    return false;
}

bool cellOk(const char* operation, const RunRecord& run, int32_t x, int32_t y) {
    if (run.map.hasCell(x, y)) return true;
    refuse(operation, "no cell", x, y);
    return false;
}

// Returns a reference into the caller's copy; the change reaches the store only through a later
// writeRun.
auto& object(RunRecord& run, int32_t n) { return run.map.objects[static_cast<size_t>(n)]; }

}  // namespace

// ---- The stored records ----

SaveRecord Data::readSave() {
    return readRecord<SaveRecord>(SETTINGS_STORE, [] { return SaveRecord(); });
}

std::optional<RunRecord> Data::readRun() {
    return readRecord<RunRecord>(RUN_STORE, [] { return std::optional<RunRecord>(); });
}

void Data::writeSave(const SaveRecord& save) { writeRecord(SETTINGS_STORE, save.toValue()); }

void Data::writeRun(const std::optional<RunRecord>& run) {
    // Null stands for "no run": readRecord treats it as nothing stored and gives back an empty
    // optional.
    writeRecord(RUN_STORE, run ? run->toValue() : Value(nullptr));
}

// ---- A run ----

std::optional<RunRecord> Data::NewGame(const std::vector<std::optional<int32_t>>& heroarr, int32_t lv, bool b) {
    if (lv < 1 || lv > MAX_LEVEL) {
        refuse("NewGame", "no level", lv);
        return std::nullopt;
    }
    // An empty list passes the all_of test below, so it is this test that turns a party without
    // heroes away.
    const bool anyHero = std::any_of(heroarr.begin(), heroarr.end(), [](auto id) { return id.has_value(); });
    const bool idsOk = std::all_of(heroarr.begin(), heroarr.end(), [](auto id) { return !id || (*id >= 1 && *id <= HERO_TYPES); });
    if (heroarr.size() > PARTY_PLACES || !anyHero || !idsOk) {
        refuse("NewGame", "not a party");
        return std::nullopt;
    }
    RunRecord run;
    run.food = lv == 1 ? 90 : 60;
    run.map = BuildBmap(lv, b);
    run.party = heroarr;
    run.level = lv;
    SaveRecord save = readSave();
    // Every hero in the save starts the run at full hp, fallen ones and those outside the party
    // included.
    for (HeroRecord& h : save.heroes) h.hp = h.maxHp();
    save.pendingEvent = -1;
    writeSave(save);
    writeRun(run);
    return run;
}

std::optional<RunRecord> Data::loadgame() const { return readRun(); }

bool Data::levelclear(bool b) {
    std::optional<RunRecord> run = runFor("levelclear");
    if (!run) return false;
    SaveRecord save = readSave();
    // Only clearing the highest open level opens another. With highestLevel 4, finishing level 4
    // gives 5, while finishing level 2 again changes nothing.
    if (b && run->level == save.highestLevel && save.highestLevel < MAX_LEVEL) {
        ++save.highestLevel;
        writeSave(save);
    }
    // The run goes last, after the newly opened level is stored, so an interruption between the
    // two writes cannot lose that level. The run is removed whether or not the level was won.
    writeRun(std::nullopt);
    return true;
}

// Moves the party and counts a step, even onto a cell walked before. Food is not touched; openwalk
// charges it.
bool Data::changewalk(int32_t x, int32_t y) {
    std::optional<RunRecord> run = runFor("changewalk");
    if (!run || !cellOk("changewalk", *run, x, y)) return false;
    run->map.party = {x, y};
    ++run->steps;
    writeRun(run);
    return true;
}

// Takes one food the first time a cell is walked and nothing on later visits.
bool Data::openwalk(int32_t x, int32_t y) {
    std::optional<RunRecord> run = runFor("openwalk");
    if (!run || !cellOk("openwalk", *run, x, y)) return false;
    const auto i = static_cast<size_t>(Cell{x, y}.index());
    if (!run->map.walked[i]) {
        run->map.walked[i] = 1;
        run->map.revealed[i] = 1;
        --run->food;  // no lower limit: the play screen ends the run when the food is gone
    }
    writeRun(run);
    return true;
}

// ---- Pick-ups ----

bool Data::getkey(int32_t n) {
    std::optional<RunRecord> run = runFor("getkey");
    if (!run || !cellOk("getkey", *run, n)) return false;
    run->keyFound = true;
    object(*run, n).reset();
    writeRun(run);
    return true;
}

bool Data::getfood(int32_t n, bool m, bool f) {
    std::optional<RunRecord> run = runFor("getfood");
    if (!run || !cellOk("getfood", *run, n)) return false;
    // A loss stops at 1, so bad food alone cannot starve the party: 25 becomes 15, and 7 becomes
    // 1.
    run->food = f ? run->food + 10 : std::max(run->food - 10, 1);
    // With m set, a marker code stays on the cell in place of the food; without it the cell is
    // emptied.
    object(*run, n) = m ? std::optional<int32_t>(ObjectCode::EATEN_FOOD) : std::nullopt;
    writeRun(run);
    return true;
}

bool Data::getfullhp(int32_t n, bool m, bool gegggg) {
    std::optional<RunRecord> run = runFor("getfullhp");
    if (!run || !cellOk("getfullhp", *run, n)) return false;
    // All six heroes, not only the party; a hurt dead hero comes back at 1.
    SaveRecord save = readSave();
    for (HeroRecord& h : save.heroes) h.hp = gegggg ? h.maxHp() : std::max(h.hp - 10, 1);
    writeSave(save);
    object(*run, n) = m ? std::optional<int32_t>(ObjectCode::USED_HEAL) : std::nullopt;
    writeRun(run);
    return true;
}

bool Data::openallmap(int32_t n) {
    std::optional<RunRecord> run = runFor("openallmap");
    if (!run || !cellOk("openallmap", *run, n)) return false;
    object(*run, n).reset();
    // Only revealed is filled. walked stays as it was, so cells shown this way still cost food
    // when they are first entered.
    std::fill(run->map.revealed.begin(), run->map.revealed.end(), 1);
    writeRun(run);
    return true;
}

bool Data::getrndthing() {
    std::optional<RunRecord> run = runFor("getrndthing");
    // Needs at least 6 food, so paying 5 leaves 1 or more. Too little food is an ordinary answer
    // and is not logged.
    if (!run || run->food <= 5) return false;
    run->food -= 5;
    writeRun(run);
    return true;
}

// Returns the item code found, or 0 when there is no run or no such cell; in that case nothing
// changes.
int32_t Data::getbox(int32_t n) {
    std::optional<RunRecord> run = runFor("getbox");
    if (!run || !cellOk("getbox", *run, n)) return 0;
    SaveRecord save = readSave();
    int32_t b;
    // The free place is looked up before the draw, because a full bag changes what can be drawn.
    if (const std::optional<int32_t> place = save.firstFreeBagPlace()) {
        b = CHEST_TABLE[static_cast<size_t>(drawNear(27))];
        // Gold codes are not bag items: they leave the place free and are paid out below.
        if (isBagItem(b)) save.bag[static_cast<size_t>(*place)] = b;
    } else {
        b = drawNear(1) + ItemCode::GOLD_5;  // a full bag gives gold only
    }
    if (b == ItemCode::GOLD_5) save.gold += 5;
    if (b == ItemCode::GOLD_10) save.gold += 10;
    if (b == ItemCode::GOLD_20) save.gold += 20;
    writeSave(save);
    object(*run, n) = ObjectCode::OPENED_CHEST;
    writeRun(run);
    return b;
}

// ---- A room fight ----

std::optional<BattleRecord> Data::GetSmapData(bool Boss, Step entry, bool b) const {
    if (entry == Step::None) {
        refuse("GetSmapData", "no entry side");
        return std::nullopt;
    }
    std::optional<RunRecord> run = runFor("GetSmapData");
    if (!run) return std::nullopt;
    // The qualifier is needed: inside the class the plain name would find this member and not the
    // free function that builds the fight.
    return game::GetSmapData(*run, readSave(), Boss, entry, b);
}

bool Data::endfight(const std::array<HeroRecord, PARTY_PLACES>& arr) {
    std::optional<RunRecord> run = runFor("endfight");
    if (!run) return false;
    SaveRecord save = readSave();
    // The monster, boss or event that started the fight is gone. The run is stored at once, with
    // the save, so that a fought monster never comes back after the process ends.
    object(*run, run->map.party.index()).reset();
    for (size_t i = 0; i < PARTY_PLACES; ++i) {
        // Place i of the fight belongs to place i of the run's party, so the array has to keep the
        // party's order. Empty places are skipped.
        if (const auto id = run->partyHero(i)) {
            HeroRecord& h = save.hero(*id);
            // Only hp is carried over. Action points and damage multipliers changed during the
            // fight end with it.
            h.hp = std::clamp(arr[i].hp, 0, h.maxHp());  // a fallen hero keeps 0
        }
    }
    if (save.pendingEvent == 1) save.pendingEvent = -1;
    writeRun(run);
    writeSave(save);
    return true;
}

// ---- Small changes of the stored save ----

int32_t Data::countKill() {
    SaveRecord save = readSave();
    save.kills = std::min(save.kills + 1, MAX_COUNT);
    // heldKills acts as a lower bound that is used up once. With kills 3 and heldKills 10 the
    // result is 10; with heldKills 2 it is 4. In both cases heldKills is then cleared, so the next
    // kill counts from the stored number.
    if (save.kills < save.heldKills) save.kills = save.heldKills;
    save.heldKills = 0;
    writeSave(save);
    return save.kills;
}

namespace {
// The member pointer selects the field, and lo and hi are both allowed values. A value outside
// them is refused before the save is read.
bool setSaveSlot(const char* operation, int32_t SaveRecord::*slot, int32_t value, int32_t lo, int32_t hi) {
    if (value < lo || value > hi) {
        refuse(operation, "out of range", value);
        return false;
    }
    SaveRecord save = Data::readSave();
    save.*slot = value;
    Data::writeSave(save);
    return true;
}
}  // namespace

// The lower limit is -1 because that is the value NewGame and endfight write to clear the slot.
bool Data::setPendingEvent(int32_t outcome) { return setSaveSlot("setPendingEvent", &SaveRecord::pendingEvent, outcome, -1, 6); }
bool Data::setLevelPage(int32_t page) { return setSaveSlot("setLevelPage", &SaveRecord::levelPage, page, 0, 5); }
bool Data::setBookPage(int32_t page) { return setSaveSlot("setBookPage", &SaveRecord::bookPage, page, 0, 10); }

// ---- Economy ----

int32_t Data::cost(std::optional<int32_t> n) noexcept {
    switch (n.value_or(0)) {
        case 7: return 10;
        case 2: case 3: case 8: return 20;
        case 1: return 30;
        case 5: case 6: case 9: return 40;
        case 4: return 60;
        case 12: return 80;
        default: return 0;
    }
}

int32_t Data::buy(int32_t n) {
    if (n < 0 || n >= static_cast<int32_t>(PURCHASE_LIST.size())) {
        refuse("buy", "no shop position", n);
        return INVALID;
    }
    const int32_t item = PURCHASE_LIST[static_cast<size_t>(n)];
    // Item 1 sells for 30 and so costs 60 here.
    const int32_t price = 2 * cost(item);
    SaveRecord save = readSave();
    // Gold is tested before room, so a player short of both is told NOT_ENOUGH_GOLD.
    if (save.gold < price) return NOT_ENOUGH_GOLD;
    const std::optional<int32_t> place = save.firstFreeBagPlace();
    if (!place) return BAG_FULL;
    save.gold -= price;
    save.bag[static_cast<size_t>(*place)] = item;
    writeSave(save);
    return *place;
}

bool Data::sellbag(int32_t n) {
    if (n < 0 || n >= BAG_PLACES) {
        refuse("sellbag", "no bag place", n);
        return false;
    }
    SaveRecord save = readSave();
    auto& place = save.bag[static_cast<size_t>(n)];
    // The price is taken before the place is cleared. Selling an empty place adds 0 and still
    // returns true.
    save.gold += cost(place);
    place.reset();
    writeSave(save);
    return true;
}

namespace {

// Heals every hero place that holds a living hero (or any hero, fallenToo) by the fraction of its
// maximum, at least 1, up to the maximum.
void addhp(BattleRecord& battle, double fraction, bool fallenToo = false) {
    for (HeroRecord& h : battle.heroes) {
        if (h.isEmpty() || (h.isDead() && !fallenToo)) continue;
        // A fifth of 57 is 11.4, cut to 11, so a hero at 50 stops at the maximum of 57. A fifth of
        // 4 is cut to 0 and raised to 1.
        const int32_t part = truncate(h.maxHp() * fraction);
        h.hp = std::min(h.hp + (part < 1 ? 1 : part), h.maxHp());
    }
}

}  // namespace

// With b set the item acts on the fight record, which is changed in place for the caller to keep;
// without it only food can be used. The item leaves the bag at the very end, so each early return
// keeps it.
bool Data::usebag(BattleRecord* battle, int32_t n, bool b) {
    if (n < 0 || n >= BAG_PLACES) {
        refuse("usebag", "no bag place", n);
        return false;
    }
    SaveRecord save = readSave();
    const std::optional<int32_t> c = save.bag[static_cast<size_t>(n)];
    if (!c) return false;  // an empty place is never "used"
    const bool food = *c == ItemCode::FOOD_20 || *c == ItemCode::FOOD_40 || *c == ItemCode::FOOD_80;
    if (!b && !food) return false;
    // A run is required for any item, even one that changes only the fight.
    std::optional<RunRecord> run = runFor("usebag");
    if (!run) return false;

    if (b) {
        if (!battle) {
            refuse("usebag", "no fight record");
            return false;
        }
        // These four items need a hero whose turn it is, so an acting value outside the party
        // places is refused.
        const bool forActingHero = *c == ItemCode::AP_3 || *c == ItemCode::AP_8 || *c == ItemCode::DAMAGE_4 ||
                                   *c == ItemCode::DAMAGE_8;
        const int32_t acting = battle->acting;
        if (forActingHero && (acting < 0 || acting >= PARTY_PLACES)) {
            refuse("usebag", "no hero is acting");
            return false;
        }
        // Stays null for items that do not aim at one hero; the four cases that use the pointer
        // are the same four listed in forActingHero.
        HeroRecord* hero = forActingHero ? &battle->heroes[static_cast<size_t>(acting)] : nullptr;
        switch (*c) {
            case ItemCode::REVIVE:
                addhp(*battle, 0.2, true);
                // A hero with no action points gets the full amount; one who still has some keeps
                // that number.
                for (HeroRecord& h : battle->heroes)
                    if (!h.isEmpty() && h.ap == 0) h.ap = h.fullAp();
                break;
            case ItemCode::HEAL_20: addhp(*battle, 0.2); break;
            case ItemCode::HEAL_60: addhp(*battle, 0.6); break;
            // Added on top without a limit, so the hero may hold more than fullAp.
            case ItemCode::AP_3: hero->ap += 3; break;
            case ItemCode::AP_8: hero->ap += 8; break;
            case ItemCode::DAMAGE_4: hero->damageMultiplier = 4; break;
            case ItemCode::DAMAGE_8: hero->damageMultiplier = 8; break;
            default: break;
        }
    }
    if (food) {
        run->food += *c == ItemCode::FOOD_20 ? 20 : *c == ItemCode::FOOD_40 ? 40 : 80;
        writeRun(run);
    }
    save.bag[static_cast<size_t>(n)].reset();
    writeSave(save);
    return true;
}

int32_t Data::upgrade(int32_t n, int32_t m) {
    struct Kind {
        int32_t HeroRecord::*count;
        int32_t basePrice;
    };
    // n indexes this table, so its order has to agree with UPGRADE_HP and UPGRADE_AP, which are
    // compared with n below.
    static constexpr Kind KINDS[] = {{&HeroRecord::attackUps, 70}, {&HeroRecord::defenceUps, 60},
                                     {&HeroRecord::hpUps, 40}, {&HeroRecord::apUps, 200}};
    if (n < 0 || n > 3 || m < 1 || m > HERO_TYPES) {
        refuse("upgrade", "no kind", n, "or hero", m);
        return INVALID;
    }
    SaveRecord save = readSave();
    HeroRecord& hero = save.hero(m);
    int32_t& count = hero.*(KINDS[n].count);
    // The price grows by the base with each upgrade bought: a hero with two hp upgrades pays 40 *
    // 3 = 120 for the third.
    const int32_t price = KINDS[n].basePrice * (count + 1);
    if (save.gold < price) return NOT_ENOUGH_GOLD;
    if (count >= MAX_UPGRADES) return AT_MAXIMUM;
    save.gold -= price;
    // count refers to the hero's own field, so fullAp below already includes the new upgrade.
    // Refilling before this line would miss it.
    ++count;
    if (n == UPGRADE_HP) hero.hp += 10;  // a fallen hero too
    if (n == UPGRADE_AP) hero.ap = hero.fullAp();
    writeSave(save);
    return DONE;
}

bool Data::lock() {
    SaveRecord save = readSave();
    // Five places exist; there is no sixth to open.
    if (save.partyPlaces >= PARTY_PLACES) {
        refuse("lock", "all party places are open");
        return false;
    }
    // The third place costs 200, the fourth 400 and the fifth 800; the check above keeps other
    // values of five or more away from the last price.
    const int32_t price = save.partyPlaces == 2 ? 200 : save.partyPlaces == 3 ? 400 : 800;
    if (save.gold - price < 0) return false;
    save.gold -= price;
    ++save.partyPlaces;
    writeSave(save);
    return true;
}

// Adds a drawn amount to the saved gold and returns it, or 0 when refused. m is the event's cell
// and matters only for AWARD_EVENT.
int32_t Data::everyaward(int32_t n, int32_t m) {
    int32_t amount = 0;
    switch (n) {
        case AWARD_DAILY:
        case AWARD_ADVERT:
            // Gives 30 to 50 gold and needs no run.
            amount = drawNear(20) + 30;
            break;
        case AWARD_EXIT_BOX:
        case AWARD_LOST_BOX:
        case AWARD_EVENT: {
            std::optional<RunRecord> run = runFor("everyaward");
            if (!run) return 0;
            // On level 10 the fixed part is 20 + 20 / 3 = 26, so the box holds 26 to 36.
            if (n == AWARD_EXIT_BOX) {
                // int(near(r × 10) + 20 + int(level × 2) / 3): the whole sum is truncated and the
                // other terms are whole, so whole-number division gives the same result.
                amount = drawNear(10) + 20 + run->level * 2 / 3;
            } else if (n == AWARD_LOST_BOX) {
                // int(walked / 5 + 1), the same way.
                amount = static_cast<int32_t>(std::count(run->map.walked.begin(), run->map.walked.end(), 1)) / 5 + 1;
            } else {
                if (!cellOk("everyaward", *run, m)) return 0;
                amount = drawNear(30) + 10;
                // The event is removed from its cell, so it cannot pay a second time.
                object(*run, m).reset();
                writeRun(run);
            }
            break;
        }
        default:
            refuse("everyaward", "no award kind", n);
            return 0;
    }
    SaveRecord save = readSave();
    // The total stops at MAX_COUNT, but the amount returned is the one drawn, even if the limit
    // cut part of it off.
    save.gold = std::min(save.gold + amount, MAX_COUNT);
    writeSave(save);
    return amount;
}

}  // namespace game
