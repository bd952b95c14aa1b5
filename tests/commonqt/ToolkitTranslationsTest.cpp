// The toolkit's dialog texts follow the system's language, Chinese when it has none of its own.
#include "common/ToolkitTranslations.h"

#include <QApplication>
#include <QKeySequence>
#include <QTranslator>
#include <gtest/gtest.h>

namespace {

// Takes out every translator the function installed, so the other tests see the toolkit's own texts.
void RemoveTranslators() {
    for (QTranslator* t : qApp->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly)) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
}

} // namespace

TEST(ToolkitTranslations, DialogTextsFollowTheSystemLanguageWithChineseAsTheFallBack) {
    struct Case {
        QLocale locale;
        const char* language;
        const char* cancel;
        const char* lookIn;
        const char* previousPage; // how a menu shows Ctrl+Up
    };
    const Case cases[] = {
        {QLocale::c(), "zh_CN", "取消", "查找范围：", "Ctrl+↑"},
        {QLocale(QLocale::Chinese, QLocale::China), "zh_CN", "取消", "查找范围：", "Ctrl+↑"},
        {QLocale(QLocale::Chinese, QLocale::Taiwan), "zh_TW", "取消", nullptr, "Ctrl+↑"},
        {QLocale(QLocale::German, QLocale::Germany), "de", "Abbrechen", nullptr, nullptr},
        // A language the toolkit has no catalogue for.
        {QLocale(QLocale::Swahili, QLocale::Kenya), "zh_CN", "取消", "查找范围：", "Ctrl+↑"},
    };
    for (const Case& c : cases) {
        // The catalogue names its language, with or without the country.
        EXPECT_TRUE(wdx::InstallToolkitTranslations(*qApp, c.locale).startsWith(c.language))
            << c.locale.name().toStdString();
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8(c.cancel))
            << c.locale.name().toStdString();
        if (c.lookIn) {
            EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QString::fromUtf8(c.lookIn))
                << c.locale.name().toStdString();
        }
        if (c.previousPage) {
            EXPECT_EQ(QKeySequence(QStringLiteral("Ctrl+Up")).toString(QKeySequence::NativeText),
                      QString::fromUtf8(c.previousPage));
            EXPECT_EQ(QKeySequence(QStringLiteral("Ctrl+Down")).toString(QKeySequence::NativeText),
                      QStringLiteral("Ctrl+↓"));
            // Other key names stay the catalogue's.
            EXPECT_EQ(QKeySequence(QStringLiteral("Ctrl+Home")).toString(QKeySequence::NativeText),
                      QCoreApplication::translate("QShortcut", "Ctrl") + "+" +
                          QCoreApplication::translate("QShortcut", "Home"));
        }
        RemoveTranslators();
    }
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
}
