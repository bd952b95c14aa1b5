#pragma once
// The main window of the reader: layout, actions and menus, start-up and shut-down, opening books,
// browsing tabs, the link schemes of the generated pages, the home and properties pages.
#include "book/ContentServer.h"
#include "common/BaseForm.h"
#include "library/OpenBookIndex.h"
#include "online/Recommendations.h"
#include "online/Updater.h"
#include "window/BookmarkRules.h"
#include "window/ContentsModels.h"
#include "window/SearchFeed.h"
#include "window/SearchResultsModel.h"

#include <QPoint>
#include <QSize>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class QAction;
class QColor;
class QEvent;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QMenuBar;
class QPushButton;
class QSplitter;
class QStatusBar;
class QToolBar;
class QToolButton;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;

namespace wdx {

class TBrowser;
class TFindBar;
class TLibrarySearch;
class TNotes;
class Tfm_Library;
class TPageControl;
class TPageLookControl;
class TPageSeal;
class TReadingPosition;
class TSession;
class TWBContainer;
class TWebBrowser;

// File dialogs, answerable by tests: when a hook is set it answers instead of the dialog
// (an empty answer is a cancel).
std::function<QString()>& OpenDialogHook();
std::function<QString(const QString& suggestedName)>& SaveDialogHook();
// The colour dialog of the custom colour scheme: an invalid colour is a cancel.
std::function<QColor(const QColor& initial)>& ColorDialogHook();

class Tfm_WDXReader3 : public Tfm_BaseForm {
    Q_OBJECT
public:
    // `arguments`: the command line after the program name.
    explicit Tfm_WDXReader3(QStringList arguments = {}, QWidget* parent = nullptr);
    ~Tfm_WDXReader3() override;

    void FormCreate() override;
    void FormShow() override;

    // --- helpers shared by every part of the window ---
    bool UpdateActiveBrowser();
    bool IsBookPage();
    TWBContainer* AttachBrowserContainer(TWebBrowser* browser, bool blank);
    void FreeBrowserContainer(TWBContainer* container);
    TBrowser* ActiveBrowser() const { return FActiveBrowser; }
    Tdm_wdxServer& Server() { return *dm_wdxServer; }
    TOpenBookIndex& BookIndex() { return *FBookIndex; }
    // Highlights and notes (Notes.h).
    TNotes* Notes() const { return FNotes; }

    // --- opening books ---
    void OpenWdx(const std::string& path);
    void OpenCommandLineFile();
    // Books and addresses another start of the reader handed over: each in a tab of its own (a book in the
    // tab in front while that tab shows no page), the window brought to the front.
    void OpenHandedOver(const QStringList& arguments);
    // Whether the command line names a book to open: only its first argument counts, an existing file.
    static bool NamesBook(const QStringList& arguments);
    bool ShowEntry(TContentItem* item, const std::string& suffix);
    void NavigateEntry(const std::string& address, TContentItem* item);
    void ShowFirstPage();
    void ExpandContents(bool collapse);
    void SelectContentsNode(TContentItem* item);
    // True when the address names an archive of the book (the navigation is then cancelled); it is offered
    // for saving only when `save` (the user asked for it, not a page's script).
    bool SaveArchiveRecord(const std::string& address, bool save = true);

    // --- navigation and tabs ---
    TWebBrowser* NewBrowserTab();
    // Pages open tabs within bounds (TabLimits.cpp): at most kTabsPerInput after each press of a key or
    // button, and none once kMaxTabs tabs are open; the status bar says why a tab was not opened.
    static constexpr int kTabsPerInput = 3;
    static constexpr int kMaxTabs = 50;
    bool TabAllowed();
    void NoteUserInput() { ++FUserInputs; }
    void AddAddress(const std::string& address);
    void GoToAddress(const std::string& address);
    void ClearAddressList(bool removeRemote);
    void SetStatusText(const std::string& text, int panel);
    void UpdateCaption(const std::string& text);
    // The browsing tabs (MainTabs.cpp). A tab's caption and tool tip: the page's whole title, on one line,
    // characters that reorder text written out.
    void SetTabTitle(int index, const QString& title);
    // The close button at a tab's right end: its width, and whether a point of the tab bar is on it.
    int CloseButtonWidth() const;
    bool CloseButtonHit(const QPoint& pos) const;
    // Sets the address box's text unless the user is typing in it.
    void ShowAddressText(const QString& text);
    void StepContents(bool forward);
    void ShowCommentPage();
    std::vector<std::string> AddressItems() const;

    // --- generated pages ---
    void ShowHomePage();
    void ShowPropertiesPage();
    // Where the help book is: the program data folder, else beside the program (build tree, install).
    static std::string HelpBookPath();

    // --- history files ---
    void LoadRecentURLs();
    void SaveRecentURLs();

    // --- what is kept about a book with a password (BookSeal.cpp) ---
    // The seal of the open book when it has a password (made from it once per book), else nullptr:
    // a book without a password keeps its data in the clear as before.
    std::shared_ptr<TPageSeal> BookSeal();

    // --- bookmarks of the open book (Bookmarks.cpp) ---
    void LoadBookmarks();
    void SaveBookmarks();
    void ClearBookmarks();

    // --- searches (Search.cpp) ---
    // Stops a running full-text search and waits for it; its unreported results are dropped. Whatever
    // releases the book or its items calls this first.
    void EndFullSearch();

    // --- online channel: recommended books, advertising strip, news worker ---
    // Rebuilds tv_Ebooks from a recommendations block, or with its two default entries (none or empty).
    void FillRecommendations(const std::vector<std::string>* lines);
    void ShowAdvertisement(const std::string& fragment);
    // The window's colour changed: the strip's page follows it.
    void RestyleAdvertisement();
    // The worker's hand-over (message 1075): the lines of an accepted news answer.
    void OnlineResult(std::vector<std::string> lines);
    const TRecommendation* RecommendationOf(const QTreeWidgetItem* item) const;
    // The running news worker, none before it starts and after it ended.
    TGetUpdater* OnlineWorker() const { return FUpdater.data(); }
    // The library, the news and the book's index have been started (after the first page).
    bool BackgroundStarted() const { return FBackgroundStarted; }
    static std::string HomePageAddress();
    static std::string ResourceSiteAddress();

    // --- protection (Protection.cpp) ---
    // The permission is withheld for what `browser` shows: a page of the open book, which forbids it.
    bool CopyProtected(const TBrowser* browser) const;
    bool PrintProtected(const TBrowser* browser) const;
    void HookBrowserWindow(TBrowser* browser);
    // Every document command of a hooked browser: the command to carry out, 0 when refused.
    int BrowserWndProc(TBrowser& browser, int command);
    void BrowserContextMenu(TBrowser& browser, int menuKind, int& result, const QPoint& screenPos);
    // True (after telling the user) when a typed address would show the source of, or run a script in, a
    // protected book page.
    bool ProtectionRefusesAddress(const std::string& address);
    // A copy or print key was kept from a protected page: the status bar says why.
    void TellRefusedKey(bool print);

    // --- view modes (ViewModes.cpp) ---
    void act_FullScreenExecute();
    void N_WebZoomMinClick(QAction* item);
    void act_browseModeExecute(QAction* action);
    void N_NoScriptClick();
    void mniN_customcolorClick(QAction* item);
    int ZoomPercent() const;
    // The zoom a tab's browser keeps for its pages (100 when never changed), and the window's view of the
    // active tab's zoom (the menu's percentage, the status bar).
    static int ZoomOf(TBrowser& browser);
    static constexpr const char* kZoomProperty = "wdxZoomPercent";
    void ShowZoom();

    // --- keyboard and screen readers (KeyboardAccess.cpp) ---
    // Shows the tab `step` places after the one in front (before it when negative), round the ends.
    void ShowNeighbourTab(int step);
    // The keyboard focus goes to the page of the tab in front.
    void FocusPage();

    // --- the application's message filter (MessageFilter.cpp) ---
    // Sees every event of the application first; true: handled, nothing else sees it.
    bool aplctnvnts1Message(QObject* receiver, QEvent* event);
    // A page asked to close its window.
    void BrowserCloseRequested(TBrowser& browser);

    // The contents of the open book and the models the contents tree, index and resource list show it by.
    const TContentsModel& Contents() const { return FContents; }
    TContentsTreeModel* ContentsTreeModel() const { return FTreeModel; }
    TContentLinesModel* IndexModel() const { return FIndexModel; }
    TContentLinesModel* ResourceModel() const { return FResourceModel; }
    TSearchResultsModel* SearchModel() const { return FSearchModel; }
    TLineListModel<TBookmarkLine>* BookmarkModel() const { return FBookmarkModel; }

    // --- components (object names as in the layout) ---
    QWidget* tlb1; // the row that holds the menu bar
    QMenuBar* mm1;
    QToolBar* tlb2;
    QWidget* pnl_addr;
    QLabel* lbl1;
    QComboBox* cbb_url;
    QPushButton* btn4;
    QComboBox* cbb_Key;
    QToolBar* tlb3;
    QToolButton* btn_PageSearch;
    QWidget* pan_Adsender;
    QLabel* img2;
    QWidget* pnl_ad;
    TWebBrowser* wb_AdSense;
    TPageControl* pgc_navTree;
    QWidget* tbs_Books;
    QWidget* tbs_EbookNav;
    TPageControl* pgc_Nave;
    QWidget* tbs_WdxDir;
    QTreeView* tv_dirlist;
    QWidget* TabSheet5;
    QLineEdit* lbledt_IndexKey;
    QPushButton* btn_SearchIndexKey;
    QListView* lst_Indexs;
    QWidget* ts_FullSearch;
    QPushButton* btn_SearchAll;
    QLineEdit* lbledt_FullSearchKey;
    QComboBox* cbb_SearchScope; // "当前文档" (the open book) or "全部书籍" (every book of the library)
    QCheckBox* chk_ExactScript; // "区分繁简": the full-text search compares the scripts exactly
    QComboBox* cbb_SearchOrder; // "书中顺序" or "相关度"
    QListView* lst_search;
    QPushButton* Button1;
    QWidget* TabSheet7;
    QLabel* lbl2;
    QPushButton* btn5;
    QListView* lst_BookIndex;
    QPushButton* btn2;
    QLineEdit* lbledt_bookmark;
    QPushButton* btn3;
    QTreeWidget* tv_Ebooks;
    QSplitter* spl_main;
    TPageControl* pgc_Main;
    TFindBar* pnl_Find; // finding text in the page in front
    QWidget* tbs_htmlHome;
    TWebBrowser* wb_home;
    QStatusBar* stat1;
    QLabel* stat1Panel0;
    QListView* lst_ResList;
    QWidget* pnl_Close;
    QLabel* img_IE;
    QLabel* img1;
    QPushButton* btn_Test;

    // --- actions ---
    QAction *act_exit, *act_openfile, *act_NavTree, *act_TvExpand, *act_TvCollapsed, *act_FullScreen;
    QAction *act_GoHome, *act_Refresh, *act_Stop, *act_GoTo, *act_GoBack, *act_print, *act_saveas;
    QAction *act_Favorite, *act_CloseWeb, *act_browseMode, *act_NotImageMode, *act_Help, *atc_about;
    QAction *act_Update, *act1;
    QAction *act_WDXAttr, *act_WDXCopy, *act_WDXSelectAll, *act_WDXSearch, *act_WDXAddComent,
        *act_WDXModified;
    QAction *act_WDXNavHome, *act_WDXNavPrev, *act_WDXNavNext, *act_WDXViewSource, *act_WDXComment;
    QAction *act_WDXShared, *act_ref;
    QAction *act_Library, *act_RememberPosition; // the library window; the reading positions' setting
    QAction* act_NewTab;                         // a new tab with the home page
    QAction* act_UndoBookmark = nullptr;         // brings back the bookmark deleted last
    QToolButton* btn_UndoBookmark = nullptr;     // the same, in the status bar while there is one
    std::vector<QAction*> actlst_Main, actlst_webWdx;

    // --- menus and menu items of their own ---
    QMenu *mm1File, *mm1Edit, *mm1View, *mm1Tools, *mm1Help;
    QMenu *pm_pgcNave, *pm_search, *pm_Main, *pm_Webwdx, *pm_pgc_navTree;
    QMenu *Nweb_Scle, *mniColorScheme, *mniBrowseMode;
    QAction *mniN_NavForm, *N_WebZoomNormal, *N_WebZoomMax, *N_WebZoomMin, *mniGoToView, *N_NoScript;
    QAction *mniN_ColorDefault, *mniN_ColorBlue, *mniN_ColorGreen, *mniN_ColorPink, *mniN_customcolor;
    QAction* mniTreeAttr;
    std::vector<QAction*> pm_searchItems;

    // "导航条": the book's home, previous and next page at the right end of the tab row, where it covers
    // nothing of the page.
    QToolBar* tlb_Nav = nullptr;
    Tfm_Library* fm_Library = nullptr; // the library "书架", made hidden at the start

    // Where the address box's icons come from.
    int WebIconIndex = 0;
    QString SearchKeyFile;

signals:
    // The window colour changed (colour-scheme menu); the advertising strip follows it.
    void ColorSchemeChanged(int colour);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The bookmark fields show the page of the tab in front.
    void ShowBookmarkFields(TBrowser& browser, const std::string& address);
    // One new line of the address box, with the icon of its kind.
    void AppendAddressItem(const std::string& address);
    // The session reads and makes tabs as the window's own code does.
    friend class TSession;
    void BuildLayout();
    void SetUpKeyboardAccess();
    // The strip's browser, with a profile and settings of its own.
    static TWebBrowser* CreateAdSenseBrowser(QWidget* parent);
    void ConnectOnlineEvents();
    void StartOnlineWorker();
    void StopOnlineWorker();
    // The library's reading, the news and the open book's index, once the first page is shown (or a while
    // after start-up when none comes): at start-up they would take a core from the engine's processes.
    void StartBackgroundWork();
    // The content server's calls back into the window, and its comment host.
    void SetUpContentServer();
    void tv_EbooksClick();
    TBrowser* wb_AdSenseNewWindow2(TBrowser& sender);
    void img2Click();
    void act_refExecute();
    void CreateActions();
    void CreateMenus();
    void ConnectEvents();
    void FormDestroy();
    void ApplyColorScheme(int colour);

    // action handlers
    void act_openfileExecute(QAction* action);
    void act_GoHomeExecute(QAction* action);
    void act_WDXNavHomeExecute(QAction* action);
    void act_HelpExecute(QAction* action);
    void act_CloseWebExecute();
    void act_WDXAttrExecute();
    void mniN_NavFormClick();
    void btn_TestClick();
    void ConnectProtection();
    void InstallMessageFilter();
    void ConnectViewModes();
    void act_printExecute();
    void act_saveasExecute();
    void act_WDXCopyExecute(QAction* action);
    void act_WDXViewSourceExecute();
    void ApplyContentGuards();

    // browser events shared by every tab
    void WireBrowser(TWebBrowser* browser);
    void wb_homeBeforeNavigate2(TBrowser& sender, const std::string& address, bool& cancel);
    TBrowser* wb_homeNewWindow2(TBrowser& sender);
    void wb_homeDocumentComplete(TBrowser& sender, const std::string& address);
    void wb_homeTitleChange(TBrowser& sender, const std::string& title);
    void wb_homeStatusTextChange(TBrowser& sender, const std::string& text);

    void pgc_MainChange();
    void pgc_MainDrawTab(QPainter& painter, int index, const QRect& rect, bool active);
    QSize MainTabSize(int index) const;
    void act_NewTabExecute();
    // The contents tree, the index and the resource list (ContentsView.cpp).
    void SetUpContentsViews();
    bool ContentsViewKey(QObject* watched, QEvent* event);
    void ShowContents(bool show);
    void tv_dirlistClick();
    void ShowIndexLine();
    void lbledt_IndexKeyKeyUp();
    void WritePage(const std::string& html);
    // Searches (Search.cpp).
    void SetUpSearch();
    bool SearchViewKey(QObject* watched, QEvent* event);
    void btn_PageSearchClick();
    void mniBaidu1Click(QAction* item);
    void btn_SearchAllClick();
    void lbledt_FullSearchKeyChange();
    void ShowSearchResult();
    void PostSearchReports(); // any thread
    void TakeSearchReports();
    void SearchScopeChanged();
    void SearchLibrary();
    void IndexLibraryLater();
    void ShowLibraryResult();
    // Bookmarks (Bookmarks.cpp).
    void SetUpBookmarks();
    bool BookmarksViewKey(QObject* watched, QEvent* event);
    void btn3Click();
    void btn2Click();
    void lst_BookIndexDblClick();
    struct TDeletedBookmark {
        int Row = 0;
        TBookmarkItem Item;
    };
    void SetBookmarkUndo(std::optional<TDeletedBookmark> deleted);
    void UndoBookmarkDeletion();
    // Scrolls `browser` to the place once `address` has loaded in it.
    void ScrollToBookmark(TWebBrowser* browser, const std::string& address, int x, int y);
    // Navigates to "about:blank" and processes events until the browser is idle (bounded).
    void NavigateBlankAndWait(TBrowser& browser);
    QWidget* TabOf(const TBrowser& browser) const;
    TWebBrowser* BrowserOfPage(QWidget* page) const;

    QStringList FArguments;
    std::unique_ptr<Tdm_wdxServer> dm_wdxServer;
    TBrowser* FActiveBrowser = nullptr;
    std::vector<std::unique_ptr<TWBContainer>> FContainers;
    std::unordered_map<const TBrowser*, TWBContainer*> FContainerOf;
    TContentsModel FContents;
    TContentsTreeModel* FTreeModel = nullptr;
    TContentLinesModel* FIndexModel = nullptr;
    TContentLinesModel* FResourceModel = nullptr;
    TSearchResultsModel* FSearchModel = nullptr;
    TLineListModel<TBookmarkLine>* FBookmarkModel = nullptr;
    // The full-text search of the open book, made at its first search; it reads the book and its items on
    // threads of its own, so it goes before either (EndFullSearch; declared after the server, it is also
    // destroyed first). Its reports reach the window through the feed, which outlives it.
    TSearchFeed FSearchFeed{[this] { PostSearchReports(); }};
    // The open book's index, found or built in the background; the search takes candidates from it, so it
    // goes after the search (declared before it).
    std::unique_ptr<TOpenBookIndex> FBookIndex;
    std::unique_ptr<TFullTextSearch> FFullSearch;
    // The search of every book of the library, on a thread of its own (LibrarySearch.h).
    TLibrarySearch* FLibrarySearch = nullptr;
    // Counts the books whose contents were loaded: a served page of an earlier book reports an item
    // that is gone.
    uint64_t FContentsGeneration = 0;
    bool FOpening = false;          // inside OpenWdx: another open waits for it (FPendingOpen)
    bool FSearchAfterOpen = false;  // a full-text search was asked for while a book was loading
    bool FAddressActivated = false; // an activation of the address box waits for the event loop
    std::string FPendingOpen;
    QString FMainHint;               // pgc_Main's hint: the title shown in the caption
    bool FStarting = false;          // inside FormCreate
    bool FBackgroundStarted = false; // StartBackgroundWork ran
    int FStartupBlanks = 0; // blank pages the start-up loaded in a tab whose completion is still to come
    TBrowser* FBlankAhead = nullptr;               // a blank page asked for ahead of its NavigateBlankAndWait
    std::vector<TRecommendation> FRecommendations; // the records of tv_Ebooks' nodes, by index
    QPointer<TGetUpdater> FUpdater;
    bool FAdvertisementShown = false;
    QObject* aplctnvnts1 = nullptr;       // the application-events component: the message filter
    QPoint FWebwdxPoint;                  // where pm_Webwdx last popped up
    std::vector<const TBrowser*> FHooked; // browsers whose document commands pass BrowserWndProc
    QAction* FCheckedColor = nullptr;     // the colour item checked now
    QAction* FPreviousColor = nullptr;    // the one checked before the last change of the check
    // The bookmark deleted last, while it can be brought back.
    std::optional<TDeletedBookmark> FDeletedBookmark;
    // Where each book was left (ReadingPosition.cpp).
    TReadingPosition* FReadingPosition = nullptr;
    TNotes* FNotes = nullptr;
    // The page themes and text settings of every tab (PageLook.cpp).
    TPageLookControl* FPageLook = nullptr;
    // The tabs kept for the next start (Session.cpp).
    TSession* FSession = nullptr;
    // The open book's seal and the book it was made for (BookSeal.cpp).
    std::shared_ptr<TPageSeal> FBookSeal;
    std::string FSealedBook;
    // Tabs a page opened since the user's last press of a key or button (TabLimits.cpp).
    uint64_t FUserInputs = 0;
    uint64_t FTabsInputs = 0;
    int FTabsThisInput = 0;
};

} // namespace wdx
