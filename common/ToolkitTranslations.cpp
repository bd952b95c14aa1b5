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

// The Chinese catalogues name the arrow keys "上方向", "下方向"...: a menu then reads "Ctrl+上方向". The
// arrows themselves read at a glance, as on the keys.
class TArrowKeyNames : public QTranslator {
public:
    using QTranslator::QTranslator;
    QString translate(const char* context, const char* source, const char* disambiguation,
                      int n) const override {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        if (qstrcmp(context, "QShortcut") != 0 || !source) return {};
        static const struct {
            const char* key;
            const char* arrow;
        } kArrows[] = {{"Up", "↑"}, {"Down", "↓"}, {"Left", "←"}, {"Right", "→"}};
        for (const auto& a : kArrows)
            if (qstrcmp(source, a.key) == 0) return QString::fromUtf8(a.arrow);
        return {};
    }
    bool isEmpty() const override { return false; }
};

// Installed after the catalogue, so it is asked first.
void InstallArrowKeyNames(QCoreApplication& app, const QString& language) {
    if (language.startsWith(QLatin1String("zh"))) app.installTranslator(new TArrowKeyNames(&app));
}

} // namespace

QString InstallToolkitTranslations(QCoreApplication& app, const QLocale& locale) {
    QString language;
    // The "C" locale names no language of its own.
    if ((locale.language() != QLocale::C && InstallCatalogues(app, locale, &language)) ||
        InstallCatalogues(app, QLocale(QLocale::Chinese, QLocale::China), &language)) {
        InstallArrowKeyNames(app, language);
        return language;
    }
    DebugLog("InstallToolkitTranslations",
             "no translations in " + QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString());
    return {};
}

} // namespace wdx
