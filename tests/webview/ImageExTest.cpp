/*
 * Checks TImageEx's press effect and hover bookkeeping by sending synthetic mouse and enter
 * events. An up-down control moves 3 pixels right and down on press, from (10, 20) to (13, 23). A
 * left-right control moves only right, from (50, 20) to (53, 20). A control left at its default
 * style does not move. Release or leave puts a control back, and entering one styled control fires
 * OnMouseLeave on the styled controls here, the entered one included, but not on the plain one.
 */
#include "webview/ImageEx.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>

namespace wdx {
namespace {

// Builds a left-button event at local (2, 2) with the matching global point. The buttons-held
// state is LeftButton only for a press, since nothing is held after a release.
void Send(QWidget* w, QEvent::Type type) {
    QMouseEvent e(type, QPointF(2, 2), QPointF(w->mapToGlobal(QPoint(2, 2))), Qt::LeftButton,
                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

TEST(TImageEx, PressMovesTheControlAndReleaseOrLeaveBringsItBack) {
    QWidget form;
    // `still` keeps its default mouse style, which is the case where a press must not move it.
    TImageEx upDown(&form), leftRight(&form), still(&form);
    upDown.move(10, 20);
    leftRight.move(50, 20);
    still.move(90, 20);
    upDown.SetMouseStyle(msUpDown);
    leftRight.SetMouseStyle(msLeftRight);
    form.show();

    Send(&upDown, QEvent::MouseButtonPress);
    EXPECT_EQ(upDown.pos(), QPoint(13, 23));
    Send(&upDown, QEvent::MouseButtonRelease);
    EXPECT_EQ(upDown.pos(), QPoint(10, 20));

    Send(&leftRight, QEvent::MouseButtonPress);
    EXPECT_EQ(leftRight.pos(), QPoint(53, 20));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&leftRight, &leave);
    EXPECT_EQ(leftRight.pos(), QPoint(50, 20));

    Send(&still, QEvent::MouseButtonPress);
    EXPECT_EQ(still.pos(), QPoint(90, 20));
}

TEST(TImageEx, EnteringOneEndsTheHoverLookOfTheOthers) {
    QWidget form;
    TImageEx a(&form), b(&form), plain(&form);
    a.SetMouseStyle(msUpDown);
    b.SetMouseStyle(msLeftRight);
    int aLeft = 0, bLeft = 0, plainLeft = 0, bEntered = 0;
    a.OnMouseLeave = [&] { ++aLeft; };
    b.OnMouseLeave = [&] { ++bLeft; };
    plain.OnMouseLeave = [&] { ++plainLeft; };
    b.OnMouseEnter = [&] { ++bEntered; };
    // The enter event goes to b only; the counters then show which of a, b and plain were told to
    // leave.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(&b, &enter);
    EXPECT_EQ(aLeft, 1);
    EXPECT_EQ(bLeft, 1);
    EXPECT_EQ(plainLeft, 0); // no press effect: not part of the hover looks
    EXPECT_EQ(bEntered, 1);
}

} // namespace
} // namespace wdx
