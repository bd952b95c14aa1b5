#pragma once
// Where the reader looks for the desktop's theme icons.
#include <QStringList>

namespace wdx {

// `searchPaths` without the user's own icon folder (`userIcons`, XdgDataHome() + "/icons") when that folder
// holds no theme but "hicolor" and its hicolor has no current icon cache. Programs (the reader among them,
// when not installed as a package) put their own icons there without a cache, and every icon the theme is
// asked for then tests each of hicolor's hundreds of folders there: tens of milliseconds at each start-up.
// The reader asks the theme for action and file-type icons only, which such a folder does not hold; a
// folder with an icon theme of the user's own is searched as before.
QStringList IconSearchPaths(const QStringList& searchPaths, const QString& userIcons);

// Applies IconSearchPaths to the application's theme search, before the first icon is looked up.
void LeaveOutUncachedUserIcons();

} // namespace wdx
