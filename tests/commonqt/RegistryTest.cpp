#include "common/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <stdexcept>

#include "support/TmpfsMount.h"

namespace {

// The settings store resolves its folder once per process, at its first use, so the private
// config folder is put in place before main() runs: no test may touch the user's real settings.
struct PrivateConfigHome {
    std::unique_ptr<QTemporaryDir> dir = std::make_unique<QTemporaryDir>();
    PrivateConfigHome() { qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir->path())); }
};
const PrivateConfigHome& ConfigHome() {
    static const PrivateConfigHome home;
    return home;
}
[[maybe_unused]] const PrivateConfigHome& kConfigHomeAtStart = ConfigHome();

QString IniPath() {
    return ConfigHome().dir->path() + QStringLiteral("/WDXReader3/WDXReader3.ini");
}

QByteArray IniText() {
    QFile file(IniPath());
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

const QString kKey = QStringLiteral("Software\\WDXReader3");

TEST(Registry, MissingKeysAndValuesGiveTheDefault) {
    EXPECT_EQ(wdx::ReadRegInteger(QStringLiteral("Software\\WDXReader3\\NoSuchBook"), "MaskerCount", 7), 7);
    EXPECT_EQ(wdx::ReadRegString(QStringLiteral("Software\\WDXReader3\\NoSuchBook"), "BookName0", "none"),
              "none");
    ASSERT_TRUE(wdx::WriteRegInteger(kKey, "Present", 1));
    EXPECT_EQ(wdx::ReadRegInteger(kKey, "Absent", -5), -5);
    EXPECT_EQ(wdx::ReadRegString(kKey, "Absent", ""), "");
}

TEST(Registry, WritesLandInTheUserConfigFileAtOnce) {
    ASSERT_TRUE(wdx::WriteRegInteger(kKey, "FackColor-WDXReader3", 3));
    ASSERT_TRUE(
        wdx::WriteRegString(QStringLiteral("Software\\WDXReader3\\Guide"), "BookAnchor0", "sub/p.htm#x"));
    // Another process reads the file, not this process's memory: the values must be on disk already.
    const QByteArray text = IniText();
    EXPECT_TRUE(text.contains("FackColor-WDXReader3=3")) << text.constData();
    EXPECT_TRUE(text.contains("sub/p.htm#x")) << text.constData();
    QSettings direct(IniPath(), QSettings::IniFormat);
    EXPECT_EQ(direct.value("Software/WDXReader3/Guide/BookAnchor0").toString(), "sub/p.htm#x");
}

TEST(Registry, KeyPathsAreSeparateGroups) {
    const QString guide = QStringLiteral("Software\\WDXReader3\\Guide");
    const QString other = QStringLiteral("Software\\WDXReader3\\Other");
    ASSERT_TRUE(wdx::WriteRegInteger(guide, "MaskerCount", 2));
    ASSERT_TRUE(wdx::WriteRegInteger(other, "MaskerCount", 5));
    EXPECT_EQ(wdx::ReadRegInteger(guide, "MaskerCount", 0), 2);
    EXPECT_EQ(wdx::ReadRegInteger(other, "MaskerCount", 0), 5);
    EXPECT_EQ(wdx::ReadRegInteger(kKey, "MaskerCount", 0), 0);
    EXPECT_EQ(wdx::ReadRegInteger(QStringLiteral("Software\\WDXReader3\\Guide\\"), "MaskerCount", 0), 2);
}

TEST(Registry, DeletingAKeyTakesItsValuesAndKeysBelowAndNothingBeside) {
    const QString book = QStringLiteral("Software\\WDXReader3\\Look\\ab");
    ASSERT_TRUE(wdx::WriteRegValues(book, {{"Size", 20}, {"Family", QStringLiteral("宋体")}}));
    ASSERT_TRUE(wdx::WriteRegInteger(book + QStringLiteral("\\Deeper"), "Size", 1));
    ASSERT_TRUE(wdx::WriteRegInteger(QStringLiteral("Software\\WDXReader3\\Look\\abc"), "Size", 30));
    ASSERT_TRUE(wdx::WriteRegInteger(QStringLiteral("Software\\WDXReader3\\Look"), "ab", 7));
    ASSERT_TRUE(wdx::DeleteRegKey(book));
    EXPECT_TRUE(wdx::RegValueNames(book).isEmpty());
    EXPECT_EQ(wdx::ReadRegInteger(book + QStringLiteral("\\Deeper"), "Size", -1), -1);
    EXPECT_EQ(wdx::ReadRegInteger(QStringLiteral("Software\\WDXReader3\\Look\\abc"), "Size", -1), 30);
    EXPECT_EQ(wdx::ReadRegInteger(QStringLiteral("Software\\WDXReader3\\Look"), "ab", -1), 7);
    EXPECT_TRUE(wdx::DeleteRegKey(book));                  // gone already
    EXPECT_FALSE(wdx::DeleteRegKey(QStringLiteral("\\"))); // never the whole store
    EXPECT_EQ(wdx::ReadRegInteger(QStringLiteral("Software\\WDXReader3\\Look"), "ab", -1), 7);
}

TEST(Registry, IntegersRoundTrip) {
    for (int value : {0, 1, -1, 42, INT_MAX, INT_MIN}) {
        ASSERT_TRUE(wdx::WriteRegInteger(kKey, "Number", value));
        EXPECT_EQ(wdx::ReadRegInteger(kKey, "Number", 99), value);
    }
}

TEST(Registry, StringsRoundTripExactly) {
    const QString samples[] = {
        "",
        "plain",
        "  padded  ",
        "a, b, c",
        "@at sign",
        "semi;colon #hash = equals",
        "\"quoted\"",
        "back\\slash/and/slash",
        "line\nbreak\ttab",
        QString::fromUtf8("中文书签 ＡＢＣ"),
        "42",
    };
    for (const QString& value : samples) {
        ASSERT_TRUE(wdx::WriteRegString(kKey, "Text", value));
        EXPECT_EQ(wdx::ReadRegString(kKey, "Text", "default"), value);
    }
}

TEST(Registry, ValuesOfTheOtherTypeRaise) {
    ASSERT_TRUE(wdx::WriteRegString(kKey, "Word", "abc"));
    EXPECT_THROW(wdx::ReadRegInteger(kKey, "Word", 0), std::runtime_error);
    for (const char* notAnInteger : {"12abc", "1.5", "", "99999999999", "0x10", "- 1"}) {
        ASSERT_TRUE(wdx::WriteRegString(kKey, "Word", notAnInteger));
        EXPECT_THROW(wdx::ReadRegInteger(kKey, "Word", 0), std::runtime_error) << notAnInteger;
    }
    // An integer read as text gives its decimal form.
    ASSERT_TRUE(wdx::WriteRegInteger(kKey, "Count", -12));
    EXPECT_EQ(wdx::ReadRegString(kKey, "Count", ""), "-12");
}

TEST(Registry, SeesWhatAnotherProcessWrote) {
    ASSERT_TRUE(wdx::WriteRegInteger(kKey, "Shared", 1));
    // Rewrite the file behind the store's back, as another running reader would.
    QFile file(IniPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[Software]\nWDXReader3\\Shared=20\nWDXReader3\\Other\\Name=\"a, b\"\n"
               "WDXReader3\\Bad=@ByteArray(xyz)\nWDXReader3\\List=a, b\n");
    file.close();
    EXPECT_EQ(wdx::ReadRegInteger(kKey, "Shared", 0), 20);
    EXPECT_EQ(wdx::ReadRegString(QStringLiteral("Software\\WDXReader3\\Other"), "Name", ""), "a, b");
    EXPECT_THROW(wdx::ReadRegString(kKey, "Bad", ""), std::runtime_error);
    EXPECT_THROW(wdx::ReadRegInteger(kKey, "Bad", 0), std::runtime_error);
    EXPECT_EQ(wdx::ReadRegString(kKey, "List", ""), "a, b"); // a hand-edited line with an unquoted comma
    EXPECT_THROW(wdx::ReadRegInteger(kKey, "List", 0), std::runtime_error);
}

TEST(Registry, WritesReportFailureWhenTheStoreCannotBeWritten) {
    ASSERT_TRUE(wdx::WriteRegInteger(kKey, "Before", 1));
    // A folder where the file should be: refused even to root.
    const QString backup = IniPath() + ".saved";
    QFile::remove(backup);
    ASSERT_TRUE(QFile::rename(IniPath(), backup));
    ASSERT_TRUE(QDir().mkdir(IniPath()));
    const bool wroteInteger = wdx::WriteRegInteger(kKey, "Refused", 5);
    const bool wroteString = wdx::WriteRegString(kKey, "RefusedText", "x");
    const int readBack = wdx::ReadRegInteger(kKey, "Refused", -1);
    ASSERT_TRUE(QDir().rmdir(IniPath()));
    ASSERT_TRUE(QFile::rename(backup, IniPath()));
    {
        // The store skips re-reading a file whose size and time it already knows; a moved-back file
        // keeps both, so let it grow by a blank line as any real rewrite would change it.
        QFile file(IniPath());
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("\n");
    }
    EXPECT_FALSE(wroteInteger);
    EXPECT_FALSE(wroteString);
    EXPECT_EQ(readBack, -1); // the refused value is not pretended to exist
    EXPECT_EQ(wdx::ReadRegInteger(kKey, "Refused", -1), -1);
    EXPECT_EQ(wdx::ReadRegInteger(kKey, "Before", 0), 1);
    EXPECT_TRUE(wdx::WriteRegInteger(kKey, "After", 2));
}

TEST(Registry, AWriteKeepsEveryOtherValueOfTheFile) {
    // Values the store never writes itself, as another program or a hand edit leaves them.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(IniPath()).absolutePath()));
    QFile file(IniPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[General]\nTop=1\n\n[Software]\nWDXReader3\\Bytes=@ByteArray(\\xff\\0z)\n"
               "WDXReader3\\List=a, \"b,c\", \nWDXReader3\\Size=@Size(3 4)\n"
               "WDXReader3\\Guide\\BookName0=\"  \\x4e2d  \"\n\n[Other]\nx%20y=@@at\n");
    file.close();
    QMap<QString, QVariant> before;
    {
        const QSettings direct(IniPath(), QSettings::IniFormat);
        for (const QString& key : direct.allKeys())
            before.insert(key, direct.value(key));
    }
    ASSERT_EQ(before.size(), 6);
    ASSERT_TRUE(wdx::WriteRegString(QStringLiteral("Software\\WDXReader3\\Guide"), "BookName1", "新"));
    before.insert(QStringLiteral("Software/WDXReader3/Guide/BookName1"), QStringLiteral("新"));
    QMap<QString, QVariant> after;
    const QSettings direct(IniPath(), QSettings::IniFormat);
    for (const QString& key : direct.allKeys())
        after.insert(key, direct.value(key));
    EXPECT_EQ(after, before);
}

TEST(Registry, EveryRewriteIsSeenAtOnce) {
    // On a memory file system rewrites of the same size follow each other within a millisecond: the
    // store must not take the file for the one it read before.
    const QString folder = QFileInfo(IniPath()).absolutePath();
    ASSERT_TRUE(QDir().mkpath(folder));
    wdx::test::TmpfsMount memory(QFile::encodeName(folder).toStdString(), "1m");
    WDX_REQUIRE_MOUNT(memory);
    for (int i = 0; i < 300; ++i) {
        const QString value = i % 2 ? QStringLiteral("tick") : QStringLiteral("tock");
        ASSERT_TRUE(wdx::WriteRegString(kKey, "Clock", value));
        ASSERT_EQ(wdx::ReadRegString(kKey, "Clock", ""), value) << i;
    }
}

TEST(Registry, AFullDiskLeavesTheFileByteForByteAndTheWriteFails) {
    const QString folder = QFileInfo(IniPath()).absolutePath();
    ASSERT_TRUE(QDir().mkpath(folder));
    wdx::test::TmpfsMount disk(QFile::encodeName(folder).toStdString());
    WDX_REQUIRE_MOUNT(disk);
    const QString book = QStringLiteral("Software\\WDXReader3\\Guide");
    ASSERT_TRUE(wdx::WriteRegValues(book, {{"BookName0", QStringLiteral("第一章")},
                                           {"BookAnchor0", QStringLiteral("a.htm#1")},
                                           {"MaskerCount", 1}}));
    const QByteArray old = IniText();
    ASSERT_FALSE(old.isEmpty());
    // No byte free (not even for the lock file), and room for the lock file but not for the settings.
    for (const long leave : {0L, 4096L}) {
        ASSERT_TRUE(disk.Fill(leave));
        EXPECT_FALSE(wdx::WriteRegValues(book, {{"BookName1", QString(200, QChar(u'书'))},
                                                {"BookAnchor1", QStringLiteral("b.htm#2")},
                                                {"MaskerCount", 2}}))
            << leave;
        EXPECT_FALSE(wdx::WriteRegInteger(kKey, "FackColor-WDXReader3", 5)) << leave;
        EXPECT_EQ(IniText(), old) << leave;
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                  QStringList({QStringLiteral(".fill"), QStringLiteral("WDXReader3.ini")}))
            << leave;
        EXPECT_EQ(wdx::ReadRegInteger(book, "MaskerCount", 0), 1) << leave;
    }
}

} // namespace
