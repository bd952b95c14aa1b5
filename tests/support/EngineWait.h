#pragma once
// Waiting on the browser engine in tests: page loads and script results, with a generous limit so a
// hang fails the test instead of blocking it.
#include <QEventLoop>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>
#include <functional>
#include <memory>
#include <optional>

namespace wdx::test {

// Spins the event loop until pred() holds or the limit passes; returns pred().
inline bool WaitUntil(const std::function<bool()>& pred, int limitMs = 20000) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (pred()) loop.quit();
    });
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    poll.start(10);
    if (!pred()) loop.exec();
    return pred();
}

// Loads url and waits for the load to finish; returns the load's success.
inline bool LoadAndWait(QWebEnginePage* page, const QUrl& url, int limitMs = 20000) {
    bool done = false, ok = false;
    auto c = QObject::connect(page, &QWebEnginePage::loadFinished, [&](bool success) {
        done = true;
        ok = success;
    });
    page->load(url);
    WaitUntil([&] { return done; }, limitMs);
    QObject::disconnect(c);
    return ok;
}

// Result of a script run in the page's main world; an invalid value when the page does not answer within
// the limit. A late answer (a page that hung, a renderer that died) finds nothing gone.
inline QVariant RunJs(QWebEnginePage* page, const QString& script, int limitMs = 20000) {
    auto answer = std::make_shared<std::optional<QVariant>>();
    page->runJavaScript(script, [answer](const QVariant& v) { *answer = v; });
    WaitUntil([&] { return answer->has_value(); }, limitMs);
    return answer->value_or(QVariant());
}

} // namespace wdx::test
