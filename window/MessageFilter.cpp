// The application's message filter: one event filter on the application object sees every key, wheel and
// close event before the window's shortcuts and the engine do. Its rules, in order:
//
//  1. F5 pressed in the active browser on a book page refreshes the page through the content server.
//  2. The wheel over the active browser gives it the focus; with Ctrl it also zooms, and the wheel event
//     still scrolls.
//  3. Ctrl+W closes the tab, and Ctrl+Tab / Ctrl+PageDown and Ctrl+Shift+Tab / Ctrl+PageUp show the next
//     and the previous tab, wherever the focus is.
//  4. On a book page that may not be copied, Ctrl+C, Ctrl+P and Ctrl+S in the active browser (and the
//     other copy and cut keys: Ctrl+X, Ctrl+Insert, Shift+Delete) reach neither the engine nor a shortcut.
//  5. Ctrl+Home, Ctrl+Left/Up and Ctrl+Right/Down on a book page step through the contents, wherever the
//     focus is.
//  6. Tab, Enter, Ctrl combinations and the navigation keys in the active browser belong to the browser:
//     its accelerators (print, save, find, and open, which opens a book as the browser's own did) or the
//     engine itself, never the window's shortcuts; also when the engine hands such a key on to the view's
//     parent.
//  7. A page's request to close its window closes its tab; the home tab never closes this way.
//
// Qt decides shortcuts on a ShortcutOverride event sent before the key press: accepting it keeps every
// shortcut from firing and hands the key press to the focus widget, where the rules act on it.
#include "window/WDXReader3.h"

#include "common/PageControl.h"
#include "webview/BrowserHost.h"
#include "webview/WebBrowser.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QListView>
#include <QWheelEvent>

namespace wdx {

namespace {

class TApplicationEvents : public QObject {
public:
    explicit TApplicationEvents(Tfm_WDXReader3& window) : QObject(&window), window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        return window_.aplctnvnts1Message(watched, event);
    }

private:
    Tfm_WDXReader3& window_;
};

bool IsCtrl(Qt::KeyboardModifiers mods) {
    return (mods & Qt::ControlModifier) != 0;
}

// Keys that copy or cut a selection in the engine.
bool IsCopyKey(int key, Qt::KeyboardModifiers mods) {
    if (IsCtrl(mods)) return key == Qt::Key_C || key == Qt::Key_X || key == Qt::Key_Insert;
    return (mods & Qt::ShiftModifier) && key == Qt::Key_Delete;
}

// Ctrl+O and nothing else held.
bool IsOpenKey(int key, Qt::KeyboardModifiers mods) {
    return key == Qt::Key_O && (mods & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier |
                                        Qt::MetaModifier)) == Qt::ControlModifier;
}

bool IsNavigationKey(int key) {
    return key == Qt::Key_Home || key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right ||
           key == Qt::Key_Down;
}

// What a rule does with a key event.
enum class TKeyAction {
    None,        // not a rule's key: shortcuts and widgets as usual
    Swallow,     // nothing more happens with it
    PassThrough, // the focus widget gets it, the window's shortcuts do not
};

} // namespace

void Tfm_WDXReader3::InstallMessageFilter() {
    aplctnvnts1 = new TApplicationEvents(*this);
    qApp->installEventFilter(aplctnvnts1);
}

bool Tfm_WDXReader3::aplctnvnts1Message(QObject* receiver, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::KeyPress) NoteUserInput();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride &&
        type != QEvent::Wheel)
        return false;
    // Only the widgets of this window: a dialog's keys are its own.
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (!widget || widget->window() != this) return false;

    auto* active = UpdateActiveBrowser() ? dynamic_cast<TWebBrowser*>(FActiveBrowser) : nullptr;
    // The engine's input widget and what lies in it; the view itself only before the engine has one.
    // (An event the input widget leaves goes on to the view: it is not seen twice.)
    QWidget* input = active ? (active->focusProxy() ? active->focusProxy() : active) : nullptr;
    // The engine hands a key it does not use to the view's parent, from inside one of its own tasks: that
    // key was typed in the page and keeps the page's rules, or a window shortcut would run inside the
    // engine's task (a dialog there freezes every page until it closes).
    QWidget* focus = QApplication::focusWidget();
    const bool passedOn = input && !event->spontaneous() && widget == active->parentWidget() && focus &&
                          (focus == input || input->isAncestorOf(focus));
    const bool inside = passedOn || (input && (widget == input || input->isAncestorOf(widget)));

    if (type == QEvent::Wheel) {
        if (!inside) return false;
        const auto* wheel = static_cast<QWheelEvent*>(event);
        active->setFocus(Qt::MouseFocusReason);
        const int delta = wheel->angleDelta().y();
        if (!IsCtrl(wheel->modifiers()) || delta == 0) return false;
        // A fine wheel or a touchpad sends many small steps: one zoom step per notch (120) of them, the
        // rest kept for the next event. Towards the user (negative) enlarges, as the reader always did.
        int rest = property("wheelZoomRest").toInt();
        if ((rest < 0) != (delta < 0)) rest = 0; // turned the other way
        rest += delta;
        for (; rest <= -120; rest += 120)
            N_WebZoomMax->trigger();
        for (; rest >= 120; rest -= 120)
            N_WebZoomMin->trigger();
        setProperty("wheelZoomRest", rest);
        // The engine's own Ctrl+wheel zoom would scale the page the other way round.
        return true;
    }

    auto* keyEvent = static_cast<QKeyEvent*>(event);
    const int key = keyEvent->key();
    const Qt::KeyboardModifiers mods = keyEvent->modifiers();
    const bool press = type == QEvent::KeyPress;
    const bool down = type != QEvent::KeyRelease; // a key press or the question before it
    TKeyAction action = TKeyAction::None;
    std::function<void()> perform; // on the key press only

    if (key == Qt::Key_F5 && down && inside && IsBookPage()) {
        action = TKeyAction::Swallow;
        perform = [this] { act_Refresh->trigger(); };
    } else if (down && IsCtrl(mods) && key == Qt::Key_W) {
        action = TKeyAction::Swallow;
        perform = [this] { act_CloseWeb->trigger(); };
    } else if (down && IsCtrl(mods) && !(mods & Qt::AltModifier) &&
               (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_PageDown ||
                key == Qt::Key_PageUp)) {
        action = TKeyAction::Swallow;
        // Shift+Tab arrives as Backtab.
        const bool back = key == Qt::Key_Backtab || key == Qt::Key_PageUp || (mods & Qt::ShiftModifier);
        perform = [this, back] { ShowNeighbourTab(back ? -1 : 1); };
    } else if (down && inside && IsBookPage() && CopyProtected(FActiveBrowser) &&
               (IsCopyKey(key, mods) || (IsCtrl(mods) && (key == Qt::Key_P || key == Qt::Key_S)))) {
        action = TKeyAction::Swallow;
    } else if (down && IsCtrl(mods) && !(mods & Qt::AltModifier) &&
               (key == Qt::Key_Equal || key == Qt::Key_Plus || key == Qt::Key_Minus || key == Qt::Key_0)) {
        // The zoom items' keys, from the page too.
        action = TKeyAction::Swallow;
        perform = [this, key] {
            (key == Qt::Key_0       ? N_WebZoomNormal
             : key == Qt::Key_Minus ? N_WebZoomMin
                                    : N_WebZoomMax)
                ->trigger();
        };
    } else if (down && IsCtrl(mods) && IsNavigationKey(key) && IsBookPage()) {
        action = TKeyAction::Swallow;
        perform = [this, key] {
            if (key == Qt::Key_Home)
                act_WDXNavHome->trigger();
            else if (key == Qt::Key_Left || key == Qt::Key_Up)
                act_WDXNavPrev->trigger();
            else
                act_WDXNavNext->trigger();
        };
    } else if (inside &&
               (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Return ||
                key == Qt::Key_Enter || IsCtrl(mods) ||
                ((IsNavigationKey(key) || key == Qt::Key_Delete) && !(mods & Qt::KeypadModifier)))) {
        action = TKeyAction::PassThrough;
        // The engine had it already: the browser's accelerators were asked then.
        if (passedOn) {
            if (type == QEvent::ShortcutOverride) keyEvent->accept();
            return type == QEvent::ShortcutOverride;
        }
        if (press && IsOpenKey(key, mods)) {
            // The page's open key opens a book, as the browser's own did; after the key's delivery, so that
            // the dialog's loop runs in no one's middle.
            QMetaObject::invokeMethod(act_openfile, &QAction::trigger, Qt::QueuedConnection);
            return true;
        }
        if (press && TranslateBrowserAccelerator(active, key, mods)) return true;
    } else if (press && (key == Qt::Key_Return || key == Qt::Key_Enter) &&
               (widget == lst_search || widget == lst_BookIndex)) {
        // Enter in the result and bookmark lists does what a double click does.
        auto* list = static_cast<QAbstractItemView*>(widget);
        if (list->currentIndex().isValid()) emit list->doubleClicked(list->currentIndex());
        return true;
    }

    switch (action) {
    case TKeyAction::None:
        return false;
    case TKeyAction::PassThrough:
        if (type == QEvent::ShortcutOverride) {
            keyEvent->accept();
            return true;
        }
        return false;
    case TKeyAction::Swallow:
        if (type == QEvent::ShortcutOverride) {
            keyEvent->accept();
            return true;
        }
        if (press && perform) perform();
        return true;
    }
    return false;
}

void Tfm_WDXReader3::BrowserCloseRequested(TBrowser& browser) {
    // The home tab never closes this way.
    if (&browser == wb_home) return;
    QWidget* tab = TabOf(browser);
    if (!tab) return;
    QWidget* before = pgc_Main->currentWidget();
    pgc_Main->setCurrentWidget(tab);
    act_CloseWebExecute();
    // A page in a background tab closes only its own tab.
    if (before && before != tab && pgc_Main->indexOf(before) >= 0) pgc_Main->setCurrentWidget(before);
}

} // namespace wdx
