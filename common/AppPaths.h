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

// The help book "WDXReader3.wdx": in AppDir() when it is there, else beside the program in `programDir`,
// one folder up (a build folder: the program in app/, the book at the top) or where the package puts it
// (<prefix>/bin/../share/WDXReader3/). AppDir()'s name when it is nowhere.
QString FindHelpBook(const QString& programDir);

} // namespace wdx
