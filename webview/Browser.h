#pragma once
// What the window asks of a browser: one tab's (or panel's) embedded web browser.
//
// Texts crossing this interface (addresses, titles, status texts) are GBK byte strings, like every other
// string of the program; the implementation converts at its edge, so characters that GBK cannot
// represent come out as "?".
//
// Events are std::function members, set by the owner and called on the GUI thread. A handler must not
// destroy the browser that calls it (use QObject::deleteLater on the widget instead).
#include "book/PagePolicyQt.h"

#include <QPoint>
#include <QString>
#include <QVariant>

#include <functional>
#include <string>

class QMenu;
class QWidget;

namespace wdx {

class TBrowser;

// Navigation flags: book pages are navigated with both, so they are neither read from nor kept in a cache.
enum TNavigateFlags : unsigned {
    navNoReadFromCache = 4,
    navNoWriteToCache = 8,
};

// Commands of the browser's generic command interface, with their established numbers.
enum class TBrowserCommand {
    SaveAs = 4,       // save-as dialog, then the page is saved
    PrintPreview = 7, // print-preview dialog
    Copy = 12,        // copy the selection
    SelectAll = 17,   // select the whole document
};

// Document command numbers: what reaches the document by SendIECommand, by the engine's own menus and
// by the page's scripts (window.print()). Each passes the host's filter first.
enum TDocumentCommand {
    docCopy = 15,
    docCut = 16,
    docPrint = 27,
    docProperties = 28, // page properties
    docSelectAll = 31,
    docFind = 67, // find dialog
    docSave = 70,
    docSaveAs = 71,
    docPrintPreview = 2003,
    docPageSetup = 2004,
    docViewSource = 2139, // the page's source, opened in a new window
};

// Kinds of context menu a browser asks its host for (the host's menu identifiers).
enum TContextMenuKind {
    cmkDefault = 0,
    cmkImage = 1,
    cmkControl = 2, // an editable field
    cmkTable = 3,
    cmkTextSelect = 4,
    cmkAnchor = 5,
    cmkUnknown = 6,
};

// Answers of a host: S_OK means "done, the browser does nothing more", S_FALSE "the browser's default".
inline constexpr int S_OK = 0;
inline constexpr int S_FALSE = 1;

// Flags a host returns for the document's presentation (the document-host flags in established numbering).
enum THostFlags : unsigned {
    hostDialog = 0x1,         // text cannot be selected
    hostNo3DBorder = 0x4,     // no 3-D border (a web view never draws one)
    hostScrollNo = 0x8,       // no scroll bars
    hostFlatScrollBar = 0x80, // flat scroll bars (the engine's are flat)
    hostTheme = 0x40000,      // themed controls
    hostNoTheme = 0x80000,    // unthemed controls
    // The content of book pages may not leave them by a script or a drag: their copy and cut events are
    // cancelled (and reported to the host as document commands 15 and 16), drags out of them refused.
    hostNoContentCopy = 0x100000,
};

struct THostInfo {
    unsigned Flags = 0;
    std::string Css; // host style sheet, GBK
};

// The browser's host: decides its context menu and presentation, and sees every command that reaches the
// document (the place where copy and print protection is enforced).
class TBrowserHost {
public:
    virtual ~TBrowserHost() = default;
    // Called when the browser is about to show its context menu at `screenPos`. S_OK suppresses the
    // engine's own menu; S_FALSE lets the browser show it.
    virtual int ShowContextMenu(int menuKind, const QPoint& screenPos) = 0;
    // Presentation of the documents; false: the host could not answer, the browser keeps its defaults.
    virtual bool GetHostInfo(THostInfo& info) = 0;
    // Every document command number (see SendIECommand) passes here before it is carried out; the answer is
    // the command to carry out, 0 for none.
    virtual int FilterCommand(int command) = 0;
    // The hosted browser is going away; the host must forget it.
    virtual void HostedBrowserDestroyed() = 0;
};

using TBeforeNavigateEvent = std::function<void(TBrowser& sender, const std::string& address, bool& cancel)>;
// Returns the browser in which the new window's page opens, or nullptr to refuse the new window.
using TNewWindowEvent = std::function<TBrowser*(TBrowser& sender)>;
using TDocumentCompleteEvent = std::function<void(TBrowser& sender, const std::string& address)>;
using TTitleChangeEvent = std::function<void(TBrowser& sender, const std::string& title)>;
using TStatusTextChangeEvent = std::function<void(TBrowser& sender, const std::string& text)>;
using TBrowserNotifyEvent = std::function<void(TBrowser& sender)>;

// Script worlds: the page's own, or one of the program's own that shares the document but not the page's
// script variables.
enum class TScriptWorld { Page, Program };

class TBrowser {
public:
    virtual ~TBrowser() = default;

    // The widget to place in a layout.
    virtual QWidget* Widget() = 0;

    // --- navigation ---
    // `address` (GBK) as a user would type it; `flags` are TNavigateFlags. The before-navigate event
    // sees every navigation, this one included.
    virtual void Navigate(const std::string& address, unsigned flags = 0) = 0;
    virtual void GoBack() = 0;    // nothing when there is nothing to go back to
    virtual void GoForward() = 0; // likewise
    virtual void GoHome() = 0;    // to HomeURL()
    virtual void Refresh() = 0;
    virtual void Stop() = 0;
    virtual bool CanGoBack() const = 0;
    virtual bool CanGoForward() const = 0;
    virtual std::string HomeURL() const = 0;
    virtual void SetHomeURL(const std::string& address) = 0;

    // --- commands ---
    // `promptUser`: show the command's dialog. False when the command could not be carried out.
    virtual bool ExecCommand(TBrowserCommand command, bool promptUser) = 0;
    // A document command by number (see SendIECommand); it does not pass the host's filter.
    virtual bool ExecDocumentCommand(int command) = 0;

    // --- properties ---
    virtual bool Busy() const = 0;               // a load is in progress
    virtual std::string LocationURL() const = 0; // current address, empty before the first navigation
    virtual std::string Title() const = 0;       // the document's own title, empty when it has none
    virtual bool HasDocument() const = 0;        // something was loaded or written
    virtual bool Silent() const = 0;             // no script error reports and no script dialogs
    virtual void SetSilent(bool silent) = 0;
    virtual bool RegisterAsDropTarget() const = 0; // dropping a link or file on the page opens it
    virtual void SetRegisterAsDropTarget(bool on) = 0;
    virtual bool FullScreen() const = 0; // a flag the window keeps with the browser
    virtual void SetFullScreen(bool on) = 0;
    virtual QMenu* PopupMenu() const = 0; // the control's own pop-up menu (not owned), or none
    virtual void SetPopupMenu(QMenu* menu) = 0;

    // --- hosting ---
    virtual TBrowserHost* Host() const = 0;
    virtual void SetHost(TBrowserHost* host) = 0; // not owned; nullptr detaches
    // The host's presentation changed, or the document was rewritten by a script: apply the host's
    // presentation and the program's own page scripts to the document shown now and to every later one.
    virtual void HostChanged() = 0;

    // --- the document ---
    // Runs `script` on the document shown now; `done` (if any) gets its result on the GUI thread later.
    // A script that throws gives an invalid QVariant; `done` is not called once the browser is destroyed.
    virtual void RunJavaScript(const QString& script, std::function<void(const QVariant&)> done,
                               TScriptWorld world = TScriptWorld::Program) = 0;

    // While the before-navigate event runs: where the navigation it asks about comes from.
    virtual TNavigationSource NavigationSource() const = 0;

    // --- events ---
    TBeforeNavigateEvent OnBeforeNavigate;
    TNewWindowEvent OnNewWindow;
    TDocumentCompleteEvent OnDocumentComplete;
    TTitleChangeEvent OnTitleChange;
    TStatusTextChangeEvent OnStatusTextChange;
    TBrowserNotifyEvent OnWindowCloseRequested; // the page asked to close its window
    // Document commands 67 (find) and 28 (page properties); without a handler the browser shows its own.
    TBrowserNotifyEvent OnFindRequested;
    TBrowserNotifyEvent OnPropertiesRequested;
};

} // namespace wdx
