/*
 * Writes an output file by way of a neighbour named with ".part", which is renamed over the target
 * once all bytes are written and the file is closed. A failure before the rename leaves an
 * existing target as it was, and errors are thrown as IOError.
 */
#include "OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/core/Error.h"
#include "platform/core/ScopeExit.h"

namespace ctftool {

namespace {

[[noreturn]] void fail(const std::string& what, int error) {
    throw platform::IOError(what + ": " + std::strerror(error));
}

const char* kindOf(mode_t mode) {
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

}  // namespace

void checkOutput(const std::string& path) {
    struct stat info;
    // lstat looks at the link itself, so a symbolic link is refused rather than followed.
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return;
        fail("cannot write " + path, errno);
    }
    if (!S_ISREG(info.st_mode))
        throw platform::IOError("will not write " + path + ": it is " + kindOf(info.st_mode) +
                                ", not a regular file");
}

void writeOutput(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::string part = path + ".part";
    // O_EXCL also refuses a symbolic link in its place, even one that leads nowhere.
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST)
            throw platform::IOError("cannot write " + part + ": it exists already (left by a run that was stopped?); "
                                    "remove it and try again");
        fail("cannot write " + part, errno);
    }
    // Set up only after the open succeeded, so a ".part" file that was already there is not
    // deleted.
    platform::ScopeExit removePart([&] { ::unlink(part.c_str()); });
    {
        platform::ScopeExit closeFile([&] { ::close(fd); });
        size_t written = 0;
        while (written < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) fail("cannot write " + part, errno);
            written += size_t(n);
        }
        // Released first so that the descriptor is not closed twice. The explicit close is checked
        // because it can report a write error that came late.
        closeFile.release();
        if (::close(fd) != 0) fail("cannot write " + part, errno);
    }
    // Whatever took the path's place meanwhile is not replaced unless it is a regular file.
    checkOutput(path);
    if (::rename(part.c_str(), path.c_str()) != 0) fail("cannot replace " + path, errno);
    // The rename has used up the ".part" name, so nothing is left to remove.
    removePart.release();
}

}  // namespace ctftool
