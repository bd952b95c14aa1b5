#pragma once
// Helpers for tests that drive the real browser engine: waiting for asynchronous results, loading pages,
// running scripts and clicking with the mouse.
#include "common/AnsiCodec.h"
#include "support/PageInput.h"
#include "support/TempDir.h"
#include "webview/WebBrowser.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QWebEngineProfile>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace wdx::test {

// Generous: the engine starts its renderer on first use. Nothing is asserted about the time taken.
inline constexpr int kWaitMs = 60000;

// Processes events until `done` holds or the time runs out; returns `done()`.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = kWaitMs) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (done()) return true;
        if (timer.elapsed() >= timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

inline std::string Gbk(const char* utf8) {
    return Utf8ToGbk(utf8);
}

// A result of a script run on `browser`, waited for.
inline QVariant RunJs(TBrowser& browser, const QString& script, TScriptWorld world = TScriptWorld::Program) {
    bool finished = false;
    QVariant value;
    browser.RunJavaScript(
        script,
        [&](const QVariant& v) {
            value = v;
            finished = true;
        },
        world);
    EXPECT_TRUE(WaitUntil([&] { return finished; })) << script.toStdString();
    return value;
}

// Loads `address` (GBK) and waits until the engine reports the load finished.
inline bool LoadAndWait(TWebBrowser& browser, const std::string& address) {
    bool finished = false;
    bool ok = false;
    auto connection = QObject::connect(browser.WebPage(), &QWebEnginePage::loadFinished, [&](bool success) {
        ok = success;
        finished = true;
    });
    browser.Navigate(address);
    const bool waited = WaitUntil([&] { return finished; });
    QObject::disconnect(connection);
    // Let the browser's own work on the finished load (its title, its events) run first.
    RunJs(browser, QStringLiteral("1"));
    return waited && ok;
}

inline std::string FileUrl(const std::string& path) {
    return "file://" + path;
}

// A shown browser of a fixed size with a folder for its pages.
class BrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        browser = std::make_unique<TWebBrowser>();
        browser->SetSilent(true); // no script dialog may ever wait for a user here
        browser->resize(800, 600);
        browser->show();
    }

    // Writes `html` (UTF-8) to a page file and loads it.
    std::string LoadPage(const std::string& name, const std::string& html) {
        const std::string path = dir.Write(name, html);
        EXPECT_TRUE(LoadAndWait(*browser, FileUrl(path))) << name;
        return path;
    }

    QVariant Js(const QString& script) { return RunJs(*browser, script); }

    // A real mouse click inside the page, at `pos` in the browser's coordinates.
    void Click(const QPoint& pos, Qt::MouseButton button = Qt::LeftButton) { ClickOn(*browser, pos, button); }

    static void ClickOn(TWebBrowser& target, const QPoint& pos, Qt::MouseButton button) {
        ClickAt(target, pos, button);
    }

    TempDir dir;
    std::unique_ptr<TWebBrowser> browser;
};

} // namespace wdx::test
