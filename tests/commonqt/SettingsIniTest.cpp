// The settings file made in memory must be what QSettings itself writes for the same values, so that
// the file reads back the same and stays as familiar to the user as before.
#include "common/SettingsIni.h"

#include <QDateTime>
#include <QFile>
#include <QPoint>
#include <QRect>
#include <QSettings>
#include <QSize>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

QByteArray WrittenByQSettings(const QMap<QString, QVariant>& values) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/fresh.ini");
    {
        QSettings settings(path, QSettings::IniFormat);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            settings.setValue(it.key(), it.value());
    }
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<not written>");
}

TEST(SettingsIni, SameBytesAsQSettingsWritesForANewFile) {
    const QMap<QString, QVariant> cases[] = {
        // The store's own keys: integers and bookmark texts under the program and book keys.
        {{"Software/WDXReader3/FackColor-WDXReader3", 15780518},
         {"Software/WDXReader3/Guide/BookName0", QString::fromUtf8("第一章 开始")},
         {"Software/WDXReader3/Guide/BookAnchor0", "sub/p.htm#x"},
         {"Software/WDXReader3/Guide/MaskerCount", -1}},
        // Texts that need quotes, escapes, and the "@" doubled.
        {{"A/plain", "plain"},
         {"A/padded", "  padded  "},
         {"A/commas", "a, b, c"},
         {"A/marks", "semi;colon #hash = equals"},
         {"A/quotes", "\"quoted\" back\\slash/slash"},
         {"A/controls", QString::fromUtf8("line\nbreak\ttab\r\a\b\f\v\x01"
                                          "a\x1f"
                                          "F")},
         {"A/nul", QString(QChar(0)) + QStringLiteral("1z")},
         {"A/at", "@at sign"},
         {"A/empty", ""},
         {"A/wide", QString::fromUtf8("ＡＢＣ 😀 中文")},
         {"A/delete", QString(QChar(0x7F)) + QStringLiteral("b")}},
        // Key names outside letters and digits, keys without a group, a group named General.
        {{"top", 1},
         {"General/x", "in a group named General"},
         {"general/y", 2},
         {QString::fromUtf8("书签/名 字%"), "k"},
         {"Software/a.b_c-d/e~f", "k"}},
        // Values of other types, as another program or an older reader may leave them.
        {{"T/list", QStringList({"a", "b,c", "", "@d"})},
         {"T/emptyList", QStringList()},
         {"T/bytes", QByteArray("\xff\x00z(", 4)},
         {"T/rect", QRect(1, -2, 3, 4)},
         {"T/size", QSize(5, 6)},
         {"T/point", QPoint(-7, 8)},
         {"T/invalid", QVariant()},
         {"T/bool", true},
         {"T/double", 2.5},
         {"T/when", QDateTime(QDate(2024, 2, 29), QTime(12, 30), QTimeZone::utc())},
         {"T/date", QDate(2024, 1, 2)},
         {"T/oneItem", QVariantList({QStringLiteral("x")})},
         {"T/variants", QVariantList({1, QStringLiteral("@y")})}},
    };
    for (const auto& values : cases) {
        const QByteArray expected = WrittenByQSettings(values);
        EXPECT_EQ(wdx::SettingsIniText(values), expected) << expected.constData();
    }
}

TEST(SettingsIni, NothingGivesAnEmptyFile) {
    EXPECT_EQ(wdx::SettingsIniText({}), QByteArray());
}

} // namespace
