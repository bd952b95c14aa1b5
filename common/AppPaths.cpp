#include "common/AppPaths.h"

#include <QDir>

#include "common/DebugLog.h"

namespace wdx {

QString XdgDataHome() {
    const QString env = qEnvironmentVariable("XDG_DATA_HOME");
    if (!env.isEmpty() && QDir::isAbsolutePath(env)) return QDir::cleanPath(env);
    return QDir::homePath() + QStringLiteral("/.local/share");
}

QString AppDir() {
    QString dir = qEnvironmentVariable("WDXREADER3_HOME");
    if (dir.isEmpty()) dir = XdgDataHome() + QStringLiteral("/WDXReader3");
    dir = QDir::cleanPath(QDir(dir).absolutePath());
    if (!QDir().mkpath(dir)) DebugLog("AppDir", ("cannot create " + dir).toStdString());
    if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
    return dir;
}

} // namespace wdx
