#pragma once
// The floating navigation bar: a small always-on-top tool window with the book's home, next and
// previous page buttons. The actions belong to the main window; the bar only shows them.
#include "common/BaseForm.h"

class QAction;
class QToolBar;

namespace wdx {

class Tfm_NavForm : public Tfm_BaseForm {
    Q_OBJECT
public:
    // `navHome`, `navNext` and `navPrev` are the main window's act_WDXNavHome, act_WDXNavNext and
    // act_WDXNavPrev. Pass the main window as parent: the bar then stays above it and is freed with it.
    Tfm_NavForm(QAction* navHome, QAction* navNext, QAction* navPrev, QWidget* parent = nullptr);
    void FormCreate() override;

    QToolBar* tlb_Nav;

    // Right edge on the main window's right edge, top `toolBarsBottom` below the top of the main window's
    // inside: the bottom of its tool bars, menu bar included, so the bar covers nothing of the address bar.
    void PlaceBeside(const QWidget* mainWindow, int toolBarsBottom);
    // Takes `colour`, places itself beside the main window and shows itself.
    void ShowBeside(const QWidget* mainWindow, int toolBarsBottom, int colour);
    // `closed` (from the base form) tells the main window to clear the check of mniN_NavForm.
};

} // namespace wdx
