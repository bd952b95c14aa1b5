/*
 * Finds the data folder from the environment: the program's own variable first, then the XDG data
 * folder, then ~/.local/share.
 */
#include "library/DataFolder.h"

#include <cstdlib>

namespace wdx {

std::string DefaultDataFolder() {
    auto env = [](const char* name) {
        const char* v = std::getenv(name);
        return v ? std::string(v) : std::string();
    };
    std::string dir = env("WDXREADER3_HOME");
    if (dir.empty()) {
        std::string data = env("XDG_DATA_HOME");
        if (data.empty() || data[0] != '/') data = env("HOME") + "/.local/share";
        dir = data + "/WDXReader3";
    }
    // dir is never empty here, so back() is defined.
    if (dir.back() != '/') dir += '/';
    return dir;
}

} // namespace wdx
