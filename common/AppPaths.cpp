/*
 * Works out the program's data folder and finds the help book. AppDir uses an environment override
 * or the XDG data folder, creating it when needed. FindHelpBook tries four places in order.
 */
#include "common/AppPaths.h"

#include <QDir>
#include <QFileInfo>

#include "common/DebugLog.h"

namespace wdx {

QString XdgDataHome() {
    const QString env = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, as the XDG rules require.
    if (!env.isEmpty() && QDir::isAbsolutePath(env)) return QDir::cleanPath(env);
    return QDir::homePath() + QStringLiteral("/.local/share");
}

QString AppDir() {
    QString dir = qEnvironmentVariable("WDXREADER3_HOME");
    if (dir.isEmpty()) dir = XdgDataHome() + QStringLiteral("/WDXReader3");
    // absolutePath resolves a relative override against the current directory before it is
    // cleaned.
    dir = QDir::cleanPath(QDir(dir).absolutePath());
    if (!QDir().mkpath(dir)) DebugLog("AppDir", ("cannot create " + dir).toStdString());
    if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
    return dir;
}

QString FindHelpBook(const QString& programDir) {
    const QString name = QStringLiteral("WDXReader3.wdx");
    for (const QString& candidate :
         {AppDir() + name, programDir + QLatin1Char('/') + name, programDir + QStringLiteral("/../") + name,
          programDir + QStringLiteral("/../share/WDXReader3/") + name}) {
        if (QFileInfo(candidate).isFile()) return QDir::cleanPath(candidate);
    }
    // The name is returned even though no file exists there, so a caller's open fails and reports
    // this path.
    return AppDir() + name;
}

} // namespace wdx
