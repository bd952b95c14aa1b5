#pragma once
// The user's input into a live page, as the engine receives it from the window system: real mouse events
// sent to the view's input widget, so the page sees trusted events.
#include "webview/WebBrowser.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>
#include <QVariant>
#include <QWebEnginePage>

#include <functional>

namespace wdx::test {

// A left (or other) click at `pos` in the browser's coordinates.
inline void ClickAt(TWebBrowser& target, const QPoint& pos, Qt::MouseButton button = Qt::LeftButton) {
    QWidget* widget = target.focusProxy() ? target.focusProxy() : &target;
    const QPointF local(pos);
    const QPointF global(widget->mapToGlobal(pos));
    QMouseEvent move(QEvent::MouseMove, local, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, button, button, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, button, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

// A drag with the left button held from `from` to `to` in the browser's coordinates: how the user
// selects text.
inline void DragAcross(TWebBrowser& target, const QPoint& from, const QPoint& to) {
    QWidget* widget = target.focusProxy() ? target.focusProxy() : &target;
    auto send = [&](QEvent::Type type, const QPoint& pos, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, QPointF(pos), QPointF(widget->mapToGlobal(pos)), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &e);
    };
    send(QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int step = 1; step <= 4; ++step)
        send(QEvent::MouseMove, from + (to - from) * step / 4, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// The script that scrolls the first element matching a selector into view and gives its centre in the
// view's coordinates, or null when there is none.
inline QString ElementCentreScript(const QString& selector) {
    QString quoted = selector;
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QStringLiteral("(function(){var e=document.querySelector('%1'); if(!e) return null;"
                          " e.scrollIntoView({block:'center', inline:'center'});"
                          " var r=e.getBoundingClientRect();"
                          " return [Math.round((r.left+r.width/2)), Math.round((r.top+r.height/2))];})()")
        .arg(quoted);
}

// Clicks the centre of the element as the user would; `runScript` runs a script in the page and waits
// for its result. False when no element matches.
inline bool ClickElement(TWebBrowser& target, const QString& selector,
                         const std::function<QVariant(const QString&)>& runScript) {
    const QVariantList centre = runScript(ElementCentreScript(selector)).toList();
    if (centre.size() != 2) return false;
    ClickAt(target, QPoint(centre[0].toInt(), centre[1].toInt()));
    return true;
}

// A key typed as the user types it into `widget`: first the window system's question whether a shortcut
// takes it, then the press and the release. A shortcut that takes it fires instead of the press.
inline void TypeKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(widget, key, modifiers);
}

// A key typed into the page (the view's input widget).
inline void TypeKeyInPage(TWebBrowser& target, Qt::Key key,
                          Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    TypeKey(target.focusProxy() ? target.focusProxy() : &target, key, modifiers);
}

// A turn of the wheel over `pos` of the page; `delta` in eighths of a degree (120 is one notch away from
// the user).
inline void WheelInPage(TWebBrowser& target, const QPoint& pos, int delta,
                        Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* widget = target.focusProxy() ? target.focusProxy() : &target;
    QWheelEvent wheel(QPointF(pos), QPointF(widget->mapToGlobal(pos)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(widget, &wheel);
}

} // namespace wdx::test
