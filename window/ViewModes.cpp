// View modes of the window: full screen, zoom, the text-only and no-image modes, script prompts, and the
// colour schemes.
#include "window/WDXReader3.h"

#include "common/DebugLog.h"
#include "common/PageControl.h"
#include "webview/WebBrowser.h"
#include "webview/WebDocument.h"

#include <QAction>
#include <QActionGroup>
#include <QColorDialog>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>

namespace wdx {

namespace {

// Side-bar state and window bounds while the window is full screen.
struct TFullScreenSave {
    bool Active = false; // the window is full screen: one state for the window, whichever tab is active
    bool NavTree = false;
    int Left = 0, Top = 0, Width = 0, Height = 0;
};
TFullScreenSave FullScreenSave;

} // namespace

std::function<QColor(const QColor&)>& ColorDialogHook() {
    static std::function<QColor(const QColor&)> hook;
    return hook;
}

void Tfm_WDXReader3::ConnectViewModes() {
    connect(act_FullScreen, &QAction::triggered, this, [this] { act_FullScreenExecute(); });
    for (QAction* item : {N_WebZoomNormal, N_WebZoomMax, N_WebZoomMin})
        connect(item, &QAction::triggered, this, [this, item] { N_WebZoomMinClick(item); });
    N_WebZoomMax->setShortcuts(
        {QKeySequence(QStringLiteral("Ctrl+=")), QKeySequence(QStringLiteral("Ctrl++"))});
    N_WebZoomMin->setShortcut(QKeySequence(QStringLiteral("Ctrl+-")));
    N_WebZoomNormal->setShortcut(QKeySequence(QStringLiteral("Ctrl+0")));
    auto* zoomPanel = new QLabel(stat1);
    zoomPanel->setObjectName(QStringLiteral("stat1Zoom"));
    zoomPanel->hide();
    stat1->addPermanentWidget(zoomPanel);
    for (QAction* a : {act_browseMode, act_NotImageMode})
        connect(a, &QAction::triggered, this, [this, a] { act_browseModeExecute(a); });
    connect(N_NoScript, &QAction::triggered, this, [this] { N_NoScriptClick(); });
    for (QAction* item :
         {mniN_ColorDefault, mniN_ColorBlue, mniN_ColorGreen, mniN_ColorPink, mniN_customcolor})
        connect(item, &QAction::triggered, this, [this, item] { mniN_customcolorClick(item); });
    // Which colour item was checked before the last change, so a cancelled custom colour can put it back.
    for (QAction* item :
         {mniN_ColorDefault, mniN_ColorBlue, mniN_ColorGreen, mniN_ColorPink, mniN_customcolor}) {
        // (The group unchecks the old item before the new one reports its check.)
        connect(item, &QAction::toggled, this, [this, item](bool checked) {
            if (!checked || item == FCheckedColor) return;
            FPreviousColor = FCheckedColor;
            FCheckedColor = item;
        });
    }
}

void Tfm_WDXReader3::act_FullScreenExecute() {
    if (!UpdateActiveBrowser()) return;
    const bool on = !FullScreenSave.Active;
    FActiveBrowser->SetFullScreen(on);
    if (on) {
        act_FullScreen->setText("退出全屏");
        FullScreenSave = TFullScreenSave{};
        FullScreenSave.Active = true;
        FullScreenSave.NavTree = act_NavTree->isChecked();
        const QRect bounds = geometry();
        FullScreenSave.Left = bounds.left();
        FullScreenSave.Top = bounds.top();
        FullScreenSave.Width = bounds.width();
        FullScreenSave.Height = bounds.height();
        // The whole screen the window is on, its border and caption kept.
        const QRect screenRect = screen() ? screen()->geometry() : QRect(0, 0, width(), height());
        const QSize frame = frameGeometry().size() - geometry().size();
        move(screenRect.topLeft());
        resize(screenRect.size() - frame);
        if (act_NavTree->isChecked()) act_NavTree->trigger();
        tlb2->hide();
        tlb1->hide();
        pan_Adsender->hide();
        pnl_addr->hide();
    } else {
        act_FullScreen->setText("全屏");
        FullScreenSave.Active = false;
        setGeometry(FullScreenSave.Left, FullScreenSave.Top, FullScreenSave.Width, FullScreenSave.Height);
        pnl_addr->show();
        tlb2->show();
        tlb1->show();
        pan_Adsender->show();
        if (FullScreenSave.NavTree && !act_NavTree->isChecked()) act_NavTree->trigger();
    }
}

int Tfm_WDXReader3::ZoomPercent() const {
    return Nweb_Scle->menuAction()->property("Tag").toInt();
}

void Tfm_WDXReader3::N_WebZoomMinClick(QAction* item) {
    if (!UpdateActiveBrowser()) return;
    int percent = ZoomPercent();
    switch (item->property("Tag").toInt()) {
    case 1:
        percent = 100;
        break;
    case 2:
        percent += 10;
        break;
    case 3:
        percent -= 10;
        if (percent <= 10) percent = 10;
        break;
    default:
        return;
    }
    // Each tab keeps its own zoom for every page it shows, until the user changes it.
    FActiveBrowser->Widget()->setProperty(kZoomProperty, percent);
    ShowZoom();
    WebZoom(*FActiveBrowser, percent, [](const TWebOutcome& outcome) {
        if (!outcome.Ok) DebugLog("WebZoom", outcome.Error);
    });
}

int Tfm_WDXReader3::ZoomOf(TBrowser& browser) {
    const QVariant percent = browser.Widget()->property(kZoomProperty);
    return percent.isValid() ? percent.toInt() : 100;
}

void Tfm_WDXReader3::ShowZoom() {
    const int percent = UpdateActiveBrowser() ? ZoomOf(*FActiveBrowser) : 100;
    Nweb_Scle->menuAction()->setProperty("Tag", percent);
    if (auto* panel = stat1->findChild<QLabel*>(QStringLiteral("stat1Zoom"))) {
        panel->setText(QStringLiteral("显示比例：%1%").arg(percent));
        panel->setVisible(percent != 100);
    }
}

void Tfm_WDXReader3::act_browseModeExecute(QAction* action) {
    // The action is checkable: the trigger has toggled it already.
    TWebBrowser* browser = BrowserOfPage(pgc_Main->currentWidget());
    if (!browser) return;
    WebBrowseMode(*browser, action->property("Tag").toInt(), [](const TWebOutcome& outcome) {
        if (!outcome.Ok) DebugLog("Tfm_WDXReader3.act_browseModeExecute", outcome.Error);
    });
}

void Tfm_WDXReader3::N_NoScriptClick() {
    // The item is checkable: the click has toggled it already.
    if (UpdateActiveBrowser()) FActiveBrowser->SetSilent(N_NoScript->isChecked());
}

void Tfm_WDXReader3::mniN_customcolorClick(QAction* item) {
    int colour = item->property("Tag").toInt();
    if (item == mniN_customcolor) {
        const QColor initial = ColorFromInt(Color());
        const QColor chosen =
            ColorDialogHook() ? ColorDialogHook()(initial) : QColorDialog::getColor(initial, this, QString());
        if (!chosen.isValid()) {
            // Cancelled: the click's toggle is undone, nothing else changes.
            if (FPreviousColor) {
                FPreviousColor->setChecked(true);
            } else if (QAction* checked = mniN_ColorDefault->actionGroup()->checkedAction()) {
                checked->setChecked(false);
            }
            return;
        }
        colour = ColorToInt(chosen);
        mniN_customcolor->setProperty("Tag", colour);
    }
    SetColor(colour);
    WriteSettingInteger("FackColor-WDXReader3", colour);
    emit ColorSchemeChanged(colour);
    pgc_navTree->update();
    pgc_Nave->update();
}

} // namespace wdx
