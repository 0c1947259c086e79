/*
 * Reads a file in chunks of up to 32 KiB until its end, giving up as soon as the total would pass
 * the caller's limit.
 */
#include "platform/storage/Files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/core/Error.h"
#include "platform/core/ScopeExit.h"

namespace platform {

std::string readWholeFile(const std::string& path, size_t limit, const std::string& what) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw IOError("Cannot read " + what + " " + path + ": " + std::strerror(errno));
    ScopeExit close([fd] { ::close(fd); });
    std::string content;
    char buffer[1 << 15];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw IOError("Cannot read " + what + " " + path + ": " + std::strerror(errno));
        if (n == 0) return content;
        // Checked before the append, so content never grows past limit; a file of exactly limit
        // bytes is still accepted, and one byte more throws.
        if (content.size() + size_t(n) > limit)
            throw IOError("Cannot read " + what + " " + path + ": it is larger than " + std::to_string(limit) +
                          " bytes");
        content.append(buffer, size_t(n));
    }
}

}  // namespace platform
