#pragma once
// Enter on the main keyboard or the keypad, as the window's lists and edits take it.
#include <QKeyEvent>

namespace wdx {

inline bool IsEnterKey(const QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace wdx
