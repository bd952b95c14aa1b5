#pragma once
// A person's keys and clicks, sent through the X server: xdotool fakes them with XTest, so they take the
// road a person's keys take (the X input focus, Qt's xcb layer, the application's event filter, the
// shortcut map, the focus widget). Each call returns once Qt has handled every event it caused: the
// events are followed by a change of a property on a marker window of this program, and the X server
// delivers events to a client in order, so the marker's arrival means everything before it has arrived.
//
// Needs QT_QPA_PLATFORM=xcb on a running X server (xvfb-run) and the xdotool program.
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <functional>
#include <memory>

namespace wdx::test {

namespace xinput_detail {

// Counts the property changes on the marker window.
class TMarker : public QAbstractNativeEventFilter {
public:
    TMarker() {
        widget_ = std::make_unique<QWidget>();
        window_ = static_cast<quint32>(widget_->winId()); // the X window exists from here on, never mapped
        qApp->installNativeEventFilter(this);
    }
    // The marker may outlive the application object (it is made once, for the program's life).
    ~TMarker() override {
        if (qApp) qApp->removeNativeEventFilter(this);
    }
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
            static_cast<const xcb_property_notify_event_t*>(message)->window == window_)
            ++seen_;
        return false;
    }
    quint32 Window() const { return window_; }
    int Seen() const { return seen_; }
    int Next() { return ++sent_; }

private:
    std::unique_ptr<QWidget> widget_;
    quint32 window_ = 0;
    int seen_ = 0;
    int sent_ = 0;
};

inline TMarker& Marker() {
    static TMarker marker;
    return marker;
}

inline QString XdotoolPath() {
    return QStandardPaths::findExecutable(QStringLiteral("xdotool"));
}

// Runs xdotool with `arguments`; false when it cannot run or fails.
inline bool RunXdotool(const QStringList& arguments, QString* output = nullptr) {
    QProcess process;
    process.start(XdotoolPath(), arguments);
    if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return false;
    if (output) *output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    return true;
}

// Runs the xdotool commands in `arguments`, then marks the end of their events and spins the event loop
// until Qt has handled them all (a handler that runs a loop of its own, a dialog, delays this return).
inline bool SendAndSettle(const QStringList& arguments) {
    TMarker& marker = Marker();
    const int mark = marker.Next();
    // A second run of xdotool for the marker: "type" takes every word after it for text, and a program that
    // ends has had all its requests handled by the server (its display closes with a round trip).
    if (!RunXdotool(arguments) ||
        !RunXdotool({QStringLiteral("set_window"), QStringLiteral("--role"),
                     QStringLiteral("xinput-mark-%1").arg(mark), QString::number(marker.Window())}))
        return false;
    // No limit on waiting: the X server delivers the marker once every earlier event is out, and a
    // test that hangs here shows a hang of the window, which ctest's time-out reports.
    while (marker.Seen() < mark)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    // The window-system events read before the marker go out to the widgets in the same turns.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    return true;
}

} // namespace xinput_detail

// True when this program talks to an X server and xdotool is at hand.
inline bool XInputAvailable() {
    return QGuiApplication::platformName() == QLatin1String("xcb") &&
           !qEnvironmentVariableIsEmpty("DISPLAY") && !xinput_detail::XdotoolPath().isEmpty();
}

// The X window id of the widget's top-level window.
inline QString XWindowId(QWidget* widget) {
    return QString::number(static_cast<quint64>(widget->window()->winId()));
}

// Gives the X input focus to the widget's window, as a window manager does on a click on its frame, and
// waits until Qt has made it the active window.
inline bool XFocusWindow(QWidget* widget) {
    QWidget* top = widget->window();
    if (!xinput_detail::SendAndSettle({QStringLiteral("windowfocus"), XWindowId(top)})) return false;
    for (int i = 0; i < 200 && QApplication::activeWindow() != top; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return QApplication::activeWindow() == top;
}

// Types a key combination or several, separated by blanks, in xdotool's names: "ctrl+o", "Return",
// "ctrl+Tab", "F9", "ctrl+Up", "Down Return".
inline bool XKey(const QString& keys) {
    QStringList arguments{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("20")};
    arguments << keys.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return xinput_detail::SendAndSettle(arguments);
}

// Types text letter by letter (ASCII letters, digits, punctuation, '/' and '.': a path or a word).
inline bool XType(const QString& text) {
    return xinput_detail::SendAndSettle({QStringLiteral("type"), QStringLiteral("--delay"),
                                         QStringLiteral("10"), QStringLiteral("--"), text});
}

// (xdotool's --sync waits for a pointer move that never comes when the pointer is there already: the
// marker alone tells when the events are through.)
// Moves the pointer to `pos` of `widget` and clicks `button` (1 left, 2 middle, 3 right) `count` times.
inline bool XClickAt(QWidget* widget, const QPoint& pos, int button = 1, int count = 1) {
    const QPoint global = widget->mapToGlobal(pos);
    return xinput_detail::SendAndSettle({QStringLiteral("mousemove"), QString::number(global.x()),
                                         QString::number(global.y()), QStringLiteral("click"),
                                         QStringLiteral("--repeat"), QString::number(count),
                                         QString::number(button)});
}

// Turns the wheel over `pos` of `widget`: `notches` > 0 away from the user (up), < 0 towards the user;
// `modifier` ("ctrl", "shift") held meanwhile when given.
inline bool XWheelAt(QWidget* widget, const QPoint& pos, int notches, const QString& modifier = QString()) {
    const QPoint global = widget->mapToGlobal(pos);
    QStringList arguments{QStringLiteral("mousemove"), QString::number(global.x()),
                          QString::number(global.y())};
    if (!modifier.isEmpty()) arguments << QStringLiteral("keydown") << modifier;
    arguments << QStringLiteral("click") << QStringLiteral("--repeat")
              << QString::number(notches < 0 ? -notches : notches) << QStringLiteral("--delay")
              << QStringLiteral("30") << QString::number(notches > 0 ? 4 : 5);
    if (!modifier.isEmpty()) arguments << QStringLiteral("keyup") << modifier;
    return xinput_detail::SendAndSettle(arguments);
}

// The caption of the widget's window as the X server holds it (what a task bar shows).
inline QString XWindowName(QWidget* widget) {
    QString name;
    xinput_detail::RunXdotool({QStringLiteral("getwindowname"), XWindowId(widget)}, &name);
    return name;
}

// The pixels of the widget as the X server shows them, read back from the screen (not painted anew).
inline QImage XScreenPixels(QWidget* widget) {
    QScreen* screen = widget->screen();
    const QPoint origin = widget->mapToGlobal(QPoint(0, 0)) - screen->geometry().topLeft();
    return screen->grabWindow(0, origin.x(), origin.y(), widget->width(), widget->height()).toImage();
}

} // namespace wdx::test
