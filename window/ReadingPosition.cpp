#include "window/ReadingPosition.h"

#include "common/AnsiCodec.h"
#include "common/DebugLog.h"
#include "common/PageControl.h"
#include "common/TextUtils.h"
#include "library/PageSeal.h"
#include "webview/WebBrowser.h"
#include "window/WDXReader3.h"

#include <QAction>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QVariantList>
#include <QWebEnginePage>

#include <memory>
#include <utility>

namespace wdx {

namespace {

// How long leaving a book waits for the page to tell its scroll position; a page that does not answer
// keeps the position recorded last.
constexpr int kLeaveWaitMs = 1000;
// A recorded position reaches the disk at most this long after it was taken.
constexpr int kSaveDelayMs = 1000;

const char* const kScrollScript = "[Math.round(window.scrollX), Math.round(window.scrollY)]";

bool IsBookAddress(const std::string& address) {
    return address.rfind(Tdm_wdxServer::kBaseURL, 0) == 0;
}

std::string PageOf(const std::string& address) {
    return address.substr(std::string_view(Tdm_wdxServer::kBaseURL).size());
}

int Coordinate(const QVariant& value) {
    bool ok = false;
    const int n = value.toInt(&ok);
    return ok && n > 0 ? n : 0;
}

} // namespace

TReadingPosition::TReadingPosition(Tfm_WDXReader3& window, QString file)
    : QObject(&window), FWindow(window), FFile(QFile::encodeName(file).toStdString()) {
    if (!FPositions.Load(FFile)) DebugLog("TReadingPosition", "cannot read " + FFile);
    FSaveTimer.setSingleShot(true);
    connect(&FSaveTimer, &QTimer::timeout, this, [this] { Save(); });
    QAction* item = FWindow.act_RememberPosition;
    item->setChecked(FWindow.ReadSettingInteger(kSettingName, 1) != 0);
    connect(item, &QAction::toggled, this, [this](bool on) {
        FWindow.WriteSettingInteger(kSettingName, on ? 1 : 0);
        if (on) Capture();
    });
    // Every tab's browser is followed from the moment it comes to the front; the first one is there now.
    connect(FWindow.pgc_Main, &QTabWidget::currentChanged, this, [this] {
        if (!FWindow.UpdateActiveBrowser()) return;
        if (auto* browser = dynamic_cast<TWebBrowser*>(FWindow.ActiveBrowser())) Watch(browser);
        Capture();
    });
    Watch(FWindow.wb_home);
}

TReadingPosition::~TReadingPosition() {
    if (FDirty) Save();
}

bool TReadingPosition::Enabled() const {
    return FWindow.act_RememberPosition->isChecked();
}

void TReadingPosition::Watch(TWebBrowser* browser) {
    if (browser->property("wdxPositionWatched").toBool()) return;
    browser->setProperty("wdxPositionWatched", true);
    QWebEnginePage* page = browser->page();
    QPointer<TWebBrowser> alive(browser);
    connect(page, &QWebEnginePage::loadFinished, this, [this, alive](bool ok) {
        if (alive) PageLoaded(alive, ok);
    });
    // Scrolling asks the page where it is; while an answer is awaited, one more question is kept for after.
    connect(page, &QWebEnginePage::scrollPositionChanged, this, [this, alive] {
        if (!alive || alive != ActiveBookBrowser()) return;
        if (FAsking) {
            FCaptureAgain = true;
        } else {
            Capture();
        }
    });
}

TWebBrowser* TReadingPosition::ActiveBookBrowser() const {
    if (!FWindow.UpdateActiveBrowser()) return nullptr;
    auto* browser = dynamic_cast<TWebBrowser*>(FWindow.ActiveBrowser());
    return browser && IsBookAddress(browser->LocationURL()) ? browser : nullptr;
}

TContentItem* TReadingPosition::ItemOf(const std::string& address) const {
    // The lookup the content server makes for the address ("?key=" and the like included).
    const std::string page = IsBookAddress(address) ? PageOf(address) : address;
    return FWindow.Server().FindItem(AnsiLowerCase(UrlDecode(page)));
}

void TReadingPosition::Capture(std::function<void()> then) {
    TWebBrowser* browser = FBook.empty() || !Enabled() ? nullptr : ActiveBookBrowser();
    if (!browser) {
        if (then) then();
        return;
    }
    FAsking = browser;
    QPointer<TReadingPosition> self(this);
    browser->RunJavaScript(kScrollScript, [this, self, generation = FGeneration,
                                           address = browser->LocationURL(), then = std::move(then),
                                           alive = QPointer<TWebBrowser>(browser)](const QVariant& answer) {
        if (!self) return;
        FAsking = nullptr;
        // The page must still be the one asked about, in the book asked about.
        const QVariantList xy = answer.toList();
        if (generation == FGeneration && alive && alive->LocationURL() == address && xy.size() == 2)
            Record(address, Coordinate(xy[0]), Coordinate(xy[1]));
        if (then) then();
        if (std::exchange(FCaptureAgain, false)) Capture();
    });
}

void TReadingPosition::PageLoaded(TWebBrowser* browser, bool ok) {
    if (!ok || FBook.empty() || browser != ActiveBookBrowser()) return;
    if (FPendingItem && ItemOf(browser->LocationURL()) == FPendingItem) {
        FPendingItem = nullptr;
        browser->RunJavaScript(QString("window.scrollTo(%1, %2);").arg(FPendingX).arg(FPendingY),
                               [this, self = QPointer<TReadingPosition>(this)](const QVariant&) {
                                   if (self) Capture();
                               });
        return;
    }
    Capture();
}

void TReadingPosition::Record(const std::string& address, int x, int y) {
    TBookPosition position;
    position.Book = FBook;
    position.Stamp = FStamp;
    position.Checksum = FChecksum;
    position.Page = PageOf(address);
    if (FSeal) {
        position.Page = FSeal->Seal(position.Page);
        if (position.Page.empty()) return; // no key: nothing is kept rather than the page in the clear
    }
    position.ScrollX = x;
    position.ScrollY = y;
    FPositions.Remember(std::move(position));
    FDirty = true;
    if (!FSaveTimer.isActive()) FSaveTimer.start(kSaveDelayMs);
}

void TReadingPosition::Save() {
    FSaveTimer.stop();
    FDirty = false;
    if (!FPositions.Save(FFile)) DebugLog("TReadingPosition", "cannot write " + FFile);
}

void TReadingPosition::Leave() {
    if (!FBook.empty()) {
        // The answer may come after the wait gave up: it then finds no loop to end.
        QEventLoop loop;
        auto waiting = std::make_shared<QEventLoop*>(&loop);
        auto answered = std::make_shared<bool>(false);
        Capture([waiting, answered] {
            *answered = true;
            if (*waiting) (*waiting)->quit();
        });
        if (!*answered) {
            QTimer::singleShot(kLeaveWaitMs, &loop, &QEventLoop::quit);
            loop.exec();
        }
        *waiting = nullptr;
    }
    FBook.clear();
    ++FGeneration;
    FPendingItem = nullptr;
    if (FDirty) Save();
    FSeal.reset();
}

bool TReadingPosition::Restore() {
    TWDXManage* book = FWindow.Server().Book();
    FBook.clear();
    ++FGeneration;
    FPendingItem = nullptr;
    if (!book) return false;
    FBook = QFileInfo(QString::fromStdString(book->FileName())).absoluteFilePath().toStdString();
    FStamp = StampOf(FBook);
    FChecksum = book->Header.Checksum;
    FSeal = FWindow.BookSeal();
    const TBookPosition* position = FPositions.Find(FBook);
    if (FSeal && position && !TPageSeal::IsSealed(position->Page)) {
        // Kept in the clear before this book's positions were sealed: sealed now, whatever happens next.
        TBookPosition sealed = *position;
        sealed.Page = FSeal->Seal(sealed.Page);
        if (sealed.Page.empty()) {
            FPositions.Forget(FBook);
        } else {
            FPositions.Remember(std::move(sealed));
        }
        Save();
        position = FPositions.Find(FBook);
    }
    if (!Enabled() || !position) return false;
    if (!position->SameFile(FStamp, FChecksum)) {
        // The book was rewritten: its old place may mean nothing now.
        FPositions.Forget(FBook);
        Save();
        return false;
    }
    // A sealed page opens only with the book's password.
    std::string page = position->Page;
    if (TPageSeal::IsSealed(page)) {
        std::optional<std::string> opened = FSeal ? FSeal->Open(page) : std::nullopt;
        if (!opened) return false;
        page = std::move(*opened);
    }
    TContentItem* item = ItemOf(page);
    if (!item || item->RecordNo == -1) return false;
    FPendingItem = item;
    FPendingX = position->ScrollX;
    FPendingY = position->ScrollY;
    // The contents come to the front as they do for the first page, the remembered entry selected.
    FWindow.pgc_navTree->setCurrentWidget(FWindow.tbs_Books);
    FWindow.pgc_Nave->setCurrentWidget(FWindow.tbs_WdxDir);
    FWindow.SelectContentsNode(item);
    if (!FWindow.ShowEntry(item, "")) {
        // The tab shows that page already: only the scroll position is to be restored.
        if (TWebBrowser* browser = ActiveBookBrowser()) PageLoaded(browser, true);
    }
    return true;
}

} // namespace wdx
