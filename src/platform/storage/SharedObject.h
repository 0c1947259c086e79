#pragma once
// Local stores: named sets of values kept in the user's data folder, as the original runtime's
// local shared objects.
//
// A name stands for one store in the process: every holder that opens it gets the same values, so a
// write through one holder is seen at once through every other, and a holder may go on using a
// store it has closed. Only flushed values survive the process.
//
// File: "<data folder>/<name>.store" = a 16-byte big-endian header (magic "GRSO", format version,
// payload length, CRC-32 of the payload) and the AMF3 encoding of the values as one object.
//
// Flush writes a temporary file of its own (made with mkstemp beside the store file, so no name
// that is already there — a link, a folder, another process's temporary file — is ever written
// through), syncs it, renames it over the store file and syncs the folder: a crash, a kill or a
// full disk leaves either the old file or the new one, never a torn one.
//
// What goes wrong is told to the player (platform::showNotice) as well as logged, and nothing the
// player had is overwritten:
//   - a damaged file (bad header, checksum or encoding, or a record a reader finds unusable, see
//     setFileAside) is moved aside, never deleted; the store opens empty and the notice says where
//     the file was kept;
//   - a file that cannot be read (permissions, I/O errors, not a file), or a damaged one that cannot
//     be moved aside, is left exactly as it is: the store opens empty and never writes its file in
//     this process ("not saving"), and the notice says so;
//   - a flush that fails keeps the values in memory, leaves the previous file as it was and returns
//     false; the first failure of a streak is told, and every later flush tries again.
//
//   Ref<SharedObject> so = SharedObject::getLocal("Gloamreachsysinfo");
//   so->data().set("soundoff", true);
//   so->flush();
//   ...
//   for (const std::string& lost : SharedObject::flushAll())  // at the end of the program
//       std::fprintf(stderr, "not saved: %s\n", lost.c_str());

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Object.h"
#include "platform/native/PlayerText.h"
#include "platform/core/Value.h"

namespace platform {

class SharedObject : public Object {
public:
    static constexpr uint32_t FORMAT_VERSION = 1;
    // How long the player's notices about a store stay (they close at a tap as well).
    static constexpr double NOTICE_SECONDS = 20;
    // A temporary file of a flush older than this is a crash's leftover, removed at the next open;
    // a younger one may belong to another process that is flushing the same store.
    static constexpr int64_t STALE_TEMPORARY_SECONDS = 600;

    // What became of the store's file when the process opened it; Damaged also once a reader has
    // found a record in it unusable (setFileAside).
    enum class Opened {
        Fresh,      // no file yet
        Read,       // the file's values
        Damaged,    // the file was damaged and moved aside; the store opened empty
        NotSaving,  // the file could not be read (or a damaged one not moved aside): left alone
    };

    std::string qualifiedClassName() const override { return "native.net::SharedObject"; }

    // The store of that name, read from its file the first time the process opens it.
    // ArgumentError when the name is not 1 to 64 letters, digits, "_" or "-": names become file
    // names.
    static Ref<SharedObject> getLocal(const std::string& name);
    static bool isValidName(std::string_view name) noexcept;

    const std::string& name() const noexcept { return mName; }
    // The store's values by key; a key never written reads as undefined.
    ValueObject& data() noexcept { return *mData; }
    const ValueObject& data() const noexcept { return *mData; }

    Opened opened() const noexcept { return mOpened; }
    // False once the store has given up its file (see NotSaving): flushes then write nothing.
    bool saving() const noexcept { return mOpened != Opened::NotSaving; }

    // Writes every value to the store's file at once; true when they are on disk. On failure the
    // file keeps its previous content, the values stay in memory, and the player is told when this
    // begins a streak of failures.
    bool flush();
    // Ends one holder's use; the store and its values stay shared and usable.
    void close() noexcept {}

    // Flushes every open store whose values differ from its file's, or whose last flush failed:
    // the program calls it when it goes to the background and when it ends. Returns the stores
    // whose values could not be written, each as "<file>: <why>"; empty when all are saved.
    static std::vector<std::string> flushAll();

    // Moves the store's file aside for recovery (never deleting it), logs why and tells the player
    // where it went; the values in memory are untouched and the next flush writes a new file. Used
    // when the file's content turns out to be unusable. Returns where the file went, or "" when
    // there was none to move; when it cannot be moved, the store stops saving so that nothing
    // writes over it.
    std::string setFileAside(const std::string& reason);

    // The store's file.
    std::string filePath() const;

    // The folder of the store files: the one set by the host (--data-dir), else
    // $XDG_DATA_HOME/gloamreach, else ~/.local/share/gloamreach.
    static std::string dataDirectory();
    // Sets the folder (empty: back to the default) and forgets the stores already open, which then
    // keep their own files.
    static void setDataDirectory(const std::string& folder);
    // Forgets every open store: the next getLocal of a name reads its file again. Holders of a
    // forgotten store keep using it detached.
    static void unloadAll();

private:
    SharedObject(std::string name, std::string folder);
    void load();
    void removeStaleTemporaries() const;
    // Stops writing the file for the rest of the process and tells the player why.
    void stopSaving(const Words& why);
    // The file as a flush would write it now; false (and why) when a value has no encoding.
    bool encode(std::vector<uint8_t>& file, std::string& why) const;
    bool write(const std::vector<uint8_t>& file);
    bool failed(const Words& why);

    std::string mName;
    std::string mFolder;
    Ref<ValueObject> mData;
    Opened mOpened = Opened::Fresh;
    // The file as last read or written (for NotSaving: the values it opened with), so that
    // flushAll knows which stores have changes.
    std::vector<uint8_t> mWritten;
    // Why the last flush failed; empty after a successful one.
    std::string mFailure;
};

}  // namespace platform
