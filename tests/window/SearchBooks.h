#pragma once
// Books and helpers shared by the window's search and bookmark tests.
#include "WindowFixture.h"
#include "commonqt/CommonQtTestSupport.h"
#include "support/GbkLiteral.h"

#include "book/BookWriter.h"
#include "common/AnsiCodec.h"
#include "webview/GbkText.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QWebEnginePage>

#include <filesystem>
#include <string>

namespace wdx::test {

inline std::string SearchPage(const char* title, const char* body) {
    return G((std::string("<html><head><meta charset=\"gbk\"><title>") + title + "</title></head><body>" +
              body + "</body></html>")
                 .c_str());
}

// Three pages: 第一章 (index.htm) holds "apple" three times in three letter cases, 书本 and a
// <blockquote> whose name occurs nowhere in its text; 第二章 (sub\two.htm) and 第三章 (three.htm) hold
// "banana".
inline std::string PackSearchBook(const std::string& file) {
    TBookWriter w(TBookFields{});
    const int32_t one =
        w.AddRecord(SearchPage("第一章", "<p id=\"t\">Apple tree, apple pie, APPLE juice. 一本书本。</p>"
                                         "<blockquote>引文</blockquote>"));
    const int32_t two = w.AddRecord(SearchPage("第二章", "<p>banana 正文</p>"));
    const int32_t three = w.AddRecord(SearchPage("第三章", "<p>banana cherry</p>"));
    w.Contents().push_back({G("第一章"), "index.htm", one, {{G("第二章"), "sub\\two.htm", two, {}}}});
    w.Contents().push_back({G("第三章"), "three.htm", three, {}});
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    EXPECT_TRUE(w.WriteFile(file));
    return file;
}

// `pages` pages that all hold the word "common", each with a contents entry "P<n>".
inline std::string PackManyPages(const std::string& file, int pages) {
    TBookWriter w(TBookFields{});
    const std::string filler(800, 'x');
    for (int i = 0; i < pages; ++i) {
        const std::string n = std::to_string(i);
        const int32_t record = w.AddRecord("<html><head><title>P" + n + "</title></head><body><p>common " +
                                           n + " " + filler + "</p></body></html>");
        w.Contents().push_back({"P" + n, "p" + n + ".htm", record, {}});
    }
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    EXPECT_TRUE(w.WriteFile(file));
    return file;
}

inline QStringList Lines(const QAbstractItemModel* model) {
    QStringList out;
    for (int i = 0; i < model->rowCount(); ++i)
        out << model->index(i, 0).data().toString();
    return out;
}

// A key as the user presses it on a widget: press and release.
class SearchWindow : public WindowFixture {
protected:
    QString Location() { return TWebBrowser::ReaderAddress(Page()->url()); }
    bool WaitPage(const QString& address, const QString& part) {
        return WaitUntil([&] { return Location() == address && Text().contains(part); });
    }
    int Highlights() {
        return RunJs(Page(), "document.querySelectorAll('span[style=\"background:yellow\"]').length").toInt();
    }
    QString Status() { return window->stat1Panel0->text(); }
    bool Running() { return window->btn_SearchAll->property("Tag").toInt() != 0; }
    // Opens a book and waits for its first page.
    void OpenAndWait(const std::string& path, const QString& firstAddress, const QString& part) {
        window->OpenWdx(Utf8ToGbk(path));
        ASSERT_NE(window->Server().Book(), nullptr) << path;
        ASSERT_TRUE(WaitPage(firstAddress, part));
    }
};

} // namespace wdx::test
