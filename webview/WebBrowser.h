#pragma once
// The browser of the program: a QWebEngineView behind the TBrowser interface.
//
// Navigation flags: navNoReadFromCache makes a navigation to the address already shown a reload that
// bypasses every cache (the page and all it loads are fetched again), and any other navigation carries
// "Cache-Control: no-cache" so the engine revalidates. navNoWriteToCache needs nothing more: the engine
// never keeps the replies of the program's own scheme in its HTTP cache, and the profile's cache of web
// pages stays as it is for the other tabs.
//
// The reader's link schemes ("open://|...|", "commnet://|...|", "clear:(...)", "open:(...)") are not
// addresses the engine can load, and some are not even valid URLs ("|" is not allowed as a host).
// A script in the program's own world catches the user's left clicks on links to schemes the engine does
// not load and hands their text, exactly as written in the page, to the before-navigate event as a user's
// click. Links to such schemes that the event does not cancel (mailto: and the like) go to the desktop's
// handler; a page's own navigations to them are refused (see book/PagePolicyQt.h).
#include "webview/Browser.h"
#include "webview/PageDialogs.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>

class QMessageBox;
class QPrinter;
class QWebEngineProfile;
class QDialog;
class QTimer;

namespace wdx {

class TWebBrowser;

// The page of a TWebBrowser: reports navigations, new windows and script messages to its browser.
class TWebPage : public QWebEnginePage {
    Q_OBJECT
public:
    TWebPage(QWebEngineProfile* profile, TWebBrowser& browser);

    // Actions of the engine's own menus that touch the document's content pass the host's filter
    // (copy, cut, save, view source, image copies and downloads).
    void triggerAction(WebAction action, bool checked = false) override;
    // Without the host's filter.
    void TriggerUnfiltered(WebAction action) { QWebEnginePage::triggerAction(action); }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
                          QString* result) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber,
                                  const QString& sourceID) override;

private:
    TWebBrowser& browser_;
};

class TWebBrowser : public QWebEngineView, public TBrowser {
    Q_OBJECT
public:
    // `profile` nullptr: the engine's default profile (where the program's scheme handler is installed).
    explicit TWebBrowser(QWidget* parent = nullptr, QWebEngineProfile* profile = nullptr);
    ~TWebBrowser() override;

    QWidget* Widget() override { return this; }

    void Navigate(const std::string& address, unsigned flags = 0) override;
    void GoBack() override;
    void GoForward() override;
    void GoHome() override;
    void Refresh() override;
    void Stop() override;
    bool CanGoBack() const override;
    bool CanGoForward() const override;
    std::string HomeURL() const override { return homeUrl_; }
    void SetHomeURL(const std::string& address) override { homeUrl_ = address; }

    bool ExecCommand(TBrowserCommand command, bool promptUser) override;
    bool ExecDocumentCommand(int command) override;

    // From the moment a navigation is asked for until its load ends (or the navigation is refused).
    bool Busy() const override { return requested_ || loading_; }
    std::string LocationURL() const override;
    std::string Title() const override { return title_; }
    bool HasDocument() const override;
    bool Silent() const override { return silent_; }
    void SetSilent(bool silent) override { silent_ = silent; }
    bool RegisterAsDropTarget() const override { return dropTarget_; }
    void SetRegisterAsDropTarget(bool on) override;
    bool FullScreen() const override { return fullScreen_; }
    void SetFullScreen(bool on) override { fullScreen_ = on; }
    QMenu* PopupMenu() const override { return popupMenu_; }
    void SetPopupMenu(QMenu* menu) override { popupMenu_ = menu; }

    TBrowserHost* Host() const override { return host_; }
    void SetHost(TBrowserHost* host) override;
    void HostChanged() override;

    void RunJavaScript(const QString& script, std::function<void(const QVariant&)> done,
                       TScriptWorld world = TScriptWorld::Program) override;

    TWebPage* WebPage() const { return page_; }

    // Prints the page into `printer`; waits (processing events) until the engine has finished.
    bool PrintTo(QPrinter& printer);
    // Starts saving the page to `path`: ".mht"/".mhtml" as one MIME archive, otherwise the page with a
    // folder of its resources.
    bool SavePageTo(const QString& path);

    TNavigationSource NavigationSource() const override { return navigationSource_; }

    // A message of the program's own scripts (a link the user clicked, a copy the guard refused): acted
    // on when it carries this browser's token. False for any other message.
    bool OnProgramReport(const QString& message);
    // The page shown is a book's.
    bool ShowsBook() const;
    // An engine address as the window knows it (the open book's pages as "wdx://reader/…").
    static QString ReaderAddress(const QUrl& url);

    // The page's renderer ended (crashed, ran out of memory, or was ended because it hung): the browser
    // shows a short page saying so, whose "重新载入" loads `LostUrl` again.
    QUrl LostUrl() const { return lostUrl_; }
    // Seconds a navigation may go without its end before the page is asked whether it still answers; the
    // tests shorten it.
    void SetHangCheckMs(int ms) { hangCheckMs_ = ms; }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TWebPage;

    // Navigation requests from the page; false cancels.
    bool OnNavigationRequest(const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame);
    bool DecideNavigation(const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame);
    bool FireBeforeNavigate(const std::string& address, TNavigationSource source);
    void OpenExternally(const QString& address, TNavigationSource source);
    QString LinkHookScript() const;
    void StartLoad(const QUrl& url, unsigned flags);
    void OnLoadingChanged(bool started, bool finished, bool stopped, const QUrl& url);
    void OnTitleChanged();
    void ReportScriptError(const QString& message, int line, const QString& source);
    int FilterCommand(int command) const;
    bool PrintWithDialog();
    bool PrintPreview();
    bool PageSetup();
    bool SaveAsWithDialog();
    void ShowFindDialog();
    void ShowProperties();
    QString HostStyleScript() const;
    QString GuardScript() const;
    void InstallScripts();
    void GuardPrimarySelection();
    QPrinter& Printer();
    // Keeps callbacks from reaching a browser that is being destroyed.
    std::function<void(const QVariant&)> Guarded(std::function<void(const QVariant&)> fn);
    // True (once) when the user clicked or pressed an activating key in the page a moment ago.
    bool TakeUserGesture();
    TPageDialogAnswer PageDialog(TPageDialogKind kind, const QString& text, const QString& defaultValue);
    void OnPrintRequested();
    void OnRenderProcessGone(bool hung);
    void StartHangWatch();
    void CheckHang();
    void ReloadLostPage();

    TWebPage* page_ = nullptr; // owned as a child QObject
    TBrowserHost* host_ = nullptr;
    QMenu* popupMenu_ = nullptr;
    std::string homeUrl_ = "about:blank";
    std::string title_;
    bool requested_ = false; // a load was asked for and has not started yet
    QUrl requestedUrl_;
    bool loading_ = false; // the engine is loading loadingUrl_
    QUrl loadingUrl_;
    QUrl refusedUrl_; // a navigation of the page's own that was refused before the engine announced it
    bool silent_ = false;
    bool dropTarget_ = true;
    bool fullScreen_ = false;
    bool inNavigationRequest_ = false;
    TNavigationSource navigationSource_ = TNavigationSource::Program; // of the navigation being asked about
    QString linkToken_;         // known only to the program's script world of this browser's pages
    bool openedByBook_ = false; // a window a book page opened, until the reader navigates it
    QElapsedTimer userGesture_; // since the user's last click or activating key in the page
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::unique_ptr<QPrinter> printer_;
    QPointer<QMessageBox> scriptErrorBox_;
    QPointer<QDialog> findDialog_;
    QPointer<QMessageBox> propertiesBox_;
    TPageDialogGate dialogs_;
    QUrl lostUrl_;
    bool killedForHang_ = false;
    int hangCheckMs_ = 5000;
    QTimer* hangWatch_ = nullptr; // owned as a child QObject
    quint64 hangProbe_ = 0;       // counts probes, so a late answer to an old one is not taken for a new one
};

// Schemes the engine loads itself (the rest go to the before-navigate event and then to the desktop).
bool IsEngineScheme(const QString& scheme);

} // namespace wdx
