// Arbitrary bytes as a store file, read the way the game opens its stores, and what it holds
// turned into the game's records. The first byte picks the form: the bytes as the whole file, or
// as the values behind a well-made header (so the reader's checks let them through to decoding).
// A file that cannot be used opens as an empty store; values that are no record are refused with
// an error; a record that is read writes back to values that read as the same record.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/rules/Records.h"
#include "platform/data/ByteArray.h"
#include "platform/core/Error.h"
#include "platform/storage/SharedObject.h"
#include "platform/core/Trace.h"

using namespace platform;

namespace {

// A folder of our own for the store files, gone when the process ends. The path is never
// destroyed, so that the exit handler still has it.
const std::filesystem::path& folder() {
    static const std::filesystem::path* made = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "gloamreach-fuzz-store-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        SharedObject::setDataDirectory(pattern);
        auto* path = new std::filesystem::path(pattern);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(folder(), ignored);
        });
        return path;
    }();
    return *made;
}

void putBigEndian(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

std::vector<uint8_t> encoded(const Value& v) {
    ByteArray bytes;
    bytes.writeObject(v);
    return bytes.data();
}

template <class Record>
void convert(const Value& v) {
    Record record;
    try {
        record = Record::fromValue(v);
    } catch (const Error&) {
        return;
    }
    const Value once = record.toValue();
    if (encoded(Record::fromValue(once).toValue()) != encoded(once)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TraceCapture quiet;
    if (size == 0) return 0;
    const std::filesystem::path& dir = folder();
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ignored)) std::filesystem::remove(entry, ignored);

    std::string file;
    const auto* rest = reinterpret_cast<const char*>(data + 1);
    if (data[0] & 1) {
        file.assign(rest, size - 1);
    } else {
        file = "GRSO";
        putBigEndian(file, SharedObject::FORMAT_VERSION);
        putBigEndian(file, static_cast<uint32_t>(size - 1));
        const uLong crc = ::crc32(::crc32(0L, Z_NULL, 0), data + 1, static_cast<uInt>(size - 1));
        putBigEndian(file, static_cast<uint32_t>(crc));
        file.append(rest, size - 1);
    }
    std::ofstream(dir / "fuzz.store", std::ios::binary) << file;

    SharedObject::unloadAll();
    Ref<SharedObject> store = SharedObject::getLocal("fuzz");
    const Value& saved = store->data().get("gamesave");
    convert<game::SaveRecord>(saved);
    convert<game::RunRecord>(saved);
    convert<game::LevelMap>(saved);
    convert<game::HeroRecord>(saved);
    return 0;
}
