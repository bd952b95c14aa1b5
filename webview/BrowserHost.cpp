/*
 * Connects a browser to a host container that decides its context menu, its presentation flags and
 * which document commands reach it. TNulWBContainer attaches itself to the browser on construction
 * and detaches on destruction. TWBContainer keeps presentation settings and, after each change,
 * calls HostChanged so the browser reads GetHostInfo again. SendIECommand and
 * TranslateBrowserAccelerator pass each command through the host's FilterCommand before the
 * browser carries it out.
 */
#include "webview/BrowserHost.h"

#include <QMenu>

#include <stdexcept>

namespace wdx {

TNulWBContainer::TNulWBContainer(TBrowser* browser) : browser_(browser) {
    if (!browser_) throw std::invalid_argument("HostedBrowser = nil");
    browser_->SetHost(this);
}

TNulWBContainer::~TNulWBContainer() {
    // Detaches only while still the browser's host, so a container that took over since keeps the
    // browser. browser_ is null once HostedBrowserDestroyed has run.
    if (browser_ && browser_->Host() == this) browser_->SetHost(nullptr);
}

TWBContainer::TWBContainer(TBrowser* browser) : TNulWBContainer(browser) {
    // The base attached the browser before this part existed: let it read the host's answers again.
    Changed();
}

void TWBContainer::Changed() {
    // Does nothing when another container now hosts the browser.
    if (TBrowser* browser = HostedBrowser(); browser && browser->Host() == this) browser->HostChanged();
}

void TWBContainer::SetScrollBars(bool on) {
    scrollBars_ = on;
    Changed();
}

void TWBContainer::SetBorder3D(bool on) {
    border3D_ = on;
    Changed();
}

void TWBContainer::SetTextSelection(bool on) {
    textSelection_ = on;
    Changed();
}

void TWBContainer::SetContentGuard(bool on) {
    // An unchanged guard does not make the browser reread its host info.
    if (contentGuard_ == on) return;
    contentGuard_ = on;
    Changed();
}

void TWBContainer::SetHostCss(const std::string& css) {
    hostCss_ = css;
    Changed();
}

int TWBContainer::ShowContextMenu(int menuKind, const QPoint& screenPos) {
    TBrowser* browser = HostedBrowser();
    // The browser's own pop-up is shown and S_OK suppresses the engine's menu; OnContextMenu is
    // not called here.
    if (OwnPopupMenu) {
        if (browser && browser->PopupMenu()) browser->PopupMenu()->popup(screenPos);
        return S_OK;
    }
    int result = S_FALSE;
    if (OnContextMenu && browser) OnContextMenu(*browser, menuKind, result, screenPos);
    return result;
}

bool TWBContainer::GetHostInfo(THostInfo& info) {
    info = THostInfo{};
    // Example: scroll bars and text selection off gives hostFlatScrollBar | hostTheme |
    // hostScrollNo | hostDialog.
    info.Flags = hostFlatScrollBar | hostTheme; // the engine's scroll bars are flat, its controls themed
    if (!scrollBars_) info.Flags |= hostScrollNo;
    if (!border3D_) info.Flags |= hostNo3DBorder;
    if (!textSelection_) info.Flags |= hostDialog;
    if (contentGuard_) info.Flags |= hostNoContentCopy;
    info.Css = hostCss_;
    return true;
}

int TWBContainer::FilterCommand(int command) {
    TBrowser* browser = HostedBrowser();
    // With no handler or no browser, the command passes unchanged.
    return OnDocumentCommand && browser ? OnDocumentCommand(*browser, command) : command;
}

bool SendIECommand(TBrowser* browser, int command) {
    if (!browser || !browser->HasDocument()) return false;
    // A browser without a host carries out the command unfiltered.
    const int allowed = browser->Host() ? browser->Host()->FilterCommand(command) : command;
    // A filter answer of 0 stops the command before ExecDocumentCommand is reached.
    return allowed != 0 && browser->ExecDocumentCommand(allowed);
}

bool TranslateBrowserAccelerator(TBrowser* browser, int key, Qt::KeyboardModifiers modifiers) {
    if (!browser || !browser->HasDocument()) return false;
    const Qt::KeyboardModifiers mods =
        modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    // Only Ctrl alone matches: Ctrl+Shift+P returns false. Modifiers outside the four masked ones,
    // such as keypad, are ignored.
    if (mods != Qt::ControlModifier) return false;
    int command = 0;
    switch (key) {
    case Qt::Key_P:
        command = docPrint;
        break;
    case Qt::Key_S:
        command = docSaveAs;
        break;
    case Qt::Key_F:
        command = docFind;
        break;
    default:
        return false;
    }
    // The result is ignored, so the key counts as handled even when the filter stopped the
    // command.
    SendIECommand(browser, command);
    return true;
}

} // namespace wdx
