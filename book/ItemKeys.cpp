/*
 * Turns item paths into CRC-32 keys: the alias key of an anchored path, and numbered repeat keys
 * for a path already taken.
 */
#include "book/ItemKeys.h"

#include "book/PathHelpers.h"

#include <cstdio>

namespace wdx {

bool TItemKeys::AliasKey(const std::string& path, uint32_t& key) {
    const size_t anchor = AnchorStart(path);
    if (anchor == std::string::npos || anchor == path.size()) return false;
    key = StrCRC32(std::string_view(path).substr(0, anchor - 1)); // without the "#" either
    return true;
}

uint32_t TItemKeys::RepeatKey(const std::string& path, const std::function<bool(uint32_t)>& taken) {
    // The counter persists and is bumped before each probe, so the first repeat is "[[1]=" + path
    // and later calls resume past it.
    int& k = nextRepeat_[path];
    uint32_t key = 0;
    do {
        char prefix[32];
        std::snprintf(prefix, sizeof prefix, "[[%d]=", ++k);
        key = StrCRC32(prefix + path);
    } while (taken(key));
    return key;
}

} // namespace wdx
