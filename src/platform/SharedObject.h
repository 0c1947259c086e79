#pragma once
// Local stores: named sets of values kept in the user's data folder, as the original runtime's
// local shared objects.
//
// A name stands for one store in the process: every holder that opens it gets the same values, so a
// write through one holder is seen at once through every other, and a holder may go on using a
// store it has closed. Only flushed values survive the process.
//
// File: "<data folder>/<name>.store" = a 16-byte big-endian header (magic "GRSO", format version,
// payload length, CRC-32 of the payload) and the AMF3 encoding of the values as one object. Flush
// writes a temporary file, syncs it and renames it over the old one, so a crash or a full disk never
// leaves a torn store. A file that fails its header, checksum or decoding is moved aside (never
// deleted) with a log line and the store opens empty.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Object.h"
#include "platform/Value.h"

namespace platform {

class SharedObject : public Object {
public:
    static constexpr uint32_t FORMAT_VERSION = 1;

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

    // Writes every value to the store's file at once. On failure (logged) the file keeps its
    // previous content and false is returned; the values stay as they are in memory.
    bool flush();
    // Ends one holder's use; the store and its values stay shared and usable.
    void close() noexcept {}

    // Moves the store's file aside for recovery (never deleting it) and logs why; the values in
    // memory are untouched and the next flush writes a new file. Used when the file's content
    // turns out to be unusable. Returns where the file went, or "" when there was none to move.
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

    std::string mName;
    std::string mFolder;
    Ref<ValueObject> mData;
};

}  // namespace platform
