/*
 * A label that shifts 3 pixels while the mouse button is down and springs back to a remembered
 * home position on release or leave. It also raises enter and leave callbacks for a hover look.
 */
#include "webview/ImageEx.h"

#include <QMouseEvent>

namespace wdx {

TImageExt::TImageExt(QWidget* parent) : QLabel(parent) {}

void TImageExt::SetMouseStyle(TMouseStyle style) {
    mouseStyle_ = style;
    // The home position is taken at this moment. placed_ keeps showEvent from overwriting it
    // later.
    home_ = pos();
    placed_ = true;
}

void TImageExt::showEvent(QShowEvent* event) {
    QLabel::showEvent(event);
    if (!placed_ && mouseStyle_ != msNone) {
        home_ = pos();
        placed_ = true;
    }
}

void TImageExt::mousePressEvent(QMouseEvent* event) {
    QLabel::mousePressEvent(event);
    // msUpDown moves 3 pixels right and down from home; msLeftRight moves 3 pixels right and keeps
    // the current y.
    if (mouseStyle_ == msUpDown)
        move(home_ + QPoint(3, 3));
    else if (mouseStyle_ == msLeftRight)
        move(home_.x() + 3, y());
}

void TImageExt::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (mouseStyle_ == msUpDown)
        move(home_);
    else if (mouseStyle_ == msLeftRight)
        move(home_.x(), y());
}

void TImageExt::enterEvent(QEnterEvent* event) {
    QLabel::enterEvent(event);
    // Only one hover look at a time: the others on the form leave theirs first.
    for (TImageExt* other : window()->findChildren<TImageExt*>())
        if (other->mouseStyle_ != msNone && other->OnMouseLeave) other->OnMouseLeave();
    if (OnMouseEnter) OnMouseEnter();
}

void TImageExt::leaveEvent(QEvent* event) {
    QLabel::leaveEvent(event);
    // Returns home even if the button is still held.
    if (mouseStyle_ != msNone) move(home_);
    if (OnMouseLeave) OnMouseLeave();
}

} // namespace wdx
