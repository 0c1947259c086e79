/*
 * Keeps one store object per name in a process-wide map and moves its values between memory and a
 * checksummed file. The first getLocal of a name reads and decodes the file, which is then
 * adopted, moved aside as damaged, or left alone with saving switched off. Flushing encodes the
 * values and replaces the file through a temporary one. The opening state decides whether a write
 * may happen, and the bytes last read or written tell flushAll which stores have changed. The map
 * and the stores are used without a lock, so callers must not enter from several threads at once.
 */
#include "platform/storage/SharedObject.h"

#include <dirent.h>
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

#include "platform/data/Amf3.h"
#include "platform/data/ByteArray.h"
#include "platform/core/Error.h"
#include "platform/native/Notice.h"
#include "platform/core/Trace.h"

namespace platform {

namespace {

constexpr uint8_t MAGIC[4] = {'G', 'R', 'S', 'O'};
constexpr size_t HEADER_SIZE = 16;
// Stores hold a save and a few settings; anything near this size is not one of ours.
constexpr size_t MAX_FILE_SIZE = size_t(64) << 20;

std::string gFolder;  // set by the host; empty for the default
// Each entry holds a reference, so a store stays alive and shared until unloadAll even when no
// caller keeps it.
std::map<std::string, Ref<SharedObject>, std::less<>> gStores;

std::string errnoText() { return std::strerror(errno); }

void log(const std::string& line) { trace("SharedObject: " + line); }

// A relative XDG_DATA_HOME is ignored. With HOME unset or empty the folder falls under the current
// one.
std::string defaultFolder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/gloamreach";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/gloamreach";
}

// Makes the parents first: for "/a/b" it creates "/a", then "/a/b". Starting at 1 skips the
// leading slash. A name that exists already counts as success, and on failure errno still holds
// the cause for the caller's message.
bool makeFolders(const std::string& folder) {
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

// A single write may take only part of the bytes, so the loop goes on from where it stopped. After
// false, errno tells why, and some of the bytes may already be in the file.
bool writeAll(int fd, const uint8_t* bytes, size_t n) {
    while (n > 0) {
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

// Only a regular file is read: a folder, a device or a pipe under the store's name is not ours, and
// opening a pipe would wait for a writer that never comes.
ReadResult readFile(const std::string& path, std::vector<uint8_t>& out, Words& why) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // Only a missing file may count as a fresh store. Any other error, such as a denied
        // permission, can hide a good save, and treating it as missing would let the next flush
        // replace it.
        if (errno == ENOENT) return ReadResult::Missing;
        why = reasonOf(errno, errnoText());
        return ReadResult::Failed;
    }
    struct stat st;
    // The type is taken from the open descriptor, not the path, so the file checked is the one
    // that is read.
    if (::fstat(fd, &st) != 0) {
        why = reasonOf(errno, errnoText());
    } else if (!S_ISREG(st.st_mode)) {
        why = say(S_ISDIR(st.st_mode) ? Say::IsFolder : Say::NotRegularFile);
    } else {
        uint8_t buffer[1 << 14];
        // One byte past the limit is enough to know the file is too large to be a store.
        while (out.size() <= MAX_FILE_SIZE) {
            const ssize_t r = ::read(fd, buffer, sizeof buffer);
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) why = reasonOf(errno, errnoText());
            if (r <= 0) break;
            out.insert(out.end(), buffer, buffer + r);
        }
    }
    ::close(fd);
    // The reason doubles as the failure flag, so each failure above must set an English text. A
    // read error partway leaves bytes in out, but the result is then Failed and load does not
    // decode them.
    return why.english.empty() ? ReadResult::Read : ReadResult::Failed;
}

// The values of a store file, or the reason it is unusable.
Ref<ValueObject> decode(const std::vector<uint8_t>& file, std::string& why) {
    if (file.size() > MAX_FILE_SIZE) {
        why = "larger than a store can be";
        return {};
    }
    // The size is tested first, so that the comparison and the header reads below stay inside the
    // bytes there are.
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
    // The length must match exactly: a file of 116 bytes has to declare 100. From here on length
    // can be used to address the payload.
    if (length != file.size() - HEADER_SIZE) {
        why = "truncated or padded: " + std::to_string(file.size() - HEADER_SIZE) + " bytes of " +
              std::to_string(length);
        return {};
    }
    // Compared before parsing, so that bytes changed on disk are reported as such and do not reach
    // the AMF3 reader. A payload with a matching checksum can still be unusable, hence the checks
    // that follow.
    if (checksum(file.data() + HEADER_SIZE, length) != crc) {
        why = "checksum mismatch";
        return {};
    }
    ByteArray payload(file.data() + HEADER_SIZE, length);
    try {
        Value v = amf3::read(payload);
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

bool SharedObject::isValidName(std::string_view name) noexcept {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

Ref<SharedObject> SharedObject::getLocal(const std::string& name) {
    if (!isValidName(name)) throw ArgumentError("Invalid store name \"" + name + "\"");
    auto it = gStores.find(name);
    if (it != gStores.end()) return it->second;
    Ref<SharedObject> store(new SharedObject(name, dataDirectory()));
    // Loaded before it enters the map, so an exception on the way leaves no half-opened store for
    // the next caller to find.
    store->load();
    gStores.emplace(name, store);
    return store;
}

std::string SharedObject::filePath() const { return mFolder + "/" + mName + ".store"; }

std::string SharedObject::dataDirectory() { return gFolder.empty() ? defaultFolder() : gFolder; }

void SharedObject::setDataDirectory(const std::string& folder) {
    gFolder = folder;
    unloadAll();
}

void SharedObject::unloadAll() { gStores.clear(); }

void SharedObject::load() {
    removeStaleTemporaries();
    std::vector<uint8_t> file;
    Words unreadable;
    std::string why;
    switch (readFile(filePath(), file, unreadable)) {
        case ReadResult::Missing:
            mOpened = Opened::Fresh;
            break;
        case ReadResult::Failed:
            // Not damage: the file may hold a good save that a later run can read. It is neither
            // moved nor written over.
            stopSaving(unreadable);
            break;
        case ReadResult::Read:
            if (Ref<ValueObject> values = decode(file, why)) {
                mData = values;
                mOpened = Opened::Read;
                // The bytes are kept as the baseline for flushAll. Should the same values encode
                // to different bytes, the only cost is one extra write.
                mWritten = std::move(file);
                return;
            }
            // An empty result has two meanings: there was no file to move, or the move failed. In
            // the second case stopSaving has already run, so saving() tells them apart and
            // NotSaving is not overwritten with Fresh.
            if (setFileAside(why).empty() && saving()) {
                // Gone between reading and moving it: nothing of the player's is left to keep.
                mOpened = Opened::Fresh;
            }
            break;
    }
    // The store is empty on each path that gets here. Taking its encoding as the baseline keeps
    // flushAll from writing a file for a store in which nobody has set anything. Were the encoding
    // to fail, mWritten would stay empty and the store would count as changed.
    std::string unused;
    encode(mWritten, unused);
}

void SharedObject::removeStaleTemporaries() const {
    DIR* dir = ::opendir(mFolder.c_str());
    if (!dir) return;
    // The name and ".store" are both part of the prefix, so opening "save" does not touch the
    // leftovers of "save2".
    const std::string prefix = mName + ".store.tmp";
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view file = entry->d_name;
        if (!file.starts_with(prefix)) continue;
        const std::string path = mFolder + "/" + std::string(file);
        struct stat st;
        // Only our own kind of leftover goes: a plain file, not a link or a folder someone made.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        // A modification time in the future gives a negative age, and the file is kept.
        if (now - st.st_mtime < STALE_TEMPORARY_SECONDS) continue;
        if (::unlink(path.c_str()) == 0) log("removed " + path + ", left by a flush that never ended");
    }
    ::closedir(dir);
}

// The state is final for this object: setFileAside returns early once it is set, and write refuses
// before touching the disk.
void SharedObject::stopSaving(const Words& why) {
    mOpened = Opened::NotSaving;
    log("store file " + filePath() + " cannot be read (" + why.english +
        "); it is left as it is and nothing is saved in this run");
    showNotice(say(Say::ReadFailed, {filePath(), why}), NOTICE_SECONDS);
}

std::string SharedObject::setFileAside(const std::string& reason) {
    if (!saving()) return "";  // the file is not the one these values came from
    const std::string from = filePath();
    struct stat st;
    // Only a missing file means there is nothing to move. Other errors fall through to the rename,
    // whose failure stops saving.
    if (::lstat(from.c_str(), &st) != 0 && errno == ENOENT) return "";
    std::string to = from + ".damaged-" + timestamp();
    // rename silently replaces an existing target, so a free name is looked for first. The
    // timestamp counts in seconds; a second damaged file within the same second gets "-1" at its
    // end. lstat also notices a link that leads nowhere.
    for (int n = 1; ::lstat(to.c_str(), &st) == 0; ++n) to = from + ".damaged-" + timestamp() + "-" + std::to_string(n);
    if (::rename(from.c_str(), to.c_str()) != 0) {
        stopSaving(say(Say::NotMovedAside, {Words(reason, ""), reasonOf(errno, errnoText())}));
        return "";
    }
    mOpened = Opened::Damaged;
    log("store file " + from + " is unusable (" + reason + "); kept as " + to + ", the store opens empty");
    showNotice(say(Say::Damaged, {from, Words(reason, say(Say::DamagedFile).chinese), to}), NOTICE_SECONDS);
    return to;
}

bool SharedObject::encode(std::vector<uint8_t>& file, std::string& why) const {
    ByteArray bytes;
    bytes.writeRaw(MAGIC, 4);
    bytes.writeUnsignedInt(FORMAT_VERSION);
    bytes.writeUnsignedInt(0);  // length and checksum, once the payload is known
    bytes.writeUnsignedInt(0);
    try {
        amf3::write(bytes, Value(mData));
    } catch (const Error& e) {
        why = e.toString();
        return false;
    }
    // The zeros written above are now filled in. With 100 bytes of payload the total is 116 and
    // length is 100; it goes to offset 8, after the magic and the version, and the checksum
    // follows at offset 12.
    const size_t length = bytes.length() - HEADER_SIZE;
    bytes.setPosition(8);
    bytes.writeUnsignedInt(static_cast<uint32_t>(length));
    bytes.writeUnsignedInt(checksum(bytes.data().data() + HEADER_SIZE, length));
    file = bytes.data();
    return true;
}

// Writes even when nothing has changed, unlike flushAll, which compares with the last written
// bytes first.
bool SharedObject::flush() {
    std::vector<uint8_t> file;
    std::string why;
    if (!encode(file, why)) return failed(say(Say::NotStorable, {Words(why, "")}));
    return write(file);
}

std::vector<std::string> SharedObject::flushAll() {
    std::vector<std::string> lost;
    for (const auto& [name, store] : gStores) {
        std::vector<uint8_t> file;
        std::string why;
        const bool encoded = store->encode(file, why);
        // A store whose last flush failed is tried again even if its values match the baseline. An
        // untouched store that is not saving is skipped, so it is not reported as lost; once its
        // values change, write refuses and it is listed.
        if (encoded && file == store->mWritten && store->mFailure.empty()) continue;
        const bool written = encoded ? store->write(file) : store->failed(say(Say::NotStorable, {Words(why, "")}));
        if (!written) lost.push_back(store->filePath() + ": " + store->mFailure);
    }
    return lost;
}

// Returns false so that callers can return its result directly. Three flushes in a row that fail
// for the same reason give one log line and one notice; a new reason in the same streak is logged
// again but not shown. An empty mFailure marks the end of a streak, so the reason must not be
// empty.
bool SharedObject::failed(const Words& why) {
    const bool streakBegins = mFailure.empty();
    if (why.english != mFailure) log("cannot write " + filePath() + ": " + why.english);
    mFailure = why.english;
    // A store that is not saving told the player so when it opened.
    if (streakBegins && saving()) showNotice(say(Say::SaveFailed, {filePath(), why}), NOTICE_SECONDS);
    return false;
}

bool SharedObject::write(const std::vector<uint8_t>& file) {
    if (!saving()) return failed(say(Say::NotReadAtStart));
    Words error;  // what the first step that failed could not do
    // Only the first failure is kept, so an error from close cannot hide the failed write before
    // it. errno is read here, so the step must directly follow the system call it judges.
    auto step = [&](bool ok, const std::string& what) {
        if (!ok && error.english.empty()) error = reasonOf(errno, what + " (" + errnoText() + ")");
        return ok;
    };
    if (!step(makeFolders(mFolder), "cannot make the folder " + mFolder)) return failed(error);
    // The temporary file lies in the store's own folder because rename replaces a file atomically
    // only within one file system. mkostemp fills in the X's in temp itself, which is the name
    // used from then on.
    std::string temp = filePath() + ".tmp-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (!step(fd >= 0, "cannot create a temporary file in " + mFolder)) return failed(error);
    // The data must be on disk before the rename; otherwise a power loss could leave the store's
    // name pointing at incomplete content.
    if (step(writeAll(fd, file.data(), file.size()), "cannot write a temporary file in " + mFolder))
        step(::fsync(fd) == 0, "cannot sync a temporary file in " + mFolder);
    // Closed whether or not the write worked, to free the descriptor. Its result counts too, since
    // some file systems report a delayed write error only here.
    step(::close(fd) == 0, "cannot write a temporary file in " + mFolder);
    if (error.english.empty()) step(::rename(temp.c_str(), filePath().c_str()) == 0, "cannot replace " + filePath());
    if (!error.english.empty()) {
        ::unlink(temp.c_str());
        return failed(error);
    }
    // The rename itself is durable only once the folder is synced. A file system that cannot sync
    // folders says so with EINVAL; the file is as safe as it can be there.
    const int dir = ::open(mFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (step(dir >= 0, "cannot open the folder " + mFolder + " to sync it")) {
        step(::fsync(dir) == 0 || errno == EINVAL, "cannot sync the folder " + mFolder);
        ::close(dir);
    }
    // The new file is already in place here, yet the flush counts as failed because the rename may
    // not survive a crash. mFailure then makes the next flushAll write again.
    if (!error.english.empty()) return failed(error);
    if (!mFailure.empty()) log("store file " + filePath() + " is saved again");
    mFailure.clear();
    mWritten = file;
    return true;
}

}  // namespace platform
