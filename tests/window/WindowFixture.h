/*
 * Gives each test a main window started in private folders. SetUp points the program's home and
 * the XDG data, config and cache folders into a fresh temporary directory, turns the news worker
 * off, and answers input dialogs from `password` while logging each caption and prompt. Start
 * builds and shows the window; Page, Text and WaitText read a browser's page, the home browser by
 * default. TearDown answers OK before destroying the window, then clears the dialog hooks so none
 * reaches the next test.
 */
#pragma once
// A main window started the way the program starts it, in private folders, with its dialogs answered
// by the test.
#include "common/BaseForm.h"
#include "common/InputDialog.h"
#include "support/EngineWait.h"
#include "support/TempDir.h"
#include "webview/WebBrowser.h"
#include "window/WDXReader3.h"

#include <QApplication>
#include <QDir>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace wdx::test {

class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("WDXREADER3_HOME", QString::fromStdString(dir.File("home")).toUtf8());
        qputenv("XDG_DATA_HOME", QString::fromStdString(dir.File("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", QString::fromStdString(dir.File("config")).toUtf8());
        qputenv("XDG_CACHE_HOME", QString::fromStdString(dir.File("cache")).toUtf8());
        QDir().mkpath(QString::fromStdString(dir.File("home")));
        // The window's news worker stays off unless a test gives it a loopback server.
        qputenv("WDXREADER3_OFFLINE", "1");
        InputDialogHook() = [this](const InputDialogRequest& r) -> std::optional<QString> {
            passwordPrompts.push_back(r.caption + "|" + r.prompt);
            // With `password` unset, every prompt gets std::nullopt, but it is still logged as
            // "caption|prompt".
            return password;
        };
        OpenDialogHook() = nullptr;
        SaveDialogHook() = nullptr;
    }
    void TearDown() override {
        if (window) {
            // Answers OK in case the window asks its quit question while it is destroyed.
            messages.setAnswer(IDOK);
            window.reset();
        }
        InputDialogHook() = nullptr;
        OpenDialogHook() = nullptr;
        SaveDialogHook() = nullptr;
        // Runs the events the destroyed window left queued before the next test starts.
        QCoreApplication::processEvents();
    }

    Tfm_WDXReader3& Start(QStringList arguments = {}) {
        window = std::make_unique<Tfm_WDXReader3>(arguments);
        window->show();
        return *window;
    }
    QWebEnginePage* Page(TWebBrowser* browser = nullptr) {
        // With no browser given this reads `window`, so Start must have run first.
        return (browser ? browser : window->wb_home)->page();
    }
    QString Text(TWebBrowser* browser = nullptr) {
        return RunJs(Page(browser), "document.body ? document.body.innerText : ''").toString();
    }
    // Waits until the page's text holds `part`.
    bool WaitText(const QString& part, TWebBrowser* browser = nullptr) {
        return WaitUntil([&] { return Text(browser).contains(part); });
    }
    std::string Home(const std::string& name) const { return dir.File("home/" + name); }

    TempDir dir;
    MessageBoxRecorder messages{IDOK};
    std::optional<QString> password;
    std::vector<QString> passwordPrompts;
    std::unique_ptr<Tfm_WDXReader3> window;
};

} // namespace wdx::test
