#pragma once
// Where the content server's item map files what the contents walk reads: an entry under its path (the
// n-th repeat of a path under "[[n]=" + path), the alias of an entry's anchor under the path without the
// anchor, a resource under its path without the anchor. Keys are the CRC-32 of those texts.
#include "book/Encrypt.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace wdx {

class TItemKeys {
public:
    // The key of the alias an entry path with an anchor adds; false for a path without an anchor.
    static bool AliasKey(const std::string& path, uint32_t& key);
    // The path a resource is filed under: its path up to the first "#".
    static std::string_view ResourcePath(std::string_view path) { return path.substr(0, path.find('#')); }
    // The key the next entry of path gets, taken(key) telling whether the map holds a key already: the
    // path's own key when that is free, else its next free repeat key. The map only grows while contents
    // load, so the probe for a path goes on where its last one ended.
    template <class Taken> uint32_t EntryKey(const std::string& path, const Taken& taken) {
        return EntryKey(path, StrCRC32(path), taken);
    }
    // The same for a path whose own key (StrCRC32) is known.
    template <class Taken> uint32_t EntryKey(const std::string& path, uint32_t own, const Taken& taken) {
        return taken(own) ? RepeatKey(path, taken) : own;
    }

private:
    uint32_t RepeatKey(const std::string& path, const std::function<bool(uint32_t)>& taken);
    std::unordered_map<std::string, int> nextRepeat_; // per repeated path, the last "[[n]=" number probed
};

} // namespace wdx
