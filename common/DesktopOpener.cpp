/*
 * Qt's opener is tried first; only if it fails is xdg-open started detached, with the fully
 * encoded address as its one argument.
 */
#include "common/DesktopOpener.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

namespace wdx {

bool OpenWithDesktop(const QUrl& url) {
    if (!url.isValid() || url.scheme().isEmpty()) return false;
    if (QDesktopServices::openUrl(url)) return true;
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    return !opener.isEmpty() && QProcess::startDetached(opener, {url.toString(QUrl::FullyEncoded)});
}

} // namespace wdx
