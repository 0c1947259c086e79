#pragma once
// The rules of the game. Data holds no state: every operation opens the store it needs, reads the
// record, changes its own copy, writes it back and flushes at once. Screens never write a whole
// copy of the save back themselves; they call the small operations here that change one thing in
// the save as it is stored now.
//
// Every argument that indexes a record (a cell, a bag place, a shop position, a hero id, a kind)
// is checked: an operation refused for it changes nothing, logs why and returns its refusal value
// (false, INVALID, or 0 gold). So does an operation that needs a run when none is stored.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/rules/Records.h"
#include "platform/core/Object.h"

namespace game {

class Data : public platform::Object {
public:
    // Stores and their key; the settings store also holds the keys of the settings mailbox.
    static inline const std::string SETTINGS_STORE = "Gloamreachsysinfo";
    static inline const std::string RUN_STORE = "Gloamreachgame";
    static inline const std::string SAVE_KEY = "gamesave";

    // Result codes of buy and upgrade.
    static constexpr int32_t DONE = 1;              // upgrade bought
    static constexpr int32_t AT_MAXIMUM = 0;        // upgrade: the kind is at 18 already
    static constexpr int32_t NOT_ENOUGH_GOLD = -1;
    static constexpr int32_t BAG_FULL = -2;
    static constexpr int32_t INVALID = -3;          // no such shop position, kind or hero

    // The 28 chest contents, the shop's eight items, and the upgrade kinds.
    static const std::array<int32_t, 28> CHEST_TABLE;
    static const std::array<int32_t, 8> PURCHASE_LIST;
    static constexpr int32_t UPGRADE_ATTACK = 0, UPGRADE_DEFENCE = 1, UPGRADE_HP = 2, UPGRADE_AP = 3;
    // Gold awards of everyaward.
    static constexpr int32_t AWARD_DAILY = 0, AWARD_EXIT_BOX = 1, AWARD_LOST_BOX = 2, AWARD_EVENT = 3, AWARD_ADVERT = 4;

    std::string qualifiedClassName() const override { return "Data"; }

    // ---- The stored records ----
    // The save as stored; the first save when none is stored. A stored save that is not a save
    // record is logged, its file kept aside, and replaced by the first save.
    [[nodiscard]] static SaveRecord readSave();
    // The run as stored, or none; an unusable stored run is logged, kept aside and dropped.
    [[nodiscard]] static std::optional<RunRecord> readRun();
    // Store the record and flush at once.
    static void writeSave(const SaveRecord& save);
    static void writeRun(const std::optional<RunRecord>& run);

    // ---- A run ----
    // Starts a run with the party (hero ids 1 to 6 by party place, places may be empty, at least
    // one hero) on level lv (1 to 90), nine rows with b. Heals all six heroes and clears the
    // waiting random event. None when refused.
    [[nodiscard]] std::optional<RunRecord> NewGame(const std::vector<std::optional<int32_t>>& heroarr, int32_t lv, bool b = false);
    // The stored run, or none.
    [[nodiscard]] std::optional<RunRecord> loadgame() const;
    // Ends the run; with b, clearing the highest unlocked level below 90 unlocks the next one.
    bool levelclear(bool b = true);
    // Moves the party to (x, y) and counts a step.
    bool changewalk(int32_t x, int32_t y);
    // Opens the room at (x, y) for one food; an opened room costs nothing.
    bool openwalk(int32_t x, int32_t y);

    // ---- Pick-ups on the map (n is a cell index) ----
    bool getkey(int32_t n);
    // Food +10 (f) or −10 down to 1; the cell becomes eaten food (m) or empty.
    bool getfood(int32_t n, bool m = true, bool f = true);
    // All six heroes to full hit points (gegggg), or −10 each down to 1; the cell becomes a used
    // heal (m) or empty.
    bool getfullhp(int32_t n, bool m = true, bool gegggg = true);
    // Clears the cell and reveals every cell.
    bool openallmap(int32_t n);
    // Pays 5 food for a random event: false when the food is not above 5.
    [[nodiscard]] bool getrndthing();
    // Opens the chest: the code drawn (an item into the bag, or gold 10/11/13); 0 when refused.
    [[nodiscard]] int32_t getbox(int32_t n);

    // ---- A room fight ----
    // The record of the fight in the party's room, entered by the step entry (refused for none).
    [[nodiscard]] std::optional<BattleRecord> GetSmapData(bool Boss, Step entry, bool b = false) const;
    // Ends a room fight: clears the party's cell, copies the hit points of the hero places (the
    // record's heroes) back into the save, turns a waiting fight event into none. Writes the run
    // and the save.
    bool endfight(const std::array<HeroRecord, PARTY_PLACES>& arr);

    // ---- Small changes of the stored save ----
    // One more monster killed: the kill total +1 (raised to the held count when that is higher),
    // the held count back to 0. Returns the new total, the score to post.
    int32_t countKill();
    // The waiting random-event outcome, 0 to 6, or −1 for none.
    bool setPendingEvent(int32_t outcome);
    // The start menu's level page, 0 to 5.
    bool setLevelPage(int32_t page);
    // The monster book's page, 0 to 10.
    bool setBookPage(int32_t page);

    // ---- Economy ----
    // Base price of an item code; 0 for gold codes, unknown codes and an empty place.
    static int32_t cost(std::optional<int32_t> n) noexcept;
    // Buys the item of shop position 0 to 7 for twice its price: the bag place it went to, or
    // NOT_ENOUGH_GOLD (tested first), BAG_FULL, INVALID.
    [[nodiscard]] int32_t buy(int32_t n);
    // Sells bag place 0 to 14 for its price (an empty place for 0).
    bool sellbag(int32_t n);
    // Uses bag place n. Outside a fight (b false) only food works. In a fight (b true) every item
    // is used up, acting on the live battle record; an item for the acting hero needs a hero to be
    // acting. False, keeping the item, when nothing happened.
    [[nodiscard]] bool usebag(BattleRecord* battle, int32_t n, bool b = true);
    // Buys upgrade kind n (0 attack, 1 defence, 2 hit points, 3 action points) for hero id m:
    // DONE, NOT_ENOUGH_GOLD (tested first), AT_MAXIMUM, INVALID.
    [[nodiscard]] int32_t upgrade(int32_t n, int32_t m);
    // Opens one more party place (200, 400, 800 gold); false when the gold is short or all five
    // are open.
    [[nodiscard]] bool lock();
    // Adds a gold award of kind n (AWARD_*) and returns it; m is the event's cell for AWARD_EVENT,
    // which is cleared. Kinds 1 to 3 need a run.
    int32_t everyaward(int32_t n = 0, int32_t m = 0);
};

}  // namespace game
