#pragma once
// Where the program keeps its files on a Linux desktop.
#include <QString>

namespace wdx {

// The user's XDG data folder: $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
// No trailing "/".
QString XdgDataHome();

// The program data folder with a trailing "/": $WDXREADER3_HOME when set and not empty, otherwise
// XdgDataHome() + "/WDXReader3/". Created when missing (a failure to create it is logged; callers
// then fail on their own file operations, which report to the user).
QString AppDir();

} // namespace wdx
