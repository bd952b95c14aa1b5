#pragma once
// A scratch file per fuzz process: the reader reads books only from files.
#include <cstdio>
#include <string>
#include <unistd.h>

namespace wdx::fuzz {

inline const std::string& ScratchPath() {
    static const std::string path = [] {
        char tmpl[] = "/tmp/fuzz-book-XXXXXX";
        const int fd = ::mkstemp(tmpl);
        if (fd >= 0) ::close(fd);
        return std::string(tmpl);
    }();
    return path;
}

inline bool WriteScratch(const void* data, size_t size) {
    std::FILE* f = std::fopen(ScratchPath().c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

} // namespace wdx::fuzz
