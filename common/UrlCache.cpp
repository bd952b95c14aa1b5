/*
 * Accepts only a valid http or https address with a host, and only on the application's thread; it
 * then makes the default web profile forget the address as a visited link and clears that
 * profile's whole HTTP cache.
 */
#include "common/UrlCache.h"

#include <QCoreApplication>
#include <QThread>
#include <QUrl>
#include <QWebEngineProfile>

namespace wdx {

bool DeleteUrlCache(const QString& address) {
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) return false;
    const QCoreApplication* app = QCoreApplication::instance();
    // Without an application object, or when called from another thread, nothing is touched and
    // the result is false.
    if (!app || QThread::currentThread() != app->thread()) return false;
    QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
    if (!profile) return false;
    profile->clearVisitedLinks({url});
    profile->clearHttpCache();
    return true;
}

} // namespace wdx
