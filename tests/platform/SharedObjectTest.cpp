/*
 * Checks how named stores share their values in memory and how they persist them to one file per
 * name. Each test that touches files works in its own TempDataDir, changes values through a holder
 * from getLocal, and flushes. It then either reloads, so that the next getLocal has to go back to
 * the disk, or inspects the folder directly. Damaged input is made from a real flushed file or by
 * wrapping a payload in a valid header. The last test changes process-wide state, the environment
 * and the data folder, and puts the environment back when it ends.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>

#include "platform/ByteArray.h"
#include "platform/SharedObject.h"
#include "platform/Trace.h"
#include "support/TempDataDir.h"

using namespace platform;
using testsupport::TempDataDir;

namespace {

// A store file around the given payload, with a correct header.
std::vector<uint8_t> storeFile(const std::vector<uint8_t>& payload) {
    // The header is the four magic characters, then the version, the payload's size and its
    // CRC-32. With those correct, a refusal of the file has to come from decoding the payload, not
    // from the header checks.
    ByteArray b;
    b.writeUTFBytes("GRSO");
    b.writeUnsignedInt(SharedObject::FORMAT_VERSION);
    b.writeUnsignedInt(static_cast<uint32_t>(payload.size()));
    // The inner crc32 call with Z_NULL returns zlib's starting value, which the outer call then
    // runs over the payload.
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
    // Sharing goes by name: another name in the same folder sees nothing of "gold".
    EXPECT_TRUE(SharedObject::getLocal("Other")->data().get("gold").isUndefined());
}

TEST(SharedObject, OnlyFlushedValuesSurviveWithTheirKinds) {
    TempDataDir dir;
    {
        Ref<SharedObject> so = SharedObject::getLocal("Kinds");
        ValueObject& d = so->data();
        d.set("int", 7);
        d.set("number", 7.0);
        d.set("fraction", 0.1);
        // 3000000000 is past the largest signed 32-bit integer, 2147483647, so it has to come back
        // as a double without being cut or wrapped.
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
    // Drops the values held in memory. Without it the checks below would see "late" and the 8 set
    // after the flush instead of what the file holds.
    TempDataDir::reload();
    const ValueObject& d = SharedObject::getLocal("Kinds")->data();
    EXPECT_TRUE(d.get("int").isInt());
    EXPECT_EQ(d.get("int").toInt(), 7);
    EXPECT_TRUE(d.get("number").isDouble());
    // Compared exactly, so the file has to keep the double bit for bit; a rounded decimal form
    // could fail here.
    EXPECT_EQ(d.get("fraction").number(), 0.1);
    EXPECT_EQ(d.get("big").number(), 3000000000.0);
    EXPECT_TRUE(d.get("null").isNull());
    // get() gives undefined for a missing key as well, so only has() shows that a stored undefined
    // was really written.
    EXPECT_TRUE(d.has("undefined"));
    EXPECT_TRUE(d.get("undefined").isUndefined());
    EXPECT_TRUE(d.get("flag").isBoolean());
    EXPECT_EQ(d.get("text").string(), "chn");
    const Value& nested = d.get("nested");
    // Asserted, not just expected, because the lines below index into the list.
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
        good = TempDataDir::bytes(dir.file("S.store"));
    }
    using Damage = std::function<std::vector<uint8_t>(std::vector<uint8_t>)>;
    // Each case takes its own copy of the good file, so damage does not add up. Cutting three
    // bytes or adding one makes the length disagree with the header, while the flipped bit keeps
    // the length and leaves only the checksum to notice. The last three cases ignore the good file
    // and carry a matching size and checksum around contents that cannot serve as a store's
    // values.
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
        // Capturing has to start before the store is opened, since the message is logged while the
        // file is being loaded.
        TraceCapture log;
        Ref<SharedObject> so = SharedObject::getLocal("S");
        EXPECT_EQ(so->data().size(), 0u);
        EXPECT_TRUE(log.contains("S.store is unusable"));
        const auto aside = dir.filesStartingWith("S.store.damaged-");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(TempDataDir::bytes(dir.file(aside[0])), damaged);
        // The damaged file was moved, not copied, so its name is free for the next flush.
        EXPECT_FALSE(std::filesystem::exists(dir.file("S.store")));
        // The store works on: a flush writes a fresh file beside the kept one.
        so->data().set("x", 1);
        EXPECT_TRUE(so->flush());
        TempDataDir::reload();
        EXPECT_EQ(SharedObject::getLocal("S")->data().get("x").toInt(), 1);
    }
}

TEST(SharedObject, AFileThatCannotBeReadIsKeptAsideNotOverwritten) {
    TempDataDir dir;
    std::filesystem::create_directory(dir.file("S.store"));  // reading it fails
    TempDataDir::write(dir.file("S.store") / "inside", {1, 2, 3});
    TraceCapture log;
    Ref<SharedObject> so = SharedObject::getLocal("S");
    EXPECT_EQ(so->data().size(), 0u);
    EXPECT_TRUE(log.contains("S.store is unusable"));
    so->data().set("x", 1);
    // Succeeds only because the folder was moved out of the way: a file cannot be renamed over a
    // folder.
    EXPECT_TRUE(so->flush());
    const auto aside = dir.filesStartingWith("S.store.damaged-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(TempDataDir::bytes(dir.file(aside[0]) / "inside"), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(SharedObject, AFlushThatStopsBeforeItsRenameLeavesThePreviousFile) {
    using Obstacle = std::function<void(TempDataDir&, SharedObject&)>;
    const std::pair<const char*, Obstacle> cases[] = {
        // The temporary file cannot be written: its name is taken by a folder.
        {"temporary file", [](TempDataDir& dir, SharedObject&) { std::filesystem::create_directory(dir.file("S.store.tmp")); }},
        {"value with no encoding", [](TempDataDir&, SharedObject& so) { so.data().set("handle", Value(makeRef<Object>())); }},
    };
    for (const auto& [what, obstacle] : cases) {
        SCOPED_TRACE(what);
        TempDataDir dir;
        Ref<SharedObject> so = SharedObject::getLocal("S");
        so->data().set("v", 1);
        ASSERT_TRUE(so->flush());
        const auto previous = TempDataDir::bytes(dir.file("S.store"));
        // Set up only after a successful flush, so there is a previous file that the failing flush
        // could harm.
        obstacle(dir, *so);
        so->data().set("v", 2);
        {
            TraceCapture log;
            EXPECT_FALSE(so->flush());
            EXPECT_TRUE(log.contains("cannot write"));
        }
        EXPECT_EQ(TempDataDir::bytes(dir.file("S.store")), previous);
        EXPECT_EQ(so->data().get("v").toInt(), 2);  // memory keeps the newer value
    }

    // A crash after writing the temporary file: its leftover is ignored at the next start.
    TempDataDir dir;
    // Each call here uses its own short-lived holder; the flush still finds "v" because the values
    // belong to the name, not to the holder.
    SharedObject::getLocal("S")->data().set("v", 1);
    ASSERT_TRUE(SharedObject::getLocal("S")->flush());
    TempDataDir::write(dir.file("S.store.tmp"), {1, 2, 3});
    TempDataDir::reload();
    EXPECT_EQ(SharedObject::getLocal("S")->data().get("v").toInt(), 1);
    EXPECT_TRUE(SharedObject::getLocal("S")->flush());
    // The new flush reuses the temporary name, and its rename takes the leftover away with it.
    EXPECT_FALSE(std::filesystem::exists(dir.file("S.store.tmp")));
}

TEST(SharedObject, NamesAreCheckedBeforeTheyBecomeFileNames) {
    TempDataDir dir;
    // The lengths 65 here and 64 below pin the limit from both sides. The last name needs its
    // explicit length of 3: built from the plain literal it would stop at the zero byte and become
    // "a", a well-formed name.
    for (const std::string& bad : std::vector<std::string>{"", ".", "..", "../x", "a/b", "x y", "x.store", std::string(65, 'a'), std::string("a\0b", 3)})
        EXPECT_THROW(SharedObject::getLocal(bad), ArgumentError) << bad;
    for (const std::string& good : std::vector<std::string>{"Gloamreachsysinfo", "Gloamreachgame", "a_b-C9", std::string(64, 'z')}) {
        EXPECT_NO_THROW(SharedObject::getLocal(good)) << good;
        EXPECT_EQ(SharedObject::getLocal(good)->filePath(), (dir.path() / (good + ".store")).string());
    }
}

TEST(SharedObject, DataFolderFollowsTheHostThenXdgThenHome) {
    struct Env {
        const char* name;
        // Empty when the variable was not set, so the destructor can unset it again rather than
        // leave it set to an empty text.
        std::optional<std::string> saved;
        explicit Env(const char* n) : name(n) {
            if (const char* v = std::getenv(n)) saved = v;
        }
        ~Env() { saved ? ::setenv(name, saved->c_str(), 1) : ::unsetenv(name); }
    } xdg("XDG_DATA_HOME"), home("HOME");

    // A folder chosen by the host wins over the environment, so any earlier choice has to go
    // before the variables can be tested.
    SharedObject::setDataDirectory("");
    ::setenv("XDG_DATA_HOME", "/xdg/data", 1);
    ::setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(SharedObject::dataDirectory(), "/xdg/data/gloamreach");
    ::setenv("XDG_DATA_HOME", "relative", 1);  // only an absolute folder counts
    EXPECT_EQ(SharedObject::dataDirectory(), "/home/someone/.local/share/gloamreach");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(SharedObject::dataDirectory(), "/home/someone/.local/share/gloamreach");
    SharedObject::setDataDirectory("/chosen/by/host");
    EXPECT_EQ(SharedObject::dataDirectory(), "/chosen/by/host");
    // The choice is process-wide and would otherwise carry over into whatever runs next.
    SharedObject::setDataDirectory("");
}
