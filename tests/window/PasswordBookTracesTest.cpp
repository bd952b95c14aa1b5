// What a book with a password leaves on disk, in the real window with the real engine: after reading its
// pages, a bookmark and a search, no file the reader wrote (its data, config and cache folders) holds
// the book's page addresses, titles or words, in GBK or UTF-8; opened again with the password it is back
// at its page with its bookmark.
#include "WindowFixture.h"

#include "book/BookWriter.h"
#include "book/WDXManage.h"
#include "common/AnsiCodec.h"
#include "common/Registry.h"
#include "library/LibraryBooks.h"
#include "library/ReadingPositions.h"
#include "window/ReadingPosition.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace wdx;
using namespace wdx::test;

namespace {

namespace fs = std::filesystem;

const std::string kTitleAlpha = "机密章节甲";
const std::string kTitleBeta = "机密章节乙";
const std::string kWord = "绝密词语";

std::string PackLockedBook(const std::string& file, const std::string& password) {
    TBookFields fields;
    fields.Title = Utf8ToGbk("加密之书");
    fields.Password = password;
    TBookWriter w(fields);
    auto page = [&](const std::string& title, const std::string& marker) {
        return w.AddRecord(Utf8ToGbk("<html><head><title>" + title + "</title></head><body><p>" + marker +
                                     " " + kWord + "</p><div style=\"height:6000px\"></div></body></html>"));
    };
    w.Contents().push_back({Utf8ToGbk(kTitleAlpha), "secret-alpha.htm", page(kTitleAlpha, "ALPHA"), {}});
    w.Contents().push_back({Utf8ToGbk(kTitleBeta), "secret-beta.htm", page(kTitleBeta, "BETA"), {}});
    fs::create_directories(fs::path(file).parent_path());
    EXPECT_TRUE(w.WriteFile(file));
    return file;
}

std::string FileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

} // namespace

class PasswordBookTraces : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        book = PackLockedBook(dir.File("books/locked.wdx"), "pw");
        password = QString("pw");
    }
    void OpenAndWait(const std::string& file, const QString& text) {
        window->OpenWdx(Utf8ToGbk(file));
        ASSERT_TRUE(WaitText(text)) << Text().toStdString();
    }
    void Restart() {
        window->close();
        window.reset();
        Start();
    }
    // Every file under the reader's folders that holds one of the book's names or words.
    std::vector<std::string> Leaks() {
        const std::vector<std::string> needles = {
            "secret-alpha",        "secret-beta", Utf8ToGbk(kTitleAlpha), kTitleAlpha,
            Utf8ToGbk(kTitleBeta), kTitleBeta,    Utf8ToGbk(kWord),       kWord};
        std::vector<std::string> found;
        for (const char* folder : {"home", "data", "config", "cache"}) {
            std::error_code ec;
            for (auto it = fs::recursive_directory_iterator(dir.File(folder), ec);
                 it != fs::recursive_directory_iterator(); it.increment(ec)) {
                if (!it->is_regular_file()) continue;
                const std::string text = FileText(it->path());
                for (const std::string& needle : needles)
                    if (text.find(needle) != std::string::npos)
                        found.push_back(it->path().string() + " holds " + needle);
            }
        }
        return found;
    }
    std::string Settings() { return FileText(dir.File("config/WDXReader3/WDXReader3.ini")); }
    int ScrollY() { return RunJs(Page(), "window.scrollY").toInt(); }

    std::string book;
};

TEST_F(PasswordBookTraces, NothingOfItsPagesIsWrittenInTheClearAndItComesBackWithThePassword) {
    Tfm_WDXReader3& w = Start();
    OpenAndWait(book, "ALPHA");
    w.ShowEntry(w.Server().FindItem("secret-beta.htm"), "");
    ASSERT_TRUE(WaitText("BETA"));
    ASSERT_EQ(RunJs(Page(), "window.scrollTo(0, 700); window.scrollY").toInt(), 700);
    // A bookmark under the page's own title, and a search for one of its words.
    ASSERT_TRUE(WaitUntil([&] { return w.lbledt_bookmark->text() == QString::fromStdString(kTitleBeta); }));
    w.btn3->click();
    ASSERT_EQ(w.lst_BookIndex->model()->rowCount(), 1);
    w.cbb_Key->setEditText(QString::fromStdString(kWord));
    w.btn_PageSearch->click();
    ASSERT_EQ(w.cbb_Key->findText(QString::fromStdString(kWord)), 0);
    window->close();
    window.reset();

    EXPECT_EQ(Leaks(), std::vector<std::string>{});
    // What is kept was written, sealed: the position of the book and its bookmark.
    const std::string positions = FileText(Home(TReadingPosition::kFileName));
    EXPECT_NE(positions.find("locked.wdx"), std::string::npos) << positions;
    EXPECT_NE(positions.find("wdxseal1:"), std::string::npos) << positions;
    EXPECT_NE(Settings().find("MaskerCount=1"), std::string::npos) << Settings();

    // Opened again with the password: its page, scrolled as it was, and its bookmark under its title.
    Start();
    OpenAndWait(book, "BETA");
    EXPECT_TRUE(WaitUntil([&] { return ScrollY() == 700; })) << ScrollY();
    ASSERT_EQ(window->lst_BookIndex->model()->rowCount(), 1);
    EXPECT_EQ(window->lst_BookIndex->model()->index(0, 0).data().toString(),
              QString::fromStdString(kTitleBeta));
    // The bookmark leads to its page.
    window->ShowEntry(window->Server().FindItem("secret-alpha.htm"), "");
    ASSERT_TRUE(WaitText("ALPHA"));
    window->lst_BookIndex->setCurrentIndex(window->lst_BookIndex->model()->index(0, 0));
    window->btn5->click();
    EXPECT_TRUE(WaitText("BETA"));
    // The word searched for was kept for the run only.
    EXPECT_EQ(window->cbb_Key->findText(QString::fromStdString(kWord)), -1);

    // Another book of the same file name without a password shares the bookmark key: it shows none of the
    // sealed bookmarks (and no sealed text).
    WriteSmallBook(dir.File("other/locked.wdx"), "普通书", "某人");
    OpenAndWait(dir.File("other/locked.wdx"), "page");
    EXPECT_EQ(window->lst_BookIndex->model()->rowCount(), 0);
    Restart();
    EXPECT_EQ(Leaks(), std::vector<std::string>{});
}

TEST_F(PasswordBookTraces, WhatWasKeptInTheClearBeforeIsReadAndSealedWhenTheBookOpens) {
    ASSERT_TRUE(
        WriteRegValues("Software\\WDXReader3\\locked", {{"BookName0", QString::fromStdString(kTitleBeta)},
                                                        {"BookAnchor0", "secret-beta.htm"},
                                                        {"MaskerCount", 1}}));
    ASSERT_NE(Settings().find("secret-beta"), std::string::npos);
    TWDXManage header(book);
    header.OpenHeader();
    TReadingPositions kept;
    kept.Remember(
        {fs::absolute(book).string(), StampOf(book), header.Header.Checksum, "secret-beta.htm", 0, 300});
    ASSERT_TRUE(kept.Save(Home(TReadingPosition::kFileName)));

    Start();
    OpenAndWait(book, "BETA");
    EXPECT_TRUE(WaitUntil([&] { return ScrollY() == 300; })) << ScrollY();
    ASSERT_EQ(window->lst_BookIndex->model()->rowCount(), 1);
    EXPECT_EQ(window->lst_BookIndex->model()->index(0, 0).data().toString(),
              QString::fromStdString(kTitleBeta));
    EXPECT_EQ(Leaks(), std::vector<std::string>{});
    Restart();
    OpenAndWait(book, "BETA");
    ASSERT_EQ(window->lst_BookIndex->model()->rowCount(), 1);
    EXPECT_EQ(window->lst_BookIndex->model()->index(0, 0).data().toString(),
              QString::fromStdString(kTitleBeta));
}
