// The author's copy and print permissions, kept on four levels:
//
//  1. The window's actions: "打印预览" (act_print), "另存为..." (act_saveas), "复制" (act_WDXCopy), "全选"
//     (act_WDXSelectAll), "查看源" (act_WDXViewSource) check the active page and refuse, with the message
//     where one is shown; "搜索" (act_WDXSearch) is never refused.
//  2. The context menu: every container asks BrowserContextMenu, which shows pm_Webwdx (the reader's own
//     actions of level 1) on book pages instead of the engine's menu.
//  3. The document window: HookBrowserWindow makes the container's document-command filter
//     BrowserWndProc. Every command that copies, cuts, saves, shows the source or prints passes it: the
//     page actions of the engine's own menus and accelerators, window.print() of a page, the developer
//     tools, and, through the content guard of the container (a script of the program's own world in
//     every frame of a book page), a page script's copy or cut (document.execCommand) and a drag out of
//     the page. A typed "view-source:" address of a book page or a "javascript:" address run in a
//     protected one is refused the same way. The engine denies a page's asynchronous clipboard writes
//     (its settings keep script clipboard access off).
//  4. The keyboard: the application's message filter (MessageFilter.cpp) keeps Ctrl+C, Ctrl+P, Ctrl+S,
//     Ctrl+X, Ctrl+Insert and Shift+Delete of a protected book page from the engine and the shortcuts.
//
// Other programs reading a page: the reader never opens the engine's remote debugging port (main() clears
// every way to ask for it). The accessibility tree stays available on protected pages: it is what a screen
// reader reads the book with, and the engine builds it only when an assistive technology asks for it.
#include "window/WDXReader3.h"

#include "common/AnsiCodec.h"
#include "common/DebugLog.h"
#include "webview/BrowserHost.h"
#include "webview/GbkText.h"
#include "webview/WebBrowser.h"
#include "webview/WebDocument.h"

#include <QAction>
#include <QLabel>
#include <QMenu>

#include <algorithm>

namespace wdx {

namespace {

const char kCopyMessage[] = "作者版权受到保护，不允许复制、另存为，详情请查看文件属性。";
const char kPrintMessage[] = "作者版权受到保护，不允许打印，详情请查看文件属性。";

bool StartsWith(const std::string& s, std::string_view prefix) {
    return s.rfind(prefix, 0) == 0;
}

bool IsCopyCommand(int command) {
    switch (command) {
    case docCopy:
    case docCut:
    case docSave:
    case docSaveAs:
    case 2002:
    case 2122:
    case 2127:
    case docViewSource:
        return true;
    default:
        return false;
    }
}

bool IsPrintCommand(int command) {
    return command == docPrint || command == docPrintPreview || command == docPageSetup;
}

// One refusal box at a time: a page that keeps asking must not stack boxes.
bool gShowingRefusal = false;

void ShowRefusal(QWidget* owner, const char* text, const QString& caption) {
    if (gShowingRefusal) return;
    gShowingRefusal = true;
    try {
        ShowMessageBox(owner, QString::fromUtf8(text), MB_ICONINFORMATION, caption);
    } catch (...) {
        gShowingRefusal = false;
        throw;
    }
    gShowingRefusal = false;
}

} // namespace

bool Tfm_WDXReader3::CopyProtected(const TBrowser* browser) const {
    const TWDXManage* book = dm_wdxServer ? dm_wdxServer->Book() : nullptr;
    return browser && book && book->Header.CanCopy == 0 &&
           StartsWith(browser->LocationURL(), Tdm_wdxServer::kBaseURL);
}

bool Tfm_WDXReader3::PrintProtected(const TBrowser* browser) const {
    const TWDXManage* book = dm_wdxServer ? dm_wdxServer->Book() : nullptr;
    return browser && book && book->Header.CanPrint == 0 &&
           StartsWith(browser->LocationURL(), Tdm_wdxServer::kBaseURL);
}

void Tfm_WDXReader3::TellRefusedKey(bool print) {
    stat1Panel0->setText(QString::fromUtf8(print ? kPrintMessage : kCopyMessage));
}

void Tfm_WDXReader3::ConnectProtection() {
    connect(act_print, &QAction::triggered, this, [this] { act_printExecute(); });
    connect(act_saveas, &QAction::triggered, this, [this] { act_saveasExecute(); });
    for (QAction* a : {act_WDXCopy, act_WDXSelectAll, act_WDXSearch, act_WDXAddComent, act_WDXModified})
        connect(a, &QAction::triggered, this, [this, a] { act_WDXCopyExecute(a); });
    connect(act_WDXViewSource, &QAction::triggered, this, [this] { act_WDXViewSourceExecute(); });
}

void Tfm_WDXReader3::HookBrowserWindow(TBrowser* browser) {
    if (!browser) return;
    auto it = FContainerOf.find(browser);
    if (it == FContainerOf.end()) return;
    TWBContainer* container = it->second;
    if (std::find(FHooked.begin(), FHooked.end(), browser) == FHooked.end()) {
        container->OnDocumentCommand = [this](TBrowser& b, int command) {
            return BrowserWndProc(b, command);
        };
        FHooked.push_back(browser);
    }
    // The book about to be shown may differ from the one the hooked pages were guarded for.
    ApplyContentGuards();
}

void Tfm_WDXReader3::ApplyContentGuards() {
    const TWDXManage* book = dm_wdxServer ? dm_wdxServer->Book() : nullptr;
    const bool guard = book && book->Header.CanCopy == 0;
    for (const TBrowser* browser : FHooked) {
        auto it = FContainerOf.find(browser);
        if (it != FContainerOf.end()) it->second->SetContentGuard(guard);
    }
}

int Tfm_WDXReader3::BrowserWndProc(TBrowser& browser, int command) {
    try {
        // The page the command comes from decides: a web page in any tab is never restricted, a book page
        // in any tab always is.
        if (IsCopyCommand(command) && CopyProtected(&browser)) {
            ShowRefusal(browser.Widget(), kCopyMessage, "提示");
            return 0;
        }
        if (IsPrintCommand(command) && PrintProtected(&browser)) {
            ShowRefusal(browser.Widget(), kPrintMessage, "提示");
            return 0;
        }
        return command;
    } catch (const std::exception& e) {
        DebugLog("Tfm_WDXReader3.BrowserWndProc", e.what());
        return 0;
    }
}

void Tfm_WDXReader3::BrowserContextMenu(TBrowser& browser, int, int& result, const QPoint& screenPos) {
    if (!UpdateActiveBrowser() || FActiveBrowser != &browser || !IsBookPage()) return;
    result = S_OK;
    FWebwdxPoint = screenPos;
    pm_Webwdx->popup(screenPos);
}

bool Tfm_WDXReader3::ProtectionRefusesAddress(const std::string& address) {
    const std::string lower = AnsiLowerCase(address);
    if (StartsWith(lower, "view-source:")) {
        const std::string target = address.substr(std::string("view-source:").size());
        const TWDXManage* book = dm_wdxServer->Book();
        if (book && book->Header.CanCopy == 0 && StartsWith(target, Tdm_wdxServer::kBaseURL)) {
            ShowRefusal(this, kCopyMessage, "提示");
            return true;
        }
    } else if (StartsWith(lower, "javascript:") && UpdateActiveBrowser() && CopyProtected(FActiveBrowser)) {
        ShowRefusal(this, kCopyMessage, "提示");
        return true;
    }
    return false;
}

void Tfm_WDXReader3::act_printExecute() {
    if (!UpdateActiveBrowser() || !FActiveBrowser->HasDocument()) return;
    if (PrintProtected(FActiveBrowser)) {
        ShowMessageBox(QString::fromUtf8(kPrintMessage), MB_ICONINFORMATION);
        return;
    }
    FActiveBrowser->ExecCommand(TBrowserCommand::PrintPreview, true);
}

void Tfm_WDXReader3::act_saveasExecute() {
    if (!UpdateActiveBrowser() || !FActiveBrowser->HasDocument()) return;
    if (CopyProtected(FActiveBrowser)) {
        ShowMessageBox(QString::fromUtf8(kCopyMessage), MB_ICONINFORMATION);
        return;
    }
    if (SaveDialogHook()) {
        // The test's answer instead of the dialog.
        const QString path = SaveDialogHook()(FromGbk(FActiveBrowser->Title()));
        if (auto* web = dynamic_cast<TWebBrowser*>(FActiveBrowser); web && !path.isEmpty())
            web->SavePageTo(path);
        return;
    }
    FActiveBrowser->ExecCommand(TBrowserCommand::SaveAs, false);
}

void Tfm_WDXReader3::act_WDXCopyExecute(QAction* action) {
    if (!UpdateActiveBrowser() || !FActiveBrowser->HasDocument()) return;
    TBrowser* browser = FActiveBrowser;
    const int tag = action->property("Tag").toInt();
    // Search is never restricted; the rest do nothing, silently, on a page that may not be copied.
    if (tag != 3 && CopyProtected(browser)) return;
    switch (tag) {
    case 1:
        if (!IsBookPage()) {
            browser->ExecCommand(TBrowserCommand::Copy, false);
            break;
        }
        // An image under the point where the book page's menu opened, else the selection.
        WebCopyImageAt(*browser, FWebwdxPoint, [this, browser](bool copied) {
            if (copied || !UpdateActiveBrowser() || FActiveBrowser != browser || CopyProtected(browser))
                return;
            browser->ExecCommand(TBrowserCommand::Copy, false);
        });
        break;
    case 2:
        browser->ExecCommand(TBrowserCommand::SelectAll, false);
        break;
    case 3:
        SendIECommand(browser, docFind);
        break;
    default: // add a remark, modify: nothing
        break;
    }
}

void Tfm_WDXReader3::act_WDXViewSourceExecute() {
    if (!UpdateActiveBrowser() || !FActiveBrowser->HasDocument() || CopyProtected(FActiveBrowser)) return;
    SendIECommand(FActiveBrowser, docViewSource);
}

} // namespace wdx
