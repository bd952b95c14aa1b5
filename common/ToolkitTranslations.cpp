#include "common/ToolkitTranslations.h"

#include "common/DebugLog.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

namespace wdx {

namespace {

// The toolkit's catalogues for one language ("qtbase" holds the dialogs' texts), installed for the program's
// life.
bool InstallCatalogues(QCoreApplication& app, const QLocale& locale, QString* language) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* base = new QTranslator(&app);
    if (!base->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        delete base;
        return false;
    }
    app.installTranslator(base);
    *language = base->language();
    return true;
}

} // namespace

QString InstallToolkitTranslations(QCoreApplication& app, const QLocale& locale) {
    QString language;
    // The "C" locale names no language of its own.
    if (locale.language() != QLocale::C && InstallCatalogues(app, locale, &language)) return language;
    if (InstallCatalogues(app, QLocale(QLocale::Chinese, QLocale::China), &language)) return language;
    DebugLog("InstallToolkitTranslations",
             "no translations in " + QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString());
    return {};
}

} // namespace wdx
