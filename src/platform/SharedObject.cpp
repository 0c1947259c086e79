/*
 * Keeps named stores of values on disk, one file per store. Opening a name checks it, looks in a
 * process-wide cache and otherwise reads and decodes the file; a missing or unusable file gives an
 * empty store, and an unusable one is renamed out of the way if possible. Flushing builds the
 * whole file in memory, writes it under a temporary name and renames it over the old one. The
 * cache and the chosen folder are globals with no lock around them.
 */
#include "platform/SharedObject.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <vector>

#include "platform/Amf3.h"
#include "platform/ByteArray.h"
#include "platform/Error.h"
#include "platform/Trace.h"

namespace platform {

namespace {

constexpr uint8_t MAGIC[4] = {'G', 'R', 'S', 'O'};
// Four fields of 4 bytes: magic, format version, payload length and CRC-32 of the payload. The
// payload, one AMF3 object, follows directly.
constexpr size_t HEADER_SIZE = 16;
// Stores hold a save and a few settings; anything near this size is not one of ours.
constexpr size_t MAX_FILE_SIZE = size_t(64) << 20;

std::string gFolder;  // set by the host; empty for the default
std::map<std::string, Ref<SharedObject>, std::less<>> gStores;

std::string errnoText() { return std::strerror(errno); }

void log(const std::string& line) { trace("SharedObject: " + line); }

std::string defaultFolder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, and without a usable HOME the path starts at the
    // current directory.
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/gloamreach";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/gloamreach";
}

bool makeFolders(const std::string& folder) {
    // Makes each parent in turn: "/a/b" gives "/a", then "/a/b". Starting at 1 skips the leading
    // slash, and a folder that already exists is no failure.
    for (size_t i = 1; i <= folder.size(); ++i) {
        if (i < folder.size() && folder[i] != '/') continue;
        const std::string part = folder.substr(0, i);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

uint32_t checksum(const uint8_t* bytes, size_t n) {
    return static_cast<uint32_t>(::crc32(::crc32(0L, Z_NULL, 0), bytes, static_cast<uInt>(n)));
}

bool writeAll(int fd, const uint8_t* bytes, size_t n) {
    while (n > 0) {
        // write may take fewer bytes than asked, so the loop goes on from where it stopped; a call
        // interrupted by a signal is repeated.
        const ssize_t w = ::write(fd, bytes, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

enum class ReadResult { Missing, Read, Failed };

// The result is judged by whether why is empty, so the caller must pass it in empty. A missing
// file is kept apart from a failure because a new store simply has none yet.
ReadResult readFile(const std::string& path, std::vector<uint8_t>& out, std::string& why) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return ReadResult::Missing;
        why = errnoText();
        return ReadResult::Failed;
    }
    uint8_t buffer[1 << 14];
    for (;;) {
        const ssize_t r = ::read(fd, buffer, sizeof buffer);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) why = errnoText();
        if (r <= 0) break;
        out.insert(out.end(), buffer, buffer + r);
        // Checked after each block, so an oversized file is given up at most one buffer past the
        // limit.
        if (out.size() > MAX_FILE_SIZE) {
            why = "larger than a store can be";
            break;
        }
    }
    ::close(fd);
    return why.empty() ? ReadResult::Read : ReadResult::Failed;
}

// The values of a store file, or the reason it is unusable.
Ref<ValueObject> decode(const std::vector<uint8_t>& file, std::string& why) {
    if (file.size() < HEADER_SIZE || std::memcmp(file.data(), MAGIC, 4) != 0) {
        why = "not a store file";
        return {};
    }
    ByteArray header(file.data(), HEADER_SIZE);
    header.setPosition(4);
    const uint32_t version = header.readUnsignedInt();
    const uint32_t length = header.readUnsignedInt();
    const uint32_t crc = header.readUnsignedInt();
    if (version != SharedObject::FORMAT_VERSION) {
        why = "format version " + std::to_string(version) + " is not known";
        return {};
    }
    // This must come before the checksum, which reads length bytes: a file of 116 bytes whose
    // header says 120 is refused as "100 bytes of 120".
    if (length != file.size() - HEADER_SIZE) {
        why = "truncated or padded: " + std::to_string(file.size() - HEADER_SIZE) + " bytes of " +
              std::to_string(length);
        return {};
    }
    if (checksum(file.data() + HEADER_SIZE, length) != crc) {
        why = "checksum mismatch";
        return {};
    }
    ByteArray payload(file.data() + HEADER_SIZE, length);
    try {
        Value v = amf3::read(payload);
        // The payload must be used up exactly; bytes left over mean it is not what flush writes,
        // even though the checksum matched.
        if (payload.bytesAvailable() != 0) {
            why = "data after the values";
            return {};
        }
        if (!v.isObject()) {
            why = "the values are not an object";
            return {};
        }
        return v.objectRef();
    } catch (const Error& e) {
        why = e.toString();
        return {};
    }
}

// UTC to the second, so two calls within one second give the same text; setFileAside adds a number
// for that case.
std::string timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::gmtime_r(&now, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &tm);
    return text;
}

}  // namespace

SharedObject::SharedObject(std::string name, std::string folder)
    : mName(std::move(name)), mFolder(std::move(folder)), mData(makeRef<ValueObject>()) {}

// The name becomes part of a file name, so dots and slashes are refused and it cannot lead to
// another folder.
bool SharedObject::isValidName(std::string_view name) noexcept {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

// Repeated calls with one name return the same object until the cache is cleared, so its users
// share one set of values. The store enters the cache only after load has returned.
Ref<SharedObject> SharedObject::getLocal(const std::string& name) {
    if (!isValidName(name)) throw ArgumentError("Invalid store name \"" + name + "\"");
    auto it = gStores.find(name);
    if (it != gStores.end()) return it->second;
    Ref<SharedObject> store(new SharedObject(name, dataDirectory()));
    store->load();
    gStores.emplace(name, store);
    return store;
}

std::string SharedObject::filePath() const { return mFolder + "/" + mName + ".store"; }

std::string SharedObject::dataDirectory() { return gFolder.empty() ? defaultFolder() : gFolder; }

// A store keeps the folder it was created with, so the cached ones are dropped and the next
// getLocal opens its store in the new folder.
void SharedObject::setDataDirectory(const std::string& folder) {
    gFolder = folder;
    unloadAll();
}

void SharedObject::unloadAll() { gStores.clear(); }

// mData starts as the empty object from the constructor and is replaced only after a complete
// decode; the other paths leave the store empty.
void SharedObject::load() {
    std::vector<uint8_t> file;
    std::string why;
    switch (readFile(filePath(), file, why)) {
        case ReadResult::Missing:
            return;
        case ReadResult::Failed:
            // A file we cannot read may still hold a good save: move it aside like a damaged one,
            // so that the next flush never writes over it.
            setFileAside("cannot read it: " + why);
            return;
        case ReadResult::Read:
            break;
    }
    if (Ref<ValueObject> values = decode(file, why)) {
        mData = values;
        return;
    }
    setFileAside(why);
}

// Returns the new path, or an empty string when there was no file or the rename failed.
std::string SharedObject::setFileAside(const std::string& reason) {
    const std::string from = filePath();
    struct stat st;
    if (::stat(from.c_str(), &st) != 0) return "";
    std::string to = from + ".damaged-" + timestamp();
    // rename would replace an existing file, so a free name is sought first: the plain timestamp,
    // then "-1", "-2" and so on.
    for (int n = 1; ::access(to.c_str(), F_OK) == 0; ++n) to = from + ".damaged-" + timestamp() + "-" + std::to_string(n);
    if (::rename(from.c_str(), to.c_str()) != 0) {
        log("store file " + from + " is unusable (" + reason + ") and could not be moved aside: " + errnoText());
        return "";
    }
    log("store file " + from + " is unusable (" + reason + "); kept as " + to + ", the store opens empty");
    return to;
}

// Returns true once the new file has taken the store's name. Failures up to that point are logged
// and return false, with the previous file still in place.
bool SharedObject::flush() {
    ByteArray bytes;
    bytes.writeRaw(MAGIC, 4);
    bytes.writeUnsignedInt(FORMAT_VERSION);
    bytes.writeUnsignedInt(0);  // length and checksum, once the payload is known
    bytes.writeUnsignedInt(0);
    try {
        amf3::write(bytes, Value(mData));
    } catch (const Error& e) {
        log("cannot write store " + mName + ": " + e.toString());
        return false;
    }
    const size_t length = bytes.length() - HEADER_SIZE;
    // Offset 8 lies past the magic and the version, so the two writes fill the zeros reserved
    // above. With 116 bytes in all, the length written is 100.
    bytes.setPosition(8);
    bytes.writeUnsignedInt(static_cast<uint32_t>(length));
    bytes.writeUnsignedInt(checksum(bytes.data().data() + HEADER_SIZE, length));

    const std::string path = filePath(), temp = path + ".tmp";
    auto fail = [&](const std::string& what) {
        log("cannot write " + path + ": " + what + ": " + errnoText());
        ::unlink(temp.c_str());
        return false;
    };
    if (!makeFolders(mFolder)) return fail("cannot make the folder");
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return fail("cannot open the temporary file");
    // The data must reach the disk before the rename, or a crash could leave the store's name on
    // an incomplete file.
    const bool written = writeAll(fd, bytes.data().data(), bytes.length()) && ::fsync(fd) == 0;
    // close comes first in the condition so that the descriptor is released even when writing
    // failed.
    if (::close(fd) != 0 || !written) return fail("cannot write the temporary file");
    // The temporary file is in the same folder, so rename swaps it in as one step: a reader finds
    // either the old file or the new one.
    if (::rename(temp.c_str(), path.c_str()) != 0) return fail("cannot replace the store file");
    // Make the rename itself durable.
    const int dir = ::open(mFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A failure here does not change the result, since the new file is already in place.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace platform
