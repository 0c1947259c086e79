/*
 * Checks the store that keeps named values in files: sharing between holders, what survives a
 * flush and a reload, and what happens to files that are damaged, unreadable or cannot be written.
 * Each test that touches files works in a TempDataDir, and TempDataDir::reload() drops the stores
 * in memory so that the next getLocal reads from disk. Faults that need lower rights or a file
 * size limit run in a child process, which reports what it saw as a string. Throughout, a file
 * that could not be read or replaced must keep its bytes, and the player is told once and not at
 * each attempt.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>

#include "platform/data/ByteArray.h"
#include "platform/native/Notice.h"
#include "platform/storage/SharedObject.h"
#include "platform/core/Trace.h"
#include "support/ChildProcess.h"
#include "support/TempDataDir.h"

using namespace platform;
using testsupport::TempDataDir;

namespace {

// A store file around the given payload, with a correct header.
std::vector<uint8_t> storeFile(const std::vector<uint8_t>& payload) {
    // The header is 16 bytes: the magic, the version, the payload's size and its CRC-32, four
    // bytes each. With a correct header, a bad payload passes those checks and is turned down only
    // by the decoder.
    ByteArray b;
    b.writeUTFBytes("GRSO");
    b.writeUnsignedInt(SharedObject::FORMAT_VERSION);
    b.writeUnsignedInt(static_cast<uint32_t>(payload.size()));
    b.writeUnsignedInt(static_cast<uint32_t>(::crc32(::crc32(0L, Z_NULL, 0), payload.data(), static_cast<uInt>(payload.size()))));
    b.writeRaw(payload.data(), payload.size());
    return b.data();
}

}  // namespace

TEST(SharedObject, HoldersOfANameShareTheValuesAtOnce) {
    TempDataDir dir;
    Ref<SharedObject> a = SharedObject::getLocal("Settings");
    Ref<SharedObject> b = SharedObject::getLocal("Settings");
    a->data().set("gold", 5);
    EXPECT_EQ(b->data().get("gold").toInt(), 5);
    a->close();
    a->data().set("gold", 6);  // a closed holder goes on writing the shared values
    EXPECT_EQ(b->data().get("gold").toInt(), 6);
    EXPECT_TRUE(SharedObject::getLocal("Other")->data().get("gold").isUndefined());
}

TEST(SharedObject, OnlyFlushedValuesSurviveWithTheirKinds) {
    TempDataDir dir;
    {
        Ref<SharedObject> so = SharedObject::getLocal("Kinds");
        ValueObject& d = so->data();
        // 7 and 7.0 must come back as different kinds, an int and a double, and 3000000000 does
        // not fit a signed 32-bit int, so it has to travel as a double.
        d.set("int", 7);
        d.set("number", 7.0);
        d.set("fraction", 0.1);
        d.set("big", 3000000000.0);
        d.set("null", nullptr);
        d.set("undefined", Value());
        d.set("flag", false);
        d.set("text", "chn");
        d.set("nested", Value::newArray({Value::newArray({1, true}), Value(), "", Value::newArray()}));
        ASSERT_TRUE(so->flush());
        d.set("late", 1);  // never flushed
        d.set("int", 8);
    }
    TempDataDir::reload();
    const ValueObject& d = SharedObject::getLocal("Kinds")->data();
    EXPECT_TRUE(d.get("int").isInt());
    // The file holds the values as they were at the flush, so this is 7 and not the 8 set
    // afterwards.
    EXPECT_EQ(d.get("int").toInt(), 7);
    EXPECT_TRUE(d.get("number").isDouble());
    EXPECT_EQ(d.get("fraction").number(), 0.1);
    EXPECT_EQ(d.get("big").number(), 3000000000.0);
    EXPECT_TRUE(d.get("null").isNull());
    // A key whose value is undefined is still stored, which get() alone could not tell from a key
    // that is missing.
    EXPECT_TRUE(d.has("undefined"));
    EXPECT_TRUE(d.get("undefined").isUndefined());
    EXPECT_TRUE(d.get("flag").isBoolean());
    EXPECT_EQ(d.get("text").string(), "chn");
    const Value& nested = d.get("nested");
    ASSERT_EQ(nested.array().length(), 4u);
    EXPECT_TRUE(nested[0][1].isBoolean());
    EXPECT_TRUE(nested[1].isUndefined());
    EXPECT_EQ(nested[2].string(), "");
    EXPECT_EQ(nested[3].array().length(), 0u);
    EXPECT_FALSE(d.has("late"));
}

TEST(SharedObject, AnUnusableFileIsKeptAsideAndTheStoreOpensEmpty) {
    std::vector<uint8_t> good;
    {
        TempDataDir dir;
        Ref<SharedObject> so = SharedObject::getLocal("S");
        so->data().set("gamesave", Value::newArray({100, true}));
        ASSERT_TRUE(so->flush());
        // The bytes are copied out while the folder still exists; each case below damages its own
        // copy.
        good = TempDataDir::bytes(dir.file("S.store"));
    }
    using Damage = std::function<std::vector<uint8_t>(std::vector<uint8_t>)>;
    // The first seven cases damage a good file: a cut or padded file no longer matches the size in
    // its header, and one flipped payload bit is left for the checksum to find. Ten bytes do not
    // even hold the header of 16. The last three go through storeFile, so only their contents are
    // wrong.
    const std::pair<const char*, Damage> cases[] = {
        {"truncated", [](auto f) { f.resize(f.size() - 3); return f; }},
        {"header only", [](auto f) { f.resize(10); return f; }},
        {"empty", [](auto) { return std::vector<uint8_t>{}; }},
        {"flipped payload byte", [](auto f) { f.back() ^= 0x01; return f; }},
        {"wrong magic", [](auto f) { f[0] = 'X'; return f; }},
        {"unknown version", [](auto f) { f[7] = 9; return f; }},
        {"padded", [](auto f) { f.push_back(0); return f; }},
        {"payload not AMF3", [](auto) { return storeFile({0x7f, 0x00}); }},
        {"payload a list", [](auto) { return storeFile({0x09, 0x01, 0x01}); }},
        {"data after the values", [](auto) { return storeFile({0x0a, 0x0b, 0x01, 0x01, 0x01}); }},
    };
    for (const auto& [what, damage] : cases) {
        SCOPED_TRACE(what);
        TempDataDir dir;
        const std::vector<uint8_t> damaged = damage(good);
        TempDataDir::write(dir.file("S.store"), damaged);
        TraceCapture log;
        clearNoticesShown();
        Ref<SharedObject> so = SharedObject::getLocal("S");
        EXPECT_EQ(so->data().size(), 0u);
        EXPECT_EQ(so->opened(), SharedObject::Opened::Damaged);
        EXPECT_TRUE(log.contains("S.store is unusable"));
        // Exactly one file is put aside, with the damaged bytes unchanged, and the old name is
        // free for a fresh store.
        const auto aside = dir.filesStartingWith("S.store.damaged-");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(TempDataDir::bytes(dir.file(aside[0])), damaged);
        EXPECT_FALSE(std::filesystem::exists(dir.file("S.store")));
        // The player is told once, with where the file went.
        ASSERT_EQ(noticesShown().size(), 1u);
        EXPECT_NE(noticesShown()[0].text.find("damaged"), std::string::npos);
        EXPECT_NE(noticesShown()[0].text.find(dir.file(aside[0]).string()), std::string::npos);
        // The store works on: a flush writes a fresh file beside the kept one.
        so->data().set("x", 1);
        EXPECT_TRUE(so->flush());
        // Still one notice: the successful flush after the damage adds none.
        EXPECT_EQ(noticesShown().size(), 1u);
        TempDataDir::reload();
        EXPECT_EQ(SharedObject::getLocal("S")->data().get("x").toInt(), 1);
    }
}

namespace {

// What a child process saw of store "S": how it opened, its "v", then the results of two flushes
// of v = 2 and the notices shown meanwhile.
std::string openAndFlushTwice() {
    // Runs inside the child. The first line of the result is a fixed summary that the parent
    // compares word for word, and the texts of the notices follow on lines of their own.
    clearNoticesShown();
    Ref<SharedObject> so = SharedObject::getLocal("S");
    std::string seen = "opened " + std::to_string(static_cast<int>(so->opened())) + ", v " +
                       so->data().get("v").toString();
    so->data().set("v", 2);
    // Two flushes in a row show that the second still reports its result while adding no second
    // notice.
    const bool first = so->flush(), second = so->flush();
    seen += std::string(", flushes ") + (first ? "saved" : "failed") + "/" + (second ? "saved" : "failed") + ", " +
            std::to_string(noticesShown().size()) + " notices";
    for (const Notice& notice : noticesShown()) seen += "\n" + notice.text;
    return seen;
}

}  // namespace

// Each fault meets a store "S" whose file holds v = 1; the store is then flushed twice with v = 2.
TEST(SharedObject, StoreFaultsAreToldOnceAndNothingOfThePlayersIsOverwritten) {
    using testsupport::ChildOptions;
    namespace fs = std::filesystem;
    using Opened = SharedObject::Opened;
    struct Case {
        const char* fault;
        std::function<void(TempDataDir&)> make;
        ChildOptions child;
        Opened opened;
        bool saves;
        const char* notice;  // a part of the one notice the player gets, "" for none
        std::vector<uint8_t> file = {};  // in place of the store's file, when given
    };
    // The permission cases run unprivileged because root passes over permission bits and would
    // meet no fault. NotSaving is expected where the existing file could be neither read nor moved
    // aside: the store opens empty and its flushes fail rather than replace that file. The last
    // two cases occupy the fixed name S.store.tmp, which a flush must neither write through nor
    // stumble over.
    const Case cases[] = {
        {"read-only folder", [](TempDataDir& d) { fs::permissions(d.path(), fs::perms(0555)); }, {.unprivileged = true},
         Opened::Read, false, "could not be saved"},
        {"full disk", [](TempDataDir&) {}, {.fileSizeLimit = 64}, Opened::Read, false, "could not be saved"},
        // Moving it aside would be the way to keep it; when that fails, it must not be overwritten.
        {"damaged file in a read-only folder", [](TempDataDir& d) { fs::permissions(d.path(), fs::perms(0555)); },
         {.unprivileged = true}, Opened::NotSaving, false, "could not be moved aside", {'G', 'R', 'S', 'O', 1}},
        {"unreadable file", [](TempDataDir& d) { fs::permissions(d.file("S.store"), fs::perms::none); },
         {.unprivileged = true}, Opened::NotSaving, false, "could not be read"},
        {"folder in the file's place",
         [](TempDataDir& d) {
             fs::remove(d.file("S.store"));
             fs::create_directory(d.file("S.store"));
             TempDataDir::write(d.file("S.store") / "inside", {1, 2, 3});
         },
         {}, Opened::NotSaving, false, "could not be read"},
        {"link under the temporary file's old name",
         [](TempDataDir& d) {
             TempDataDir::write(d.file("victim"), {7, 7, 7});
             fs::create_symlink(d.file("victim"), d.file("S.store.tmp"));
         },
         {}, Opened::Read, true, ""},
        {"folder under the temporary file's old name", [](TempDataDir& d) { fs::create_directory(d.file("S.store.tmp")); },
         {}, Opened::Read, true, ""},
    };
    std::vector<std::string> skipped;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        TempDataDir dir;
        {
            Ref<SharedObject> so = SharedObject::getLocal("S");
            so->data().set("v", 1);
            so->data().set("name", std::string(100, 'x'));  // more than the full disk takes
            ASSERT_TRUE(so->flush());
        }
        TempDataDir::reload();
        // The damaged contents replace the good file only after the reload, so the child meets
        // them when it opens the store.
        if (!c.file.empty()) TempDataDir::write(dir.file("S.store"), c.file);
        // Read before the fault is made, since a fault may take away the right to read the file or
        // put a folder in its place.
        const std::vector<uint8_t> before = TempDataDir::bytes(dir.file("S.store"));
        // Open to the child when it is not root, until the fault says otherwise.
        fs::permissions(dir.path(), fs::perms(0777));
        fs::permissions(dir.file("S.store"), fs::perms(0644));
        c.make(dir);

        const testsupport::ChildEnd end = testsupport::runInChild(c.child, openAndFlushTwice);
        // The rights are given back so that this process can inspect the files and the folder can
        // be removed. The check on the next line is there because one case has a folder under the
        // store's name.
        fs::permissions(dir.path(), fs::perms(0700));
        if (fs::is_regular_file(dir.file("S.store"))) fs::permissions(dir.file("S.store"), fs::perms(0600));
        if (end.skipped) {
            // A case that cannot run here does not end the loop; the others still run, and the
            // test is marked as skipped at the end.
            skipped.push_back(std::string(c.fault) + ": " + end.trouble);
            continue;
        }
        ASSERT_EQ(end.trouble, "");

        const std::string saved = c.saves ? "saved" : "failed";
        // Built in the same form as the summary from openAndFlushTwice. For a read store that
        // saves it is v 1, flushes saved/saved and 0 notices; a store that was not read has no v,
        // hence undefined.
        const std::string expected = "opened " + std::to_string(static_cast<int>(c.opened)) + ", v " +
                                     (c.opened == Opened::Read ? "1" : "undefined") + ", flushes " + saved + "/" + saved +
                                     ", " + (*c.notice ? "1" : "0") + " notices";
        EXPECT_EQ(end.output.substr(0, end.output.find('\n')), expected) << end.output;
        EXPECT_NE(end.output.find(c.notice), std::string::npos) << end.output;

        if (c.saves) {
            // The child's memory is not shared with this process, so finding 2 after a reload
            // proves that the value reached the file.
            TempDataDir::reload();
            EXPECT_EQ(SharedObject::getLocal("S")->data().get("v").toInt(), 2);
        } else if (fs::is_directory(dir.file("S.store"))) {
            EXPECT_EQ(TempDataDir::bytes(dir.file("S.store") / "inside"), (std::vector<uint8_t>{1, 2, 3}));
        } else {
            EXPECT_EQ(TempDataDir::bytes(dir.file("S.store")), before);
        }
        // No fault here leaves a file put aside, not even the damaged one, as its folder allows no
        // renaming.
        EXPECT_TRUE(dir.filesStartingWith("S.store.damaged").empty());
        EXPECT_TRUE(dir.filesStartingWith("S.store.tmp-").empty());  // a failed flush cleans up
        if (fs::exists(dir.file("victim"))) {
            // The link is still a link and its target is unchanged, so the flush wrote to a name
            // of its own and did not follow it.
            EXPECT_TRUE(fs::is_symlink(dir.file("S.store.tmp")));
            EXPECT_EQ(TempDataDir::bytes(dir.file("victim")), (std::vector<uint8_t>{7, 7, 7}));
        }
    }
    if (!skipped.empty()) GTEST_SKIP() << "not run: " << skipped.front();
}

TEST(SharedObject, AFailedFlushIsToldOncePerStreakAndTriedAgainWithTheValuesKept) {
    TempDataDir dir;
    // The name of 100 characters alone exceeds the limit of 64 bytes, so each flush fails until
    // the limit is lifted.
    const testsupport::ChildEnd end = testsupport::runInChild({.fileSizeLimit = 64}, [] {
        clearNoticesShown();
        Ref<SharedObject> so = SharedObject::getLocal("S");
        so->data().set("name", std::string(100, 'x'));
        std::string results;
        for (int v = 1; v <= 5; ++v) {
            if (v == 3) testsupport::limitFileSize(RLIM_INFINITY);  // room again
            if (v == 4) testsupport::limitFileSize(64);
            so->data().set("v", v);
            results += so->flush() ? "saved " : "failed ";
        }
        // Flushes 1 and 2 form one streak of failures and 4 and 5 another, with the good flush 3
        // between them, so there are two notices. flushAll then tries once more under the limit
        // and names the one store still unsaved.
        return results + std::to_string(noticesShown().size()) + " notices, " +
               std::to_string(SharedObject::flushAll().size()) + " lost at the end";
    });
    ASSERT_EQ(end.trouble, "");
    EXPECT_EQ(end.output, "failed failed saved failed failed 2 notices, 1 lost at the end");
    // The file holds what the one good flush wrote.
    EXPECT_EQ(SharedObject::getLocal("S")->data().get("v").toInt(), 3);
}

TEST(SharedObject, FlushAllWritesTheStoresThatChangedAndNamesThoseItCannot) {
    TempDataDir dir;
    Ref<SharedObject> a = SharedObject::getLocal("A"), b = SharedObject::getLocal("B");
    SharedObject::getLocal("Untouched");
    a->data().set("list", Value::newArray({1, 2}));
    ASSERT_TRUE(a->flush());
    b->data().set("v", 1);
    // A flush renames a new file into place, so a store written again has a new inode.
    const auto inode = [&](const char* file) {
        struct stat st;
        return ::stat(dir.file(file).c_str(), &st) == 0 ? st.st_ino : 0;
    };
    const auto aWritten = inode("A.store");
    EXPECT_EQ(SharedObject::flushAll(), std::vector<std::string>{});
    EXPECT_EQ(inode("A.store"), aWritten);  // unchanged: not written again
    EXPECT_NE(inode("B.store"), 0u);
    // Opening a store does not make a file; only a change followed by a flush does.
    EXPECT_EQ(inode("Untouched.store"), 0u);

    // A change inside a nested value counts, as a rules operation's change to a shared list.
    a->data().get("list").array().push(3);
    EXPECT_EQ(SharedObject::flushAll(), std::vector<std::string>{});
    EXPECT_NE(inode("A.store"), aWritten);

    // A value with no encoding: the file keeps what it had, the player is told once, and the end
    // of the program hears which store was not saved.
    const std::vector<uint8_t> previous = TempDataDir::bytes(dir.file("B.store"));
    clearNoticesShown();
    b->data().set("handle", Value(makeRef<Object>()));
    EXPECT_FALSE(b->flush());
    // flushAll tries B again and fails again, yet the count of notices below stays at one. Store A
    // is unchanged and is not in the list.
    const std::vector<std::string> lost = SharedObject::flushAll();
    ASSERT_EQ(lost.size(), 1u);
    // Looking with rfind from position 0 tests that the message starts with this text; what
    // follows it is left open.
    EXPECT_EQ(lost[0].rfind(dir.file("B.store").string() + ": a value cannot be stored", 0), 0u) << lost[0];
    EXPECT_EQ(noticesShown().size(), 1u);
    EXPECT_EQ(TempDataDir::bytes(dir.file("B.store")), previous);
}

TEST(SharedObject, LeftoversOfFlushesThatNeverEndedGoOnceTheyAreStale) {
    namespace fs = std::filesystem;
    TempDataDir dir;
    SharedObject::getLocal("S")->data().set("v", 1);
    ASSERT_TRUE(SharedObject::getLocal("S")->flush());
    // Leftovers are cleared when a store is opened, so the store has to be forgotten here for the
    // getLocal below to open it afresh.
    TempDataDir::reload();
    // A minute past the limit, so the two files given this time are clearly stale, while the one
    // ending in BBBBBB keeps the time it was just written.
    const auto old = fs::file_time_type::clock::now() - std::chrono::seconds(SharedObject::STALE_TEMPORARY_SECONDS + 60);
    for (const char* leftover : {"S.store.tmp-AAAAAA", "S.store.tmp-BBBBBB", "S.store.tmp"})
        TempDataDir::write(dir.file(leftover), {1, 2, 3});
    fs::last_write_time(dir.file("S.store.tmp-AAAAAA"), old);
    fs::last_write_time(dir.file("S.store.tmp"), old);
    // Someone else's: a link and a folder are never removed, whatever their age.
    TempDataDir::write(dir.file("victim"), {7});
    fs::create_symlink(dir.file("victim"), dir.file("S.store.tmp-CCCCCC"));
    fs::create_directory(dir.file("S.store.tmp-DDDDDD"));

    EXPECT_EQ(SharedObject::getLocal("S")->data().get("v").toInt(), 1);
    auto left = dir.filesStartingWith("S.store.tmp");
    // A folder is listed in no fixed order, so the names are sorted before they are compared.
    std::sort(left.begin(), left.end());
    // The young one may be another game's flush in progress.
    EXPECT_EQ(left, (std::vector<std::string>{"S.store.tmp-BBBBBB", "S.store.tmp-CCCCCC", "S.store.tmp-DDDDDD"}));
    EXPECT_EQ(TempDataDir::bytes(dir.file("victim")), std::vector<uint8_t>{7});
}

TEST(SharedObject, NamesAreCheckedBeforeTheyBecomeFileNames) {
    TempDataDir dir;
    // Dots, slashes, spaces and an empty name are refused, and the length ends at 64: 65 letters
    // fail here and 64 pass below. The last name is built with its length of 3, because a plain C
    // string would end at the zero byte and become a valid a.
    for (const std::string& bad : std::vector<std::string>{"", ".", "..", "../x", "a/b", "x y", "x.store", std::string(65, 'a'), std::string("a\0b", 3)})
        EXPECT_THROW(SharedObject::getLocal(bad), ArgumentError) << bad;
    for (const std::string& good : std::vector<std::string>{"Gloamreachsysinfo", "Gloamreachgame", "a_b-C9", std::string(64, 'z')}) {
        EXPECT_NO_THROW(SharedObject::getLocal(good)) << good;
        EXPECT_EQ(SharedObject::getLocal(good)->filePath(), (dir.path() / (good + ".store")).string());
    }
}

TEST(SharedObject, DataFolderFollowsTheHostThenXdgThenHome) {
    // Remembers one environment variable and puts it back at the end of the test. The optional
    // keeps a variable that was not set apart from one set to nothing, so the former is unset
    // again rather than left empty.
    struct Env {
        const char* name;
        std::optional<std::string> saved;
        explicit Env(const char* n) : name(n) {
            if (const char* v = std::getenv(n)) saved = v;
        }
        ~Env() { saved ? ::setenv(name, saved->c_str(), 1) : ::unsetenv(name); }
    } xdg("XDG_DATA_HOME"), home("HOME");

    SharedObject::setDataDirectory("");
    ::setenv("XDG_DATA_HOME", "/xdg/data", 1);
    ::setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(SharedObject::dataDirectory(), "/xdg/data/gloamreach");
    ::setenv("XDG_DATA_HOME", "relative", 1);  // only an absolute folder counts
    EXPECT_EQ(SharedObject::dataDirectory(), "/home/someone/.local/share/gloamreach");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(SharedObject::dataDirectory(), "/home/someone/.local/share/gloamreach");
    SharedObject::setDataDirectory("/chosen/by/host");
    // The folder chosen by the host wins although HOME is still set.
    EXPECT_EQ(SharedObject::dataDirectory(), "/chosen/by/host");
    SharedObject::setDataDirectory("");
}
