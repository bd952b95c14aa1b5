/*
 * Tells what stands at a path and reads a regular file whole, with POSIX calls; the open never
 * waits, and the opened descriptor is checked before any byte is read.
 */
#include "common/DataFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wdx {

TDataFileKind DataFileKind(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? TDataFileKind::Missing : TDataFileKind::Other;
    return S_ISREG(st.st_mode) ? TDataFileKind::Regular : TDataFileKind::Other;
}

bool ReadDataFile(const std::string& path, std::string& bytes, bool& missing) {
    bytes.clear();
    missing = false;
    // O_NONBLOCK: opening a pipe with no writer would otherwise wait for one forever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        missing = errno == ENOENT || errno == ENOTDIR;
        return false;
    }
    struct stat st {};
    // Checked on the descriptor, so the file judged regular is the very one read.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        const int flags = ::fcntl(fd, F_GETFL);
        // Waiting mode is restored for the reads; failing to restore it fails the read.
        ok = flags != -1 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
    }
    if (ok && st.st_size > 0) bytes.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    // A failed read never leaves partial bytes.
    if (!ok) bytes.clear();
    return ok;
}

} // namespace wdx
