/*
 * Decides whether the user's own icon folder stays in the theme search. IconSearchPaths judges it
 * by the folder's list of themes and by the age of hicolor's cache, and LeaveOutUncachedUserIcons
 * applies the result to the application's icon search.
 */
#include "common/IconSearch.h"

#include "common/AppPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>

namespace wdx {

namespace {

// The cache counts when it is no older than the theme folder (as the icon loaders judge it).
bool HasCurrentCache(const QString& theme) {
    const QFileInfo cache(theme + QStringLiteral("/icon-theme.cache"));
    return cache.isFile() && cache.lastModified() >= QFileInfo(theme).lastModified();
}

} // namespace

// The folder must hold exactly one theme folder, "hicolor"; an empty or missing folder lists none,
// so it stays in the search.
QStringList IconSearchPaths(const QStringList& searchPaths, const QString& userIcons) {
    const QString folder = QDir::cleanPath(userIcons);
    const QStringList themes = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (themes != QStringList{QStringLiteral("hicolor")}) return searchPaths;
    if (HasCurrentCache(folder + QStringLiteral("/hicolor"))) return searchPaths;
    QStringList kept;
    // Paths are compared after cleaning, so a path written with a trailing "/" matches too, and
    // every occurrence of the folder is dropped.
    for (const QString& path : searchPaths)
        if (QDir::cleanPath(path) != folder) kept << path;
    return kept;
}

void LeaveOutUncachedUserIcons() {
    const QStringList paths = QIcon::themeSearchPaths();
    const QStringList kept = IconSearchPaths(paths, XdgDataHome() + QStringLiteral("/icons"));
    // The search paths are set only when a path was dropped, so an unchanged search is not reset.
    if (kept != paths) QIcon::setThemeSearchPaths(kept);
}

} // namespace wdx
