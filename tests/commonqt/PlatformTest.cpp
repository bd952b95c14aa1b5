/*
 * Tests the desktop integration helpers: file type and URL scheme registration under a private XDG
 * data folder, Exec-line quoting, the REGSERVER and UNREGSERVER switches, network adapter MAC
 * strings, URL-cache deletion rules and cached system icon indexes. The Registration fixture
 * points XDG_DATA_HOME at a fresh temporary folder for each test, so every desktop entry, MIME
 * package, icon and database written lands there and is removed with it. Results that depend on
 * the desktop database tools being installed are compared with DatabaseToolsInstalled rather than
 * with a fixed value. Adapter tests swap in a fake adapter list and restore the real source on
 * exit.
 */
#include "common/AppPaths.h"
#include "common/FileTypeRegistration.h"
#include "common/NetAdapters.h"
#include "common/SystemIcons.h"
#include "common/UrlCache.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include <sys/stat.h>

#include "CommonQtTestSupport.h"
#include "support/TmpfsMount.h"

namespace {

using namespace wdx;
using wdx::test::EnvGuard;

// A missing or unreadable file gives an empty array.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A registration reports a notification only when one of these tools exists, so the expectations
// compare with this instead of a constant.
bool DatabaseToolsInstalled() {
    return !QStandardPaths::findExecutable(QStringLiteral("update-mime-database")).isEmpty() ||
           !QStandardPaths::findExecutable(QStringLiteral("update-desktop-database")).isEmpty();
}

// ---- File type and scheme registration, in a private data folder

class Registration : public ::testing::Test {
protected:
    // One per test; QTemporaryDir deletes it along with everything registered into it.
    QTemporaryDir home;
    // Held by pointer because the guard can only be built in SetUp, once home's path is known;
    // destroying it restores XDG_DATA_HOME before home is removed.
    std::unique_ptr<EnvGuard> dataHome;
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        dataHome = std::make_unique<EnvGuard>("XDG_DATA_HOME", QFile::encodeName(home.path()));
    }
    // The true argument asks for the desktop to be notified; the result says whether the databases
    // were refreshed.
    static bool RegisterBook(const QString& program) {
        return RegisterFileType(QStringLiteral(".wdx"), QStringLiteral("WDXReader"),
                                QStringLiteral("WDXReader file type"), true, 0, program);
    }
};

TEST_F(Registration, WrittenTwiceNotifiesOnce) {
    const QString program = QStringLiteral("/opt/WDX Reader/WDXReader3");
    // A first registration with notification on refreshes the databases exactly when the tools
    // exist.
    EXPECT_EQ(RegisterBook(program), DatabaseToolsInstalled());
    const QString desktop = home.path() + QStringLiteral("/applications/wdxreader3.desktop");
    const QString package = home.path() + QStringLiteral("/mime/packages/wdxreader3-wdx.xml");
    EXPECT_EQ(DesktopEntryPath(), desktop);
    EXPECT_EQ(MimePackagePath(QStringLiteral(".wdx")), package);
    const QByteArray entry = ReadAll(desktop);
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n")) << entry.constData();
    // The program path holds a space, so the Exec value quotes it and adds the %f field code for
    // the opened file.
    EXPECT_TRUE(entry.contains("\nExec=\"/opt/WDX Reader/WDXReader3\" %f\n")) << entry.constData();
    EXPECT_TRUE(entry.contains("\nMimeType=application/x-wdx;x-scheme-handler/wdx;\n")) << entry.constData();
    EXPECT_TRUE(entry.contains("\nType=Application\n"));
    const QByteArray xml = ReadAll(package);
    EXPECT_TRUE(xml.contains("<mime-type type=\"application/x-wdx\">")) << xml.constData();
    EXPECT_TRUE(xml.contains("<glob pattern=\"*.wdx\"/>")) << xml.constData();
    EXPECT_TRUE(xml.contains("<comment>WDXReader file type</comment>")) << xml.constData();

    const QString cache = home.path() + QStringLiteral("/mime/mime.cache");
    if (DatabaseToolsInstalled()) {
        // The real database knows the type now.
        EXPECT_TRUE(QFileInfo::exists(cache));
        EXPECT_TRUE(
            ReadAll(home.path() + QStringLiteral("/mime/globs2")).contains("application/x-wdx:*.wdx"));
        // The cache is deleted so the next registration can show it does not rebuild it.
        ASSERT_TRUE(QFile::remove(cache));
    }

    // Second start: the files are rewritten (a damaged entry is repaired), the desktop is not told.
    {
        // The entry is overwritten with junk to show that the next registration writes it again in
        // full.
        QFile damaged(desktop);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write("garbage");
    }
    // Nothing new to announce: the call returns false and mime.cache stays absent, yet the damaged
    // entry is back to its first bytes.
    EXPECT_FALSE(RegisterBook(program));
    EXPECT_EQ(ReadAll(desktop), entry);
    EXPECT_EQ(ReadAll(package), xml);
    EXPECT_FALSE(QFileInfo::exists(cache));
}

TEST_F(Registration, AFullDiskLeavesTheEntryAndTheTypeByteForByte) {
    // A tmpfs mounted over the private data folder gives a disk the test can fill.
    test::TmpfsMount disk(QFile::encodeName(home.path()).toStdString());
    WDX_REQUIRE_MOUNT(disk);
    const auto registerProgram = [](const QString& program) {
        return RegisterFileType(QStringLiteral(".wdx"), QStringLiteral("WDXReader"),
                                QStringLiteral("WDXReader file type"), false, 0, program);
    };
    registerProgram(QStringLiteral("/usr/bin/old"));
    const QByteArray entry = ReadAll(DesktopEntryPath());
    const QByteArray package = ReadAll(MimePackagePath(QStringLiteral(".wdx")));
    ASSERT_TRUE(entry.contains("/usr/bin/old"));
    ASSERT_FALSE(package.isEmpty());
    // On the filled disk the new path cannot be written; the throw plus the unchanged bytes show
    // the old files survive the failed write.
    ASSERT_TRUE(disk.Fill());
    // Every start registers again; on a full disk that fails and the files stay as they were.
    EXPECT_THROW(registerProgram(QStringLiteral("/usr/bin/new")), std::runtime_error);
    EXPECT_EQ(ReadAll(DesktopEntryPath()), entry);
    EXPECT_EQ(ReadAll(MimePackagePath(QStringLiteral(".wdx"))), package);
}

TEST_F(Registration, NoNotificationWithoutTheFlag) {
    EXPECT_FALSE(RegisterFileType(QStringLiteral(".wdx"), QStringLiteral("WDXReader"),
                                  QStringLiteral("WDXReader file type"), false, 0,
                                  QStringLiteral("/usr/bin/x")));
    // Without the flag the entry is still written; only the database refresh that produces
    // mime.cache is skipped.
    EXPECT_TRUE(QFileInfo::exists(DesktopEntryPath()));
    EXPECT_FALSE(QFileInfo::exists(home.path() + QStringLiteral("/mime/mime.cache")));
}

TEST_F(Registration, TheEntryPassesTheDesktopValidator) {
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty()) GTEST_SKIP() << "desktop-file-validate is not installed";
    // The path holds a quote, dollar, backtick, backslash and percent sign, each of which the Exec
    // value must escape for the validator to pass it.
    RegisterBook(QStringLiteral("/opt/a \"b\" $c `d` \\e 100%/WDXReader3"));
    QProcess process;
    process.start(validator, {DesktopEntryPath()});
    // -1 waits with no time limit.
    ASSERT_TRUE(process.waitForFinished(-1));
    const QByteArray output = process.readAllStandardOutput() + process.readAllStandardError();
    // Validator warnings are allowed; only output containing "error" fails the test.
    EXPECT_FALSE(output.contains("error")) << output.constData();
}

// Returns 0 when stat fails; a changed inode means the file was replaced rather than left in
// place.
ino_t Inode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

TEST_F(Registration, ARunFromABuildFolderWritesTheIconsItNamesAndRewritesNothingUnchanged) {
    RegisterBook(QStringLiteral("/opt/build/app/WDXReader3"));
    EXPECT_TRUE(ReadAll(DesktopEntryPath()).contains("\nIcon=wdxreader3\n"));
    const QString scalable = home.path() + QStringLiteral("/icons/hicolor/scalable/");
    const QStringList icons{scalable + QStringLiteral("apps/wdxreader3.svg"),
                            scalable + QStringLiteral("mimetypes/application-x-wdx.svg")};
    for (const QString& icon : icons) {
        // QImage loading the SVG at its declared 128 x 128 shows the written file is a drawable
        // icon.
        EXPECT_EQ(QImage(icon).size(), QSize(128, 128)) << icon.toStdString(); // an SVG the desktop can draw
        // Each icon is a byte copy of the resource at the same relative path under :/icons/.
        EXPECT_EQ(ReadAll(icon), ReadAll(QStringLiteral(":/icons/") + icon.mid(scalable.size())));
    }
    // The next start finds every file as it should be and replaces none of them.
    const QStringList files =
        icons + QStringList{DesktopEntryPath(), MimePackagePath(QStringLiteral(".wdx"))};
    std::vector<ino_t> before;
    for (const QString& file : files)
        before.push_back(Inode(file));
    // Same path again: nothing differs, so no notification and no file replaced.
    EXPECT_FALSE(RegisterBook(QStringLiteral("/opt/build/app/WDXReader3")));
    for (qsizetype i = 0; i < files.size(); ++i)
        EXPECT_EQ(Inode(files[i]), before[i]) << files[i].toStdString();
    // Another program path changes the entry only.
    RegisterBook(QStringLiteral("/opt/other/WDXReader3"));
    // before[2] is the entry's inode, since files lists the two icons first.
    EXPECT_NE(Inode(DesktopEntryPath()), before[2]);
    EXPECT_EQ(Inode(icons[0]), before[0]);
}

TEST_F(Registration, AnInstalledProgramLeavesTheDesktopToItsPackagesEntry) {
    // The installed program in a folder of the PATH, and the package's entry where the desktop looks.
    QTemporaryDir system;
    ASSERT_TRUE(system.isValid());
    const QString bin = system.path() + QStringLiteral("/bin");
    const QString program = bin + QStringLiteral("/WDXReader3");
    ASSERT_TRUE(QDir().mkpath(bin));
    {
        QFile file(program);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    }
    const QString share = system.path() + QStringLiteral("/share");
    ASSERT_TRUE(QDir().mkpath(share + QStringLiteral("/applications")));
    // The package's folder comes after one that does not exist, so the search for an installed
    // entry has to go past it.
    EnvGuard dataDirs("XDG_DATA_DIRS", QFile::encodeName(QStringLiteral("/nonexistent:") + share));
    // bin goes first on PATH so a bare WDXReader3 in an Exec line resolves to the installed
    // program.
    EnvGuard path("PATH", QFile::encodeName(bin) + ":" + qgetenv("PATH"));
    struct Case {
        QByteArray exec;
        bool installed;
    };
    // The first three Exec forms all name the installed program: by bare name through PATH, by
    // full path, and by a path with .. that resolves to it. The rest name another program, a
    // longer name sharing the prefix, or have no Exec key.
    const Case cases[] = {
        {"Exec=WDXReader3 %f", true},
        {"Exec=" + QFile::encodeName(program) + " %f", true},
        {"Exec=" + QFile::encodeName(bin) + "/../bin/WDXReader3 %f", true},
        {"Exec=/usr/games/other %f", false},
        {"Exec=WDXReader3-old %f", false},
        {"NoExec=WDXReader3", false},
    };
    for (const Case& c : cases) {
        // An earlier run from a build folder left its registration.
        RegisterBook(QStringLiteral("/opt/build/app/WDXReader3"));
        QFile entry(share + QStringLiteral("/applications/wdxreader3.desktop"));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly | QIODevice::Truncate));
        entry.write("[Desktop Entry]\nType=Application\nName=WDXReader3\n" + c.exec + "\nIcon=wdxreader3\n");
        entry.close();

        // When the package's entry launches this program, registering it removes the user's entry,
        // MIME package and icon instead of writing them.
        const bool refreshed = RegisterBook(program);
        const QStringList userFiles{DesktopEntryPath(), MimePackagePath(QStringLiteral(".wdx")),
                                    home.path() +
                                        QStringLiteral("/icons/hicolor/scalable/apps/wdxreader3.svg")};
        for (const QString& file : userFiles)
            EXPECT_EQ(QFileInfo::exists(file), !c.installed)
                << c.exec.constData() << " " << file.toStdString();
        if (c.installed) {
            // The user's databases forget the shadowing type.
            EXPECT_EQ(refreshed, DatabaseToolsInstalled()) << c.exec.constData();
            if (DatabaseToolsInstalled()) {
                EXPECT_FALSE(
                    ReadAll(home.path() + QStringLiteral("/mime/globs2")).contains("application/x-wdx"));
            }
        } else {
            // Otherwise the user's entry is written again, now running the installed program.
            EXPECT_TRUE(ReadAll(DesktopEntryPath()).contains(QFile::encodeName(program)))
                << c.exec.constData();
        }
    }
}

// Undoes the desktop-entry escapes and the Exec quoting, as a desktop launcher does.
QStringList ParseExec(const QString& value) {
    // First pass: desktop-entry string escapes, where \s is a space and any other escaped
    // character stands for itself.
    QString unescaped;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == QLatin1Char('\\') && i + 1 < value.size()) {
            const QChar n = value[++i];
            unescaped += n == QLatin1Char('s')   ? QStringLiteral(" ")
                         : n == QLatin1Char('n') ? QStringLiteral("\n")
                         : n == QLatin1Char('t') ? QStringLiteral("\t")
                         : n == QLatin1Char('r') ? QStringLiteral("\r")
                                                 : QString(n);
        } else {
            unescaped += value[i];
        }
    }
    // Second pass: splits on spaces outside double quotes; inside quotes a backslash takes the
    // next character as it is.
    QStringList args;
    QString current;
    bool quoted = false;
    // any marks that an argument has begun, so a quoted empty string still yields an empty
    // argument.
    bool any = false;
    for (qsizetype i = 0; i < unescaped.size(); ++i) {
        const QChar c = unescaped[i];
        // %% becomes one percent sign and any other code such as %f is kept as two characters, so
        // the result compares with a literal %f; a trailing % is an ordinary character.
        if (c == QLatin1Char('%') && i + 1 < unescaped.size()) {
            // Field codes are expanded before the line is split, inside quotes too.
            const QChar code = unescaped[++i];
            current += code == QLatin1Char('%') ? QString(code) : QLatin1Char('%') + QString(code);
            any = true;
        } else if (quoted) {
            if (c == QLatin1Char('\\') && i + 1 < unescaped.size())
                current += unescaped[++i];
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                current += c;
        } else if (c == QLatin1Char('"')) {
            quoted = any = true;
        } else if (c == QLatin1Char(' ')) {
            // A run of spaces yields no empty arguments, since neither any nor current is set
            // after the first space.
            if (any || !current.isEmpty()) args << current;
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    if (any || !current.isEmpty()) args << current;
    return args;
}

TEST(DesktopExec, AnyProgramPathSurvivesTheQuoting) {
    const QString paths[] = {
        QStringLiteral("/usr/bin/WDXReader3"),
        QStringLiteral("/opt/my reader/WDXReader3"),
        QStringLiteral("/opt/a\"b/x"),
        QStringLiteral("/opt/$HOME/`id`/x"),
        QStringLiteral("/opt/back\\slash/x"),
        QStringLiteral("/opt/100%/%f/x"),
        QStringLiteral("/opt/阅读器/WDXReader3"),
    };
    for (const QString& path : paths) {
        const QString line = DesktopExecLine(path);
        // Whatever characters the path holds, parsing the Exec line must give back exactly the
        // path and %f as two arguments.
        EXPECT_EQ(ParseExec(line), QStringList({path, QStringLiteral("%f")})) << line.toStdString();
    }
    // A newline cannot be carried in an Exec line, so building one throws.
    EXPECT_THROW(DesktopExecLine(QStringLiteral("/opt/new\nline")), std::runtime_error);
}

TEST_F(Registration, BadExtensionsAreRefused) {
    // Empty, dot-only, path-bearing and space-holding extensions all throw, and the missing entry
    // afterwards shows nothing was written first.
    for (const char* extension : {"", ".", "../x", ".w d x", ".a/b"})
        EXPECT_THROW(RegisterFileType(QString::fromLatin1(extension), QStringLiteral("C"),
                                      QStringLiteral("D"), true, 0, QStringLiteral("/usr/bin/x")),
                     std::runtime_error)
            << extension;
    EXPECT_FALSE(QFileInfo::exists(DesktopEntryPath()));
}

// ---- REGSERVER / UNREGSERVER

TEST(ServerSwitches, ParsedInAnyCaseWithSlashOrDash) {
    struct Case {
        QStringList arguments;
        ServerSwitch expected;
    };
    // Only one slash or dash followed by the exact word counts, in any letter case; a switch may
    // follow a book name, and with both switches given the result is RegServer.
    const Case cases[] = {
        {{}, ServerSwitch::None},
        {{"/REGSERVER"}, ServerSwitch::RegServer},
        {{"-regserver"}, ServerSwitch::RegServer},
        {{"/RegServer"}, ServerSwitch::RegServer},
        {{"/UNREGSERVER"}, ServerSwitch::UnregServer},
        {{"-UnRegServer"}, ServerSwitch::UnregServer},
        {{"book.wdx", "-unregserver"}, ServerSwitch::UnregServer},
        {{"/unregserver", "/regserver"}, ServerSwitch::RegServer},
        {{"regserver"}, ServerSwitch::None},
        {{"--regserver"}, ServerSwitch::None},
        {{"/regserverx"}, ServerSwitch::None},
        {{"/automation"}, ServerSwitch::None},
        {{"/home/user/book.wdx"}, ServerSwitch::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindServerSwitch(c.arguments), c.expected) << c.arguments.join(' ').toStdString();
}

TEST(ServerSwitches, AnExistingFileIsABookNotASwitch) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString saved = QDir::currentPath();
    // The file goes in the current directory because the switch check looks the argument up as a
    // relative path.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    {
        QFile file(QStringLiteral("-regserver"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // A file named like the switch is taken as a book; the other switch, with no such file, still
    // parses.
    const ServerSwitch found = FindServerSwitch({QStringLiteral("-regserver")});
    const ServerSwitch other = FindServerSwitch({QStringLiteral("-unregserver")});
    // Put back before the expectations, so the working directory is not left inside the temporary
    // folder.
    QDir::setCurrent(saved);
    EXPECT_EQ(found, ServerSwitch::None);
    EXPECT_EQ(other, ServerSwitch::UnregServer);
}

TEST_F(Registration, SwitchesRegisterAndRemoveTheHandlerAndEndTheProgram) {
    const QString program = QStringLiteral("/usr/local/bin/WDXReader3");
    // A book argument is no switch: false lets the program go on, and nothing is registered.
    EXPECT_FALSE(HandleServerSwitches({QStringLiteral("book.wdx")}, program));
    EXPECT_FALSE(QFileInfo::exists(DesktopEntryPath()));

    // true tells the caller to end the program once the switch is handled.
    EXPECT_TRUE(HandleServerSwitches({QStringLiteral("/RegServer")}, program));
    const QByteArray entry = ReadAll(DesktopEntryPath());
    EXPECT_TRUE(entry.contains("Exec=\"/usr/local/bin/WDXReader3\" %f")) << entry.constData();
    EXPECT_TRUE(entry.contains("x-scheme-handler/wdx;")) << entry.constData();
    EXPECT_TRUE(QFileInfo::exists(MimePackagePath(QStringLiteral(".wdx"))));

    EXPECT_TRUE(HandleServerSwitches({QStringLiteral("-UNREGSERVER")}, program));
    EXPECT_FALSE(QFileInfo::exists(DesktopEntryPath()));
    EXPECT_FALSE(QFileInfo::exists(MimePackagePath(QStringLiteral(".wdx"))));
    if (DatabaseToolsInstalled()) {
        EXPECT_FALSE(ReadAll(home.path() + QStringLiteral("/mime/globs2")).contains("application/x-wdx"));
    }
    // Removing again finds nothing and still ends the program.
    EXPECT_FALSE(UnregisterFileType(QStringLiteral(".wdx")));
    EXPECT_TRUE(HandleServerSwitches({QStringLiteral("/unregserver")}, program));
}

// ---- Network adapters

struct AdapterSourceGuard {
    // Restores the real adapter source however the test ends.
    ~AdapterSourceGuard() { SetAdapterSource(nullptr); }
};

TEST(Adapters, TwoAdaptersGiveTwentyFourDigits) {
    AdapterSourceGuard guard;
    SetAdapterSource([] {
        return std::vector<NetAdapter>{
            {QStringLiteral("lo"), QStringLiteral("00:00:00:00:00:00"), true},
            {QStringLiteral("eth0"), QStringLiteral("52:54:00:ab:cd:ef"), false},
            {QStringLiteral("tun0"), QString(), false},
            {QStringLiteral("dummy"), QStringLiteral("00:00:00:00:00:00"), false},
            {QStringLiteral("ib0"),
             QStringLiteral("80:00:02:08:fe:80:00:00:00:00:00:00:00:02:c9:03:00:0a:1b:2c"), false},
            {QStringLiteral("wlan0"), QStringLiteral("a0-b1-c2-d3-e4-f5"), false},
        };
    });
    // Only eth0 and wlan0 count: loopback, the empty address, the all-zero address and the 20-byte
    // address are skipped. Each kept address loses its colon or dash separators and is upper-cased
    // to 12 digits, eth0 first.
    EXPECT_EQ(GetMacAddress(), "525400ABCDEFA0B1C2D3E4F5");
    EXPECT_EQ(GetAdapterMac(0), "525400ABCDEF");
    EXPECT_EQ(GetAdapterMac(1), "A0B1C2D3E4F5");
    // Indexes count only the kept adapters, so 2 is already past the end.
    EXPECT_EQ(GetAdapterMac(2), "mac not found");
    EXPECT_EQ(GetAdapterMac(255), "mac not found");
    ASSERT_EQ(ListAdapters().size(), 2u);
    EXPECT_EQ(ListAdapters()[1].name, QStringLiteral("wlan0"));
    // The online worker asks from its own thread.
    std::string fromThread;
    // The fake source has to answer a call from a plain std::thread too.
    std::thread([&] { fromThread = GetMacAddress(); }).join();
    EXPECT_EQ(fromThread, "525400ABCDEFA0B1C2D3E4F5");
}

TEST(Adapters, NoneGivesMacNotFound) {
    AdapterSourceGuard guard;
    SetAdapterSource([] {
        return std::vector<NetAdapter>{{QStringLiteral("lo"), QStringLiteral("00:00:00:00:00:00"), true}};
    });
    EXPECT_EQ(GetMacAddress(), "mac not found");
    EXPECT_EQ(GetAdapterMac(0), "mac not found");
    SetAdapterSource([] { return std::vector<NetAdapter>{}; });
    EXPECT_EQ(GetMacAddress(), "mac not found");
}

TEST(Adapters, TheMachinesOwnListIsWellFormed) {
    const std::string all = GetMacAddress();
    if (all != "mac not found") {
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^([0-9A-F]{12})+$"))
                        .match(QString::fromStdString(all))
                        .hasMatch())
            << all;
        // Each listed adapter adds exactly 12 hex digits to the joined string.
        EXPECT_EQ(all.size(), 12 * ListAdapters().size());
        EXPECT_EQ(GetAdapterMac(0), all.substr(0, 12));
    } else {
        EXPECT_TRUE(ListAdapters().empty());
    }
}

// ---- URL cache

TEST(UrlCache, OnlyEngineCachedAddressesOnTheGuiThread) {
    // Only http and https addresses, in any letter case, return true; empty, unparseable,
    // custom-scheme and about: addresses return false.
    EXPECT_FALSE(DeleteUrlCache(QString()));
    EXPECT_FALSE(DeleteUrlCache(QStringLiteral("not an address")));
    EXPECT_FALSE(DeleteUrlCache(QStringLiteral("wdx://reader/index.htm")));
    EXPECT_FALSE(DeleteUrlCache(QStringLiteral("about:blank")));
    EXPECT_TRUE(DeleteUrlCache(QStringLiteral("http://127.0.0.1:9/page.htm")));
    EXPECT_TRUE(DeleteUrlCache(QStringLiteral("HTTPS://127.0.0.1:9/")));
    bool fromWorker = true;
    // The same address returns false from a thread other than the GUI thread.
    std::thread([&] { fromWorker = DeleteUrlCache(QStringLiteral("http://127.0.0.1:9/page.htm")); }).join();
    EXPECT_FALSE(fromWorker);
}

// ---- Icons

TEST(SystemIcons, IndexesAreCachedPerExtension) {
    const int htm = GetFileIconIndex(kIconKindFile, QStringLiteral("test.htm"));
    ASSERT_GE(htm, 0);
    EXPECT_FALSE(SystemIcon(htm).isNull());
    // Quotes are stripped, the extension matches in any case and the folder need not exist: all
    // three names map to the same index.
    EXPECT_EQ(GetFileIconIndex(kIconKindFile, QStringLiteral("\"other.HTM\"")), htm);
    EXPECT_EQ(GetFileIconIndex(kIconKindFile, QStringLiteral("/no/such/dir/page.htm")), htm);
    const int count = SystemIconCount();
    // Asking again is served from the cache, so the icon count does not grow.
    EXPECT_EQ(GetFileIconIndex(kIconKindFile, QStringLiteral("test.htm")), htm);
    EXPECT_EQ(SystemIconCount(), count); // asking again adds nothing

    EXPECT_GE(GetFileIconIndex(kIconKindFile, QStringLiteral("test.lnk")), 0);
    // A name of only quotes, or an empty one, has no extension to look up and yields -1.
    EXPECT_EQ(GetFileIconIndex(kIconKindFile, QStringLiteral("\"\"")), -1);
    EXPECT_EQ(GetFileIconIndex(kIconKindFile, QString()), -1);

    const int folder = GetFileIconIndex(kIconKindFolder, QStringLiteral("/usr/share/doc"));
    ASSERT_GE(folder, 0);
    EXPECT_EQ(GetFileIconIndex(kIconKindFolder, QDir::tempPath()), folder);
    EXPECT_GE(GetFileIconIndex(kIconKindDrive, QStringLiteral("/")), 0);

    // Indexes outside 0 to SystemIconCount() - 1 give a null icon.
    EXPECT_TRUE(SystemIcon(-1).isNull());
    EXPECT_TRUE(SystemIcon(SystemIconCount()).isNull());
    EXPECT_FALSE(SystemIcon(0).isNull());

    // An existing file gets an icon too; off the GUI thread nothing is asked.
    QTemporaryDir dir;
    const QString exe = dir.path() + QStringLiteral("/tool.exe");
    {
        QFile file(exe);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("MZ");
    }
    EXPECT_GE(GetFileIconIndex(kIconKindFile, exe), 0);
    int offThread = 0;
    // Off the GUI thread no lookup is made and -1 comes back.
    std::thread([&] { offThread = GetFileIconIndex(kIconKindFile, QStringLiteral("x.htm")); }).join();
    EXPECT_EQ(offThread, -1);
}

TEST(SystemIcons, AttachSetsTheIconSizeOfTheControl) {
    QComboBox combo;
    AttachSystemImageList(&combo, kIconSizeSmall);
    // The small size sets 16 x 16 and the large size 32 x 32 on the control.
    EXPECT_EQ(combo.iconSize(), QSize(16, 16));
    QTreeWidget tree;
    AttachSystemImageList(&tree, kIconSizeLarge);
    EXPECT_EQ(tree.iconSize(), QSize(32, 32));
    combo.addItem(SystemIcon(GetFileIconIndex(kIconKindFile, QStringLiteral("test.htm"))),
                  QStringLiteral("http://a/"));
    EXPECT_FALSE(combo.itemIcon(0).isNull());
}

} // namespace
