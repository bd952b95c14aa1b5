/*
 * Picks the selector's own environment variable first, then the shared one, then a built-in host;
 * a variable holding only blanks counts as unset.
 */
#include "common/ServerAddress.h"

#include <string>

namespace wdx {

namespace {

QString Normalised(QString address) {
    address = address.trimmed();
    if (!address.contains(QStringLiteral("://"))) address.prepend(QStringLiteral("http://"));
    if (address.endsWith(QLatin1Char('/')) && !address.endsWith(QStringLiteral("://"))) address.chop(1);
    return address;
}

} // namespace

QString GetServerAddress(int selector) {
    if (selector < 1 || selector > 5) return QStringLiteral("http://");
    const QString own = qEnvironmentVariable(("WDXREADER3_SERVER" + std::to_string(selector)).c_str());
    if (!own.trimmed().isEmpty()) return Normalised(own);
    const QString shared = qEnvironmentVariable("WDXREADER3_SERVER");
    if (!shared.trimmed().isEmpty()) return Normalised(shared);
    return selector == 3 ? QStringLiteral("http://news.example.com")
                         : QStringLiteral("http://www.example.com");
}

} // namespace wdx
