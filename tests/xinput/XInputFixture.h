#pragma once
// The main window on an X server, driven by keys and clicks sent through the server (support/XInput.h);
// what a test checks is what the window shows: the page's text, the caption, the lists.
#include "window/WindowFixture.h"

#include "book/BookWriter.h"
#include "common/AnsiCodec.h"
#include "common/PageControl.h"
#include "support/XInput.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTreeView>
#include <QTabBar>
#include <QTabWidget>
#include <QWebEngineView>

#include <filesystem>
#include <string>
#include <vector>

namespace wdx::test {

// One page of a test book: its contents title (ASCII, so a test can type it) and its body text.
struct TXPage {
    std::string title;
    std::string body; // UTF-8
};

// Writes a book whose first pages' texts are `pages`, each page with a link to the next one.
inline std::string WriteXBook(const std::string& file, const std::string& title,
                              const std::vector<TXPage>& pages) {
    TBookFields fields;
    fields.Title = Utf8ToGbk(title);
    TBookWriter w(fields);
    for (size_t i = 0; i < pages.size(); ++i) {
        const std::string next = i + 1 < pages.size() ? "p" + std::to_string(i + 1) + ".htm" : "p0.htm";
        const int32_t record = w.AddRecord(Utf8ToGbk(
            "<html><head><meta charset=\"gbk\"><title>" + pages[i].title + "</title></head><body><p>" +
            pages[i].body + "</p><p><a href=\"" + next + "\">next</a></p></body></html>"));
        w.Contents().push_back({Utf8ToGbk(pages[i].title), "p" + std::to_string(i) + ".htm", record, {}});
    }
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    EXPECT_TRUE(w.WriteFile(file));
    return file;
}

// Every test of the program is XInput.*: one name for the whole run on the X server.
class XInput : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        if (!XInputAvailable()) {
            if (qEnvironmentVariableIsSet("WDX_REQUIRE_X")) FAIL() << "no X server or no xdotool";
            GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb) and xdotool";
        }
    }

    // The window shown at the screen's corner, with the X input focus.
    Tfm_WDXReader3& StartOnScreen(QStringList arguments = {}) {
        Tfm_WDXReader3& w = Start(std::move(arguments));
        w.setGeometry(0, 0, 1200, 900);
        EXPECT_TRUE(WaitUntil([&] { return w.windowHandle() && w.windowHandle()->isExposed(); }));
        EXPECT_TRUE(XFocusWindow(&w));
        return w;
    }

    TWebBrowser* Front() {
        return window->UpdateActiveBrowser() ? dynamic_cast<TWebBrowser*>(window->ActiveBrowser()) : nullptr;
    }

    // Whether the keyboard focus is in the page in front.
    bool FocusInPage() {
        TWebBrowser* page = Front();
        QWidget* focus = QApplication::focusWidget();
        return page && focus && (focus == page || page->isAncestorOf(focus));
    }

    // A click into the page in front, at a blank spot left of its text, as a person clicks before typing.
    bool ClickIntoPage() {
        TWebBrowser* page = Front();
        if (!page) return false;
        QWidget* input = page->focusProxy() ? page->focusProxy() : page;
        XClickAt(input, QPoint(input->width() / 2, input->height() - 20));
        return WaitUntil([&] { return FocusInPage(); });
    }

    // Brings the tabs that hold `widget` to the front with clicks on their tab bars, outermost first.
    void ShowTabsHolding(QWidget* widget) {
        std::vector<std::pair<QTabWidget*, QWidget*>> chain;
        for (QWidget* w = widget; w && w != window.get(); w = w->parentWidget())
            if (auto* tabs = qobject_cast<QTabWidget*>(w->parentWidget() ? w->parentWidget()->parentWidget()
                                                                         : nullptr);
                tabs && tabs->indexOf(w) >= 0)
                chain.emplace_back(tabs, w);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            auto [tabs, page] = *it;
            if (tabs->currentWidget() == page) continue;
            QTabBar* bar = tabs->findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly);
            ASSERT_NE(bar, nullptr);
            XClickAt(bar, bar->tabRect(tabs->indexOf(page)).center());
            ASSERT_TRUE(WaitUntil([&] { return tabs->currentWidget() == page; }))
                << page->objectName().toStdString();
        }
    }

    // Clicks into a text box (after bringing its tab to the front) and waits for the focus there.
    void ClickInto(QWidget* box) {
        ShowTabsHolding(box);
        ASSERT_TRUE(WaitUntil([&] { return box->isVisible(); }));
        XClickAt(box, QPoint(box->width() / 2, box->height() / 2));
        ASSERT_TRUE(WaitUntil([&] {
            QWidget* focus = QApplication::focusWidget();
            return focus && (focus == box || box->isAncestorOf(focus));
        })) << box->objectName().toStdString();
    }

    // Opens a book from the window and waits until its first page shows `text`.
    void OpenBook(const std::string& file, const QString& text) {
        window->OpenWdx(Utf8ToGbk(file));
        ASSERT_NE(window->Server().Book(), nullptr);
        ASSERT_TRUE(WaitText(text, Front()));
    }
};

} // namespace wdx::test
