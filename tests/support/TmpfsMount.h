#pragma once
// A small tmpfs mounted over a folder for the life of the object: a memory file system, and one that a
// test can fill to watch writers meet ENOSPC. Mounting needs privileges (root, or a user namespace of
// one's own: `unshare -Urm`): Mounted() is false, with Reason(), where it is refused. A test then skips,
// unless WDX_REQUIRE_TMPFS is set (CI, and ctest's runs in a user namespace): then it fails.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace wdx::test {

class TmpfsMount {
public:
    // Mounts a tmpfs of `size` bytes over the existing folder `folder`.
    explicit TmpfsMount(std::string folder, const char* size = "64k") : FFolder(std::move(folder)) {
        const std::string options = std::string("size=") + size;
        if (::mount("tmpfs", FFolder.c_str(), "tmpfs", 0, options.c_str()) == 0)
            FMounted = true;
        else
            FReason = "cannot mount a tmpfs on " + FFolder + ": " + std::strerror(errno);
    }
    ~TmpfsMount() {
        if (!FMounted) return;
        if (FFill >= 0) ::close(FFill);
        // Lazily when something below is still open, so that the folder is always given back.
        if (::umount2(FFolder.c_str(), 0) != 0) ::umount2(FFolder.c_str(), MNT_DETACH);
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    bool Mounted() const { return FMounted; }
    const std::string& Reason() const { return FReason; }

    // Takes every free byte but `leave` (whole pages: a tmpfs hands out pages); true when the next
    // write of more than `leave` bytes meets ENOSPC.
    bool Fill(long leave = 0) {
        if (FFill >= 0) ::close(FFill);
        FFill = ::open((FFolder + "/.fill").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (FFill < 0) return false;
        const std::vector<char> block(4096, 'f');
        long written = 0;
        for (;;) {
            const ssize_t n = ::write(FFill, block.data(), block.size());
            if (n > 0) {
                written += n;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno != ENOSPC) return false;
            break;
        }
        return ::ftruncate(FFill, written > leave ? written - leave : 0) == 0;
    }

private:
    std::string FFolder;
    bool FMounted = false;
    std::string FReason;
    int FFill = -1;
};

} // namespace wdx::test

// In a test body: skips the test (or fails it where a mount is required) when `disk` is not mounted.
#define WDX_REQUIRE_MOUNT(disk)                                                                              \
    do {                                                                                                     \
        if (!(disk).Mounted()) {                                                                             \
            if (std::getenv("WDX_REQUIRE_TMPFS")) FAIL() << (disk).Reason();                                 \
            GTEST_SKIP() << (disk).Reason() << " (run in `unshare -Urm`)";                                   \
        }                                                                                                    \
    } while (0)
