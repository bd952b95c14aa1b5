#pragma once
// The program's data folder as the window finds it, for the command-line tool: $WDXREADER3_HOME when set
// and not empty, else $XDG_DATA_HOME (an absolute path) or ~/.local/share, with "/WDXReader3/". Always
// ends in "/". No GUI toolkit.
#include <string>

namespace wdx {

std::string DefaultDataFolder();

} // namespace wdx
