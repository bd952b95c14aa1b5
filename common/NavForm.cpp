#include "common/NavForm.h"

#include <QAction>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace wdx {

namespace {
constexpr int kWidth = 147;
constexpr int kHeight = 65;
} // namespace

Tfm_NavForm::Tfm_NavForm(QAction* navHome, QAction* navNext, QAction* navPrev, QWidget* parent)
    : Tfm_BaseForm(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                               Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("fm_NavForm"));
    resize(kWidth, kHeight);
    tlb_Nav = new QToolBar(this);
    tlb_Nav->setObjectName(QStringLiteral("tlb_Nav"));
    tlb_Nav->setMovable(false);
    tlb_Nav->setFloatable(false);
    tlb_Nav->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tlb_Nav->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, tlb_Nav);
    if (navHome) tlb_Nav->addAction(navHome);
    tlb_Nav->addSeparator();
    if (navNext) tlb_Nav->addAction(navNext);
    if (navPrev) tlb_Nav->addAction(navPrev);
    // 43 x 35 at the least, wider where a caption under its image needs it: a label is never cut.
    for (QAction* action : tlb_Nav->actions())
        if (QWidget* button = tlb_Nav->widgetForAction(action); button && !action->isSeparator())
            button->setMinimumSize(43, 35);
    const QSize need = sizeHint();
    resize(std::max(kWidth, need.width()), std::max(kHeight, need.height()));
    FormCreate();
}

void Tfm_NavForm::FormCreate() {
    Tfm_BaseForm::FormCreate();
    setWindowTitle(QStringLiteral("导航条"));
}

void Tfm_NavForm::PlaceBeside(const QWidget* mainWindow, int toolBarsBottom) {
    if (!mainWindow) return;
    // move() places the outer frame of a top-level window.
    const QRect main = mainWindow->frameGeometry();
    move(main.left() + main.width() - frameGeometry().width(), mainWindow->geometry().top() + toolBarsBottom);
}

void Tfm_NavForm::ShowBeside(const QWidget* mainWindow, int toolBarsBottom, int colour) {
    SetColor(colour);
    PlaceBeside(mainWindow, toolBarsBottom);
    show();
    // Once shown, the frame's size is known: place it again so that the frame's edge is the one aligned.
    PlaceBeside(mainWindow, toolBarsBottom);
    raise();
}

} // namespace wdx
