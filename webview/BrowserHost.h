#pragma once
// Host containers of the window's browsers: they decide each browser's context menu and presentation and
// see every command that reaches its document.
#include "webview/Browser.h"

#include <functional>
#include <string>

namespace wdx {

// The plain host: the browser shows its own context menu, keeps its presentation and carries out every
// command. Attaches itself to the browser on construction and detaches on destruction; the browser is not
// owned, and a browser destroyed first is simply forgotten.
class TNulWBContainer : public TBrowserHost {
public:
    // Throws std::invalid_argument("HostedBrowser = nil") when `browser` is nullptr.
    explicit TNulWBContainer(TBrowser* browser);
    ~TNulWBContainer() override;
    TNulWBContainer(const TNulWBContainer&) = delete;
    TNulWBContainer& operator=(const TNulWBContainer&) = delete;

    TBrowser* HostedBrowser() const { return browser_; }

    int ShowContextMenu(int menuKind, const QPoint& screenPos) override { return S_FALSE; }
    bool GetHostInfo(THostInfo& info) override { return true; } // leaves the browser's defaults
    int FilterCommand(int command) override { return command; }
    void HostedBrowserDestroyed() override { browser_ = nullptr; }

private:
    TBrowser* browser_;
};

// Called when the browser wants a context menu and the container does not show its own. `result` comes
// preset to S_FALSE (the browser shows its standard menu); a handler that shows a menu of its own sets S_OK.
using TContextMenuEvent =
    std::function<void(TBrowser& browser, int menuKind, int& result, const QPoint& screenPos)>;
// Sees each document command (see TDocumentCommand) before it is carried out; returns the command to carry
// out, 0 for none. This is where copy and print protection stops a command that arrives by any route.
using TDocumentCommandEvent = std::function<int(TBrowser& browser, int command)>;

class TWBContainer : public TNulWBContainer {
public:
    explicit TWBContainer(TBrowser* browser);

    // true: the engine's context menu is replaced by the browser's own pop-up menu (none when it has none).
    bool OwnPopupMenu = false;
    TContextMenuEvent OnContextMenu;
    TDocumentCommandEvent OnDocumentCommand;

    bool ScrollBars() const { return scrollBars_; }
    void SetScrollBars(bool on);
    // Kept for the established host flags; a web view draws no 3-D border either way.
    bool Border3D() const { return border3D_; }
    void SetBorder3D(bool on);
    // false: text cannot be selected, as in a dialog.
    bool TextSelection() const { return textSelection_; }
    void SetTextSelection(bool on);
    // Book pages keep their content: see hostNoContentCopy.
    bool ContentGuard() const { return contentGuard_; }
    void SetContentGuard(bool on);
    // Style sheet (GBK) applied to every document after the page's own.
    const std::string& HostCss() const { return hostCss_; }
    void SetHostCss(const std::string& css);

    int ShowContextMenu(int menuKind, const QPoint& screenPos) override;
    bool GetHostInfo(THostInfo& info) override;
    int FilterCommand(int command) override;

private:
    void Changed();

    bool scrollBars_ = true;
    bool border3D_ = false;
    bool textSelection_ = true;
    bool contentGuard_ = false;
    std::string hostCss_;
};

// Sends a document command to the browser's document, through its host's filter. False when the browser
// has no document yet, when the filter stops the command, or when the browser does not know it.
// What the commands become with the Qt WebEngine browser (TWebBrowser::ExecDocumentCommand):
//   28 page properties -> OnPropertiesRequested, or a small box with the page's title and address
//   67 find            -> OnFindRequested, or a find dialog over QWebEnginePage::findText
//   2139 view source   -> the engine's ViewSource action: "view-source:" + address opens through the
//                         new-window event, so the window gives it a tab
//   15 copy, 16 cut, 31 select all -> the engine's edit actions
//   27 print, 2003 print preview, 2004 page setup -> print dialog, print preview dialog, page setup dialog
//   70 save, 71 save as -> the save-as dialog, then QWebEnginePage::save
bool SendIECommand(TBrowser* browser, int command);

// The browser's own accelerator keys, as its document carries them out: Ctrl+P prints (27), Ctrl+S saves
// (71), Ctrl+F finds (67), each through SendIECommand and so through the host's filter. True when the key
// is one of them and the browser has a document (the key is then used up, whatever the filter decided);
// false for every other key, which the engine handles itself.
bool TranslateBrowserAccelerator(TBrowser* browser, int key, Qt::KeyboardModifiers modifiers);

} // namespace wdx
