#pragma once
// Helpers for tests that drive modal windows and change the environment.
#include <QApplication>
#include <QByteArray>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

namespace wdx::test {

// Runs `action` on the application-modal window as soon as one is shown (it is started before the
// call that shows the window modally and blocks).
inline void WhenModalShown(std::function<void(QWidget*)> action) {
    auto* timer = new QTimer(qApp); // freed by deleteLater once it has fired
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action = std::move(action)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        action(modal);
    });
    timer->start();
}

// Types `text` into `widget` as key presses, one character after the other.
inline void TypeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

inline void PressKey(QWidget* widget, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// Sets (or, with std::nullopt, removes) an environment variable and puts the old state back at the end.
class EnvGuard {
public:
    EnvGuard(const char* name, std::optional<QByteArray> value)
        : FName(name), FHad(qEnvironmentVariableIsSet(name)), FOld(qgetenv(name)) {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~EnvGuard() {
        if (FHad)
            qputenv(FName, FOld);
        else
            qunsetenv(FName);
    }
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

private:
    const char* FName;
    bool FHad;
    QByteArray FOld;
};

} // namespace wdx::test
