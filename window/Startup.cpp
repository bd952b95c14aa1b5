// Start-up, shut-down and the helpers every other part of the window uses.
#include "window/WDXReader3.h"
#include "window/WindowPlacement.h"

#include "book/PathHelpers.h"
#include "common/DebugLog.h"
#include "common/FileTypeRegistration.h"
#include "common/PageControl.h"
#include "common/Registry.h"
#include "common/SystemIcons.h"
#include "library/IndexCache.h"
#include "library/OpenBookIndex.h"
#include "webview/BrowserHost.h"
#include "webview/GbkText.h"
#include "webview/WebBrowser.h"
#include "window/LibrarySearch.h"
#include "window/LibraryWindow.h"
#include "window/Notes.h"
#include "window/PageLook.h"
#include "window/ReadingPosition.h"
#include "window/RecentFiles.h"
#include "window/Session.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <utility>

namespace wdx {

namespace {

constexpr const char* kIndexCacheSetting = "IndexCacheMB";

// At the latest this long after start-up the background work starts even without a page shown.
constexpr int kBackgroundWorkLatestMs = 3000;

// One step of the start-up: whatever it raises is logged, and the start-up goes on with the next step.
template <class Step> void StartupStep(std::string_view name, Step&& step) {
    try {
        step();
    } catch (const std::exception& e) {
        DebugLog("Tfm_WDXReader3.FormCreate", std::string(name) + ": " + e.what());
    }
}

} // namespace

std::function<QString()>& OpenDialogHook() {
    static std::function<QString()> hook;
    return hook;
}

std::function<QString(const QString&)>& SaveDialogHook() {
    static std::function<QString(const QString&)> hook;
    return hook;
}

Tfm_WDXReader3::Tfm_WDXReader3(QStringList arguments, QWidget* parent)
    : Tfm_BaseForm(parent), FArguments(std::move(arguments)) {
    CreateActions();
    CreateMenus();
    BuildLayout();
    // The look is on the home tab before its first page is asked for: nothing is painted in another look.
    SetProgramSettingsKey("Software\\WDXReader3");
    FPageLook = new TPageLookControl(*this, *mm1View);
    FPageLook->Attach(wb_home);
    // Without a book named, the home tab's blank page, which the home page is written into, is asked for at
    // once: the engine starts the page's process while the window is still being made (NavigateBlankAndWait
    // waits for it). A named book's first page is the tab's first page (FormCreate).
    if (!NamesBook(FArguments)) {
        FBlankAhead = wb_home;
        ++FStartupBlanks;
        wb_home->Navigate("about:blank");
    }
    SetUpKeyboardAccess();
    ConnectEvents();
    InstallMessageFilter();
    FormCreate();
}

Tfm_WDXReader3::~Tfm_WDXReader3() {
    // The filter calls into this window: no event may reach it once the window is being taken apart.
    if (aplctnvnts1) qApp->removeEventFilter(aplctnvnts1);
    FormDestroy();
}

void Tfm_WDXReader3::FormCreate() {
    Tfm_BaseForm::FormCreate();
    FStarting = true;
    // The objects the rest of the window counts on are made first, outside any step that reads the user's
    // files: a step that fails is logged and skipped, and what comes after it finds every object there.
    SetProgramSettingsKey("Software\\WDXReader3");
    StartupStep("window placement", [this] { RestoreWindowPlacement(*this); });
    dm_wdxServer = std::make_unique<Tdm_wdxServer>();
    FReadingPosition = new TReadingPosition(*this, AppDir() + TReadingPosition::kFileName);
    FNotes = new TNotes(*this, AppDir() + TNoteStore::kFileName);
    FSession = new TSession(*this, AppDir() + TSession::kFileName);
    fm_Library = new Tfm_Library(AppDir() + Tfm_Library::kFileName, this);
    SearchKeyFile = AppDir() + "SearchKey.dat";
    connect(fm_Library, &Tfm_Library::OpenBook, this, [this](const QString& path) {
        OpenWdx(ToGbk(path));
        activateWindow();
        raise();
    });
    // Asked for before the first page is there, the library starts at once.
    connect(act_Library, &QAction::triggered, this, [this] {
        StartBackgroundWork();
        fm_Library->ShowLibrary();
    });
    connect(fm_Library, &Tfm_Library::ListChanged, this, [this] { IndexLibraryLater(); });
    pgc_Main->setOwnerDraw(true);
    pgc_Main->setDrawTab([this](QPainter& p, int index, const QRect& r, bool active) {
        pgc_MainDrawTab(p, index, r, active);
    });
    pgc_Main->setTabSize([this](int index, const QSize&) { return MainTabSize(index); });
    StartupStep("contents server", [this] { SetUpContentServer(); });
    // Without the right to register the file type the reader still works; only the desktop association
    // is missing.
    StartupStep("RegisterFileType", [] {
        RegisterFileType(kBookExtension, kBookClassName, kBookTypeDescription, true, 0,
                         QApplication::applicationFilePath());
    });
    StartupStep("colours", [this] {
        mniN_ColorDefault->setProperty("Tag", clBtnFace);
        act_NavTree->trigger();
        ApplyColorScheme(ReadSettingInteger("FackColor-WDXReader3", Color()));
    });
    StartupStep("window", [this] {
        setAcceptDrops(true);
        FContainers.clear();
        setWindowTitle("WDXReader3");
        QApplication::setApplicationDisplayName(QString());
        QApplication::setApplicationName("WDXReader3");
        AttachSystemImageList(cbb_url, kIconSizeSmall);
        WebIconIndex = GetFileIconIndex(kIconKindFile, "test.htm");
    });
    StartupStep("search keys", [this] {
        cbb_Key->clear();
        std::vector<std::string> keys;
        LoadSearchKeys(SearchKeyFile, keys);
        for (const std::string& key : keys)
            cbb_Key->addItem(FromGbk(key));
        // The history fills the list only: the box starts empty.
        cbb_Key->setCurrentIndex(-1);
        cbb_Key->setEditText(QString());
    });
    StartupStep("address history", [this] { LoadRecentURLs(); });
    FActiveBrowser = wb_home;
    StartupStep("first page", [this] {
        // The home page below loads the blank page it is written into and waits for it: a blank page loaded
        // here as well would only be loaded twice on the way to the first page.
        AttachBrowserContainer(wb_home, false);
        // The strip's blank page loads when a news answer first fills it (ShowAdvertisement): started here,
        // the engine process of its own profile would only slow the way to the first page and take memory.
        TWBContainer* ad = AttachBrowserContainer(wb_AdSense, false);
        ad->SetScrollBars(false);
        ad->OwnPopupMenu = true;
        const bool bookNamed = NamesBook(FArguments);
        pgc_navTree->setCurrentWidget(bookNamed ? tbs_Books : tbs_EbookNav);
        // A named book's first page goes straight into the home tab: a home page written first would be
        // replaced at once, after a blank page of its own on the way to the book. The home page is written
        // when the tab is left without a page (the book did not open, or has no page to show) and whenever
        // the user asks for it.
        if (!bookNamed) ShowHomePage();
        FillRecommendations(nullptr);
        OpenCommandLineFile();
        if (FSession) FSession->Restore(!bookNamed);
        if (!wb_home->Busy() && !wb_home->HasDocument()) ShowHomePage();
    });
    // The first page's completion starts the background work; this is for a page that never completes.
    QTimer::singleShot(kBackgroundWorkLatestMs, this, [this] { StartBackgroundWork(); });
    FStarting = false;
}

void Tfm_WDXReader3::SetUpContentServer() {
    // Served items reach the tree through the event loop: the server may be serving inside a browser call
    // that must not see the tree change under it. A page of a book that has been replaced meanwhile reports
    // an item that is gone: the call carries the book it came from.
    dm_wdxServer->OnNodeServed = [this](TContentItem* item) {
        QMetaObject::invokeMethod(
            this,
            [this, item, generation = FContentsGeneration] {
                if (generation == FContentsGeneration) SelectContentsNode(item);
            },
            Qt::QueuedConnection);
    };
    // The server asks every 10th contents line; the window answers at most every 50 ms, so a large book does
    // not pay for the event loop line by line.
    dm_wdxServer->OnProcessMessages = [clock = QElapsedTimer()]() mutable {
        if (clock.isValid() && clock.elapsed() < 50) return;
        QCoreApplication::processEvents();
        clock.start();
    };
    // The comment server: a setting, else the environment, else the server's placeholder.
    const QString commentHost =
        ReadSettingString("CommentHost", QString::fromLocal8Bit(qgetenv("WDXREADER3_COMMENT_HOST")));
    dm_wdxServer->CommentHost = commentHost.toStdString();
}

void Tfm_WDXReader3::StartBackgroundWork() {
    if (std::exchange(FBackgroundStarted, true)) return;
    // The library reads its list and looks through its files in the background, the history's books too.
    if (fm_Library) {
        QStringList history;
        for (const std::string& item : AddressItems())
            if (IsLocalPath(item)) history.push_back(FromGbk(item));
        fm_Library->Start(history);
    }
    StartOnlineWorker();
    // The size the index folder keeps to: written with its default when missing, so that the user finds it
    // in the settings file.
    int cacheMB = ReadSettingInteger(kIndexCacheSetting, -1);
    if (cacheMB < 0) {
        cacheMB = static_cast<int>(kDefaultIndexCacheMB);
        if (!RegValueNames(ProgramSettingsKey()).contains(kIndexCacheSetting))
            WriteRegInteger(ProgramSettingsKey(), kIndexCacheSetting, cacheMB);
    }
    FBookIndex->SetCacheLimit(int64_t{cacheMB} << 20);
    // A book opened before now was not followed yet (OpenWdx follows once this has run).
    if (dm_wdxServer && dm_wdxServer->Book()) FBookIndex->Follow(*dm_wdxServer->Book());
}

void Tfm_WDXReader3::FormShow() {
    // A book named on the command line is open already: its page keeps the focus it was given.
    if (dm_wdxServer && dm_wdxServer->Book())
        FocusPage();
    else
        cbb_url->setFocus();
}

void Tfm_WDXReader3::ApplyColorScheme(int colour) {
    SetColor(colour);
    QAction* match = nullptr;
    for (QAction* a : {mniN_ColorDefault, mniN_ColorBlue, mniN_ColorGreen, mniN_ColorPink}) {
        if (a->property("Tag").toInt() == colour) {
            match = a;
            break;
        }
    }
    if (!match) {
        match = mniN_customcolor;
        mniN_customcolor->setProperty("Tag", colour);
    }
    match->setChecked(true);
    RestyleAdvertisement();
}

void Tfm_WDXReader3::closeEvent(QCloseEvent* event) {
    if (!ConfirmBox(QString("确定要退出 %1？").arg("WDXReader3"), MB_OKCANCEL | MB_ICONQUESTION)) {
        event->ignore();
        return;
    }
    // The search reads the book on threads of its own: it ends before the window and the book do; so does
    // the making of its index.
    EndFullSearch();
    FLibrarySearch->Stop();
    if (FBookIndex) FBookIndex->Forget();
    FReadingPosition->Leave();
    SaveRecentURLs();
    if (!SaveWindowPlacement(*this)) DebugLog("Tfm_WDXReader3.closeEvent", "cannot save the window's place");
    Tfm_BaseForm::closeEvent(event);
}

void Tfm_WDXReader3::FormDestroy() {
    EndFullSearch();
    FBookIndex.reset(); // stops its thread and waits for it
    StopOnlineWorker();
    try {
        // Containers go before their browsers, last first.
        while (!FContainers.empty())
            FreeBrowserContainer(FContainers.back().get());
        std::vector<std::string> keys;
        for (int i = 0; i < cbb_Key->count(); ++i)
            if (!cbb_Key->itemData(i, kRunOnlyKeyRole).toBool()) keys.push_back(ToGbk(cbb_Key->itemText(i)));
        if (!SearchKeyFile.isEmpty() && !SaveSearchKeys(SearchKeyFile, keys))
            DebugLog("Tfm_WDXReader3.FormDestroy", "cannot save " + ToGbk(SearchKeyFile));
    } catch (const std::exception& e) {
        DebugLog("Tfm_WDXReader3.FormDestroy", e.what());
    }
    // Page requests must not reach a server that is going away.
    for (TWebBrowser* b : findChildren<TWebBrowser*>())
        b->Stop();
}

bool Tfm_WDXReader3::UpdateActiveBrowser() {
    FActiveBrowser = nullptr;
    QWidget* page = pgc_Main->currentWidget();
    if (page) FActiveBrowser = BrowserOfPage(page);
    return FActiveBrowser != nullptr;
}

TWebBrowser* Tfm_WDXReader3::BrowserOfPage(QWidget* page) const {
    if (!page) return nullptr;
    return page->findChild<TWebBrowser*>(QString(), Qt::FindDirectChildrenOnly);
}

QWidget* Tfm_WDXReader3::TabOf(const TBrowser& browser) const {
    QWidget* parent = const_cast<TBrowser&>(browser).Widget()->parentWidget();
    return parent && pgc_Main->indexOf(parent) >= 0 ? parent : nullptr;
}

bool Tfm_WDXReader3::IsBookPage() {
    if (!UpdateActiveBrowser()) return false;
    return FActiveBrowser->LocationURL().rfind(Tdm_wdxServer::kBaseURL, 0) == 0;
}

TWBContainer* Tfm_WDXReader3::AttachBrowserContainer(TWebBrowser* browser, bool blank) {
    auto container = std::make_unique<TWBContainer>(browser);
    TWBContainer* raw = container.get();
    FContainers.push_back(std::move(container));
    FContainerOf[browser] = raw;
    raw->OnContextMenu = [this](TBrowser& b, int kind, int& result, const QPoint& pos) {
        BrowserContextMenu(b, kind, result, pos);
    };
    // Whatever first shows a book page in this browser (a bookmark, the address box, a link), its
    // document commands pass the protection filter and its copies the guard.
    HookBrowserWindow(browser);
    if (blank) NavigateBlankAndWait(*browser);
    return raw;
}

void Tfm_WDXReader3::NavigateBlankAndWait(TBrowser& browser) {
    if (FBlankAhead == &browser) {
        FBlankAhead = nullptr; // asked for already
    } else {
        if (FStarting && TabOf(browser)) ++FStartupBlanks;
        browser.Navigate("about:blank");
    }
    // The engine loads asynchronously; the wait is bounded so that a stuck engine cannot hang the window.
    // The window's events go on meanwhile, but the wait sleeps until one comes: spinning processEvents()
    // would take a core from the engine's processes while they start. (Not a QEventLoop: once the application
    // was told to quit, its exec() returns at once.)
    QElapsedTimer timer;
    timer.start();
    QCoreApplication::processEvents();
    QTimer wake; // bounds each sleep, so that the time limit is seen
    wake.start(5);
    while (browser.Busy() && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void Tfm_WDXReader3::FreeBrowserContainer(TWBContainer* container) {
    for (auto it = FContainerOf.begin(); it != FContainerOf.end();) {
        if (it->second == container) std::erase(FHooked, it->first);
        it = it->second == container ? FContainerOf.erase(it) : std::next(it);
    }
    auto it = std::find_if(FContainers.begin(), FContainers.end(),
                           [&](const auto& c) { return c.get() == container; });
    if (it == FContainers.end()) return;
    try {
        FContainers.erase(it);
    } catch (...) {
    }
}

void Tfm_WDXReader3::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void Tfm_WDXReader3::dropEvent(QDropEvent* event) {
    // Only the first dropped file is taken.
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty()) return;
    const QString path = urls.first().toLocalFile();
    event->acceptProposedAction();
    if (!path.isEmpty() && QFileInfo(path).isFile()) OpenWdx(ToGbk(path));
}

void Tfm_WDXReader3::ConnectEvents() {
    connect(act_exit, &QAction::triggered, this, &QWidget::close);
    for (QAction* a : {act_openfile, act_NavTree, act_TvExpand, act_TvCollapsed})
        connect(a, &QAction::triggered, this, [this, a] { act_openfileExecute(a); });
    for (QAction* a : {act_GoHome, act_Refresh, act_Stop, act_GoTo, act_GoBack})
        connect(a, &QAction::triggered, this, [this, a] { act_GoHomeExecute(a); });
    for (QAction* a : {act_WDXNavHome, act_WDXNavPrev, act_WDXNavNext, act_WDXComment, act_WDXShared})
        connect(a, &QAction::triggered, this, [this, a] { act_WDXNavHomeExecute(a); });
    for (QAction* a : {act_Help, atc_about, act_Update})
        connect(a, &QAction::triggered, this, [this, a] { act_HelpExecute(a); });
    connect(act_CloseWeb, &QAction::triggered, this, [this] { act_CloseWebExecute(); });
    connect(act_NewTab, &QAction::triggered, this, [this] { act_NewTabExecute(); });
    connect(act_WDXAttr, &QAction::triggered, this, [this] { act_WDXAttrExecute(); });
    connect(mniTreeAttr, &QAction::triggered, this, [this] { act_WDXAttrExecute(); });
    connect(mniN_NavForm, &QAction::triggered, this, [this] { mniN_NavFormClick(); });
    connect(btn_Test, &QPushButton::clicked, this, [this] { btn_TestClick(); });

    connect(pgc_Main, &QTabWidget::currentChanged, this, [this] { pgc_MainChange(); });
    pgc_Main->TabBar()->installEventFilter(this);
    connect(pgc_Main, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { pm_Main->popup(pgc_Main->mapToGlobal(pos)); });
    connect(pgc_navTree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { pm_pgc_navTree->popup(pgc_navTree->mapToGlobal(pos)); });
    connect(tv_dirlist, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { pm_pgcNave->popup(tv_dirlist->viewport()->mapToGlobal(pos)); });

    cbb_url->installEventFilter(this);
    cbb_url->lineEdit()->installEventFilter(this);
    // One Enter on the completion list activates the box twice: the list's choice, then the key it hands on
    // to the line edit. The activations of one turn of the event loop go to the address once.
    connect(cbb_url, &QComboBox::activated, this, [this] {
        if (std::exchange(FAddressActivated, true)) return;
        QMetaObject::invokeMethod(
            this,
            [this] {
                FAddressActivated = false;
                GoToAddress(ToGbk(cbb_url->currentText()));
            },
            Qt::QueuedConnection);
    });
    connect(btn4, &QPushButton::clicked, this, [this] { GoToAddress(ToGbk(cbb_url->currentText())); });

    SetUpContentsViews();
    SetUpSearch();
    SetUpBookmarks();

    WireBrowser(wb_home);
    // The home tab shows book pages too: it keeps script messages quiet as the menu item says, as new tabs
    // do.
    wb_home->SetSilent(N_NoScript->isChecked());
    ConnectOnlineEvents();
    ConnectProtection();
    ConnectViewModes();
}

bool Tfm_WDXReader3::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pgc_Main->TabBar()) {
        auto* bar = pgc_Main->TabBar();
        if (event->type() == QEvent::MouseMove) {
            const auto* me = static_cast<QMouseEvent*>(event);
            bar->setCursor(CloseButtonHit(me->position().toPoint()) ? Qt::PointingHandCursor
                                                                    : Qt::ArrowCursor);
        } else if (event->type() == QEvent::MouseButtonPress ||
                   event->type() == QEvent::MouseButtonDblClick) {
            const auto* me = static_cast<QMouseEvent*>(event);
            const QPoint pos = me->position().toPoint();
            const int index = bar->tabAt(pos);
            if (index >= 0) pgc_Main->setCurrentIndex(index);
            const bool hand = CloseButtonHit(pos);
            bar->setCursor(hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
            const bool dbl = event->type() == QEvent::MouseButtonDblClick && me->button() == Qt::LeftButton;
            if (pgc_Main->currentWidget() && (hand || dbl)) {
                act_CloseWeb->trigger();
                return true;
            }
            if (me->button() == Qt::RightButton) {
                pm_Main->popup(me->globalPosition().toPoint());
                return true;
            }
            return index >= 0;
        }
    } else if (watched == cbb_url || watched == cbb_url->lineEdit()) {
        if (event->type() == QEvent::KeyPress) {
            const auto* ke = static_cast<QKeyEvent*>(event);
            const Qt::KeyboardModifiers mods = ke->modifiers();
            btn_Test->setVisible((mods & Qt::ControlModifier) && (mods & Qt::AltModifier) &&
                                 ke->key() == Qt::Key_9);
            if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) &&
                !cbb_url->currentText().isEmpty()) {
                QString text = cbb_url->currentText();
                if (mods & Qt::ControlModifier) text = QString("http://www.%1.com").arg(text);
                GoToAddress(ToGbk(text));
                cbb_url->setEditText(text);
                return true;
            }
        }
    } else if (ContentsViewKey(watched, event) || SearchViewKey(watched, event) ||
               BookmarksViewKey(watched, event)) {
        return true;
    }
    return Tfm_BaseForm::eventFilter(watched, event);
}

} // namespace wdx
