// Whatever the settings file and the data files beside the program hold (a hand-edited file, another
// version's, a half-written one), the window starts and shows its first page, and the values that are
// sound are kept.
#include "WindowFixture.h"

#include "book/BookWriter.h"
#include "common/DebugLog.h"
#include "library/BookList.h"
#include "library/ReadingPositions.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QListView>
#include <QSettings>

#include <mutex>

using namespace wdx;
using namespace wdx::test;

namespace {

std::string PackStoredBook(const TempDir& dir, const std::string& name, const std::string& title) {
    TBookFields f;
    f.Title = title;
    TBookWriter w(f);
    w.Contents().push_back({title, "p.htm", w.AddRecord("<html><body>" + title + "</body></html>"), {}});
    return dir.Write(name, w.Build());
}

// The settings store's file: the store finds its folder once in a process, so it is asked where it is.
QString SettingsFile() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, "WDXReader3", "WDXReader3").fileName();
}

QByteArray ReadSettingsFile() {
    QFile file(SettingsFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The program's settings file as a user or another program may leave it: raw lines, no escaping.
void WriteSettingsFile(const std::string& text) {
    QDir().mkpath(QFileInfo(SettingsFile()).absolutePath());
    QFile file(SettingsFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.data(), static_cast<qint64>(text.size()));
}

// Every value the window reads at start-up and on opening the book "book.wdx", all set to `value`.
std::string EverySetting(const std::string& value) {
    std::string text = "[Software]\n";
    for (const char* name : {"FackColor-WDXReader3", "CommentHost", "Online", "OnlineFallback1",
                             "OnlineFallback2", "RememberPosition", "IndexCacheMB"})
        text += std::string("WDXReader3\\") + name + "=" + value + "\n";
    for (const char* name : {"MaskerCount", "BookName0", "BookAnchor0", "BookName1", "BookAnchor1"})
        text += std::string("WDXReader3\\book\\") + name + "=" + value + "\n";
    return text;
}

// Collects the debug log while it lives.
struct LogLines {
    std::mutex mutex;
    std::vector<std::string> lines;
    LogLines() {
        SetDebugLogSink([this](std::string_view tag, std::string_view line) {
            const std::lock_guard<std::mutex> lock(mutex);
            lines.push_back(std::string(tag) + " " + std::string(line));
        });
    }
    ~LogLines() { SetDebugLogSink(nullptr); }
    bool Has(const std::string& part) {
        const std::lock_guard<std::mutex> lock(mutex);
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
};

} // namespace

class StoredValues : public WindowFixture {
protected:
    // The store outlives the test in this process: the tests after this one find it as it was.
    void SetUp() override {
        WindowFixture::SetUp();
        saved = ReadSettingsFile();
        existed = QFileInfo::exists(SettingsFile());
    }
    void TearDown() override {
        WindowFixture::TearDown();
        if (existed) {
            WriteSettingsFile(saved.toStdString());
        } else {
            QFile::remove(SettingsFile());
        }
    }
    QByteArray saved;
    bool existed = false;
};

TEST_F(StoredValues, AnyValueOfEverySettingAndDataFileStillShowsTheFirstPage) {
    std::string binary;
    for (int i = 0; i < 256; ++i)
        if (i != '\n' && i != '\r') binary += static_cast<char>(i);
    struct Case {
        const char* what;
        std::string value;
    };
    const Case cases[] = {
        {"a colour in web notation", "#A6CAF0"},
        {"empty", ""},
        {"beyond 32 bits", "99999999999999999999"},
        {"below 32 bits", "-2147483649"},
        {"negative", "-1"},
        {"100 KB of digits", std::string(100 * 1024, '7')},
        {"binary bytes", binary},
        {"a rectangle of the settings format", "@Rect(1 2 3 4)"},
        {"a variant of unknown type", "@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x1)"},
        {"a list", "a, b, c"},
    };
    const std::string book = PackStoredBook(dir, "book.wdx", "FirstPageShown");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteSettingsFile(EverySetting(c.value));
        dir.Write("home/RURLs.dat",
                  "[URLs]\r\nCount=" + c.value + "\r\nurl0=" + c.value + "\r\nurl1=" + c.value + "\r\n");
        dir.Write("home/SearchKey.dat", c.value + "\r\n" + c.value);
        dir.Write("home/Positions.dat", std::string(TReadingPositions::kFileKind) + "\n" + book + "\t" +
                                            c.value + "\t" + c.value + "\t" + c.value + "\tp.htm\t" +
                                            c.value + "\t" + c.value + "\n" + c.value);
        dir.Write("home/Library.dat", std::string(TBookList::kFileKind) + "\nB\t" + c.value + "\t" + c.value +
                                          "\t\t" + c.value + "\t" + c.value + "\t" + c.value + "\t" +
                                          c.value + "\t" + c.value + "\t" + c.value + "\nF\t" + c.value);
        Tfm_WDXReader3& w = Start({QString::fromStdString(book)});
        ASSERT_NE(w.Server().Book(), nullptr) << messages.LastText().toStdString();
        EXPECT_TRUE(WaitText("FirstPageShown"));
        // The rest of the window is there: the home page with its history, the library.
        w.act_CloseWeb->trigger();
        EXPECT_TRUE(WaitText("WDX文件历史记录："));
        w.act_Library->trigger();
        window.reset();
    }
}

TEST_F(StoredValues, AValueOfTheWrongKindFallsBackAloneAndIsLogged) {
    // One bad value among good ones: the bad one takes its default and says so in the log; every other
    // value is read as stored, and the file keeps every line.
    const std::string settings = "[Software]\n"
                                 "WDXReader3\\FackColor-WDXReader3=#A6CAF0\n"
                                 "WDXReader3\\RememberPosition=0\n"
                                 "WDXReader3\\book\\MaskerCount=2\n"
                                 "WDXReader3\\book\\BookName0=@Rect(1 2 3 4)\n"
                                 "WDXReader3\\book\\BookAnchor0=@Rect(1 2 3 4)\n"
                                 "WDXReader3\\book\\BookName1=GoodMark\n"
                                 "WDXReader3\\book\\BookAnchor1=p.htm\n";
    WriteSettingsFile(settings);
    dir.Write("home/RURLs.dat", "[URLs]\r\nCount=3\r\nurl0=\r\nurl1=/books/good.wdx\r\nurl2=\x01\xff\r\n");
    const std::string book = PackStoredBook(dir, "book.wdx", "FirstPageShown");
    LogLines log;
    Tfm_WDXReader3& w = Start({QString::fromStdString(book)});
    ASSERT_TRUE(WaitText("FirstPageShown"));
    EXPECT_EQ(w.Color(), 0xF0CAA6); // the default colour
    EXPECT_TRUE(log.Has("FackColor-WDXReader3"));
    EXPECT_FALSE(w.act_RememberPosition->isChecked());
    ASSERT_EQ(w.lst_BookIndex->model()->rowCount(), 1);
    EXPECT_EQ(w.lst_BookIndex->model()->index(0, 0).data().toString(), "GoodMark");
    EXPECT_GE(w.cbb_url->findText("/books/good.wdx"), 0);
    window.reset();
    const QByteArray kept = ReadSettingsFile();
    for (const char* line : {"FackColor-WDXReader3=#A6CAF0", "BookName1=GoodMark", "RememberPosition=0"})
        EXPECT_TRUE(kept.contains(line)) << line << "\n" << kept.toStdString();
}

TEST_F(StoredValues, AHugeBookmarkCountReadsOnlyTheValuesThere) {
    WriteSettingsFile("[Software]\n"
                      "WDXReader3\\book\\MaskerCount=2147483647\n"
                      "WDXReader3\\book\\BookName0=OnlyMark\n"
                      "WDXReader3\\book\\BookAnchor0=p.htm\n");
    const std::string book = PackStoredBook(dir, "book.wdx", "FirstPageShown");
    Tfm_WDXReader3& w = Start({QString::fromStdString(book)});
    ASSERT_TRUE(WaitText("FirstPageShown"));
    ASSERT_EQ(w.lst_BookIndex->model()->rowCount(), 1);
    EXPECT_EQ(w.lst_BookIndex->model()->index(0, 0).data().toString(), "OnlyMark");
}
