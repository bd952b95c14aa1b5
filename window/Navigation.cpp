// Browsing tabs, the shared browser events, the link schemes of the generated pages, the address box,
// browser commands, stepping through the contents, and the help menu.
#include "window/FindBar.h"
#include "window/WDXReader3.h"

#include "book/PathHelpers.h"
#include "common/About.h"
#include "common/AnsiCodec.h"
#include "common/DebugLog.h"
#include "common/PageControl.h"
#include "common/ServerAddress.h"
#include "common/ShownText.h"
#include "common/SystemIcons.h"
#include "common/TextUtils.h"
#include "webview/BrowserHost.h"
#include "webview/GbkText.h"
#include "webview/WebBrowser.h"
#include "webview/WebDocument.h"
#include "window/BookmarkRules.h"
#include "window/Notes.h"
#include "window/PageLook.h"
#include "window/RecentFiles.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <algorithm>

namespace wdx {

namespace {

bool StartsWith(const std::string& s, std::string_view prefix) {
    return s.rfind(prefix, 0) == 0;
}
bool Contains(const std::string& s, std::string_view part) {
    return s.find(part) != std::string::npos;
}

// The target of an "open://|…|" or "commnet://|…|" link: between the first "//|" and the next "|", decoded.
std::string LinkTarget(const std::string& address) {
    return UrlDecode(ExtractBetween(address, "//|", "|"));
}

// What follows the target of an "open://|file|page" link: a page inside the book, kept percent-encoded.
std::string LinkPage(const std::string& address) {
    const size_t start = address.find("//|");
    const size_t end = start == std::string::npos ? start : address.find('|', start + 3);
    return end == std::string::npos ? std::string() : address.substr(end + 1);
}

// True when the link filter would act on the address as one of the reader's own commands.
bool IsReaderCommand(const std::string& address) {
    return Contains(address, "commnet://|") || Contains(address, "open://|") ||
           StartsWith(address, "clear:(") || StartsWith(address, "open:(");
}

// True while the user edits the box's text: a page that finishes loading must not replace it (the two
// would merge).
bool UserTypesInto(const QComboBox* box) {
    const QLineEdit* edit = box->lineEdit();
    return edit && edit->hasFocus() && edit->isModified();
}

} // namespace

void Tfm_WDXReader3::WireBrowser(TWebBrowser* browser) {
    browser->OnBeforeNavigate = [this](TBrowser& b, const std::string& a, bool& c) {
        wb_homeBeforeNavigate2(b, a, c);
    };
    browser->OnNewWindow = [this](TBrowser& b) { return wb_homeNewWindow2(b); };
    browser->OnDocumentComplete = [this](TBrowser& b, const std::string& a) {
        wb_homeDocumentComplete(b, a);
    };
    browser->OnTitleChange = [this](TBrowser& b, const std::string& t) { wb_homeTitleChange(b, t); };
    browser->OnStatusTextChange = [this](TBrowser& b, const std::string& t) {
        wb_homeStatusTextChange(b, t);
    };
    browser->OnWindowCloseRequested = [this](TBrowser& b) { BrowserCloseRequested(b); };
    browser->OnPropertiesRequested = [this](TBrowser& b) {
        ShowMessageBox(QString("地址：%1\n标题：%2").arg(FromGbk(b.LocationURL()), FromGbk(b.Title())),
                       MB_ICONINFORMATION);
    };
    browser->OnFindRequested = [this](TBrowser& b) {
        if (auto* web = dynamic_cast<TWebBrowser*>(&b)) pnl_Find->ShowFor(web->page());
    };
    browser->SetPopupMenu(pm_Webwdx);
    if (FNotes) FNotes->Watch(browser);
    // Every tab's browser passes here: the home tab's, the user's and those a page's script opens.
    if (FPageLook) FPageLook->Attach(browser);
}

void Tfm_WDXReader3::wb_homeBeforeNavigate2(TBrowser& sender, const std::string& address, bool& cancel) {
    // A page's own navigation (a book's script) never runs the reader's commands.
    if (IsReaderCommand(address) && !AllowsReaderCommand(sender.NavigationSource())) {
        DebugLog("Tfm_WDXReader3.wb_homeBeforeNavigate2", "refused: " + address);
        cancel = true;
        return;
    }
    // The reader's own links are cancelled at once and acted on after the engine has its answer: their
    // actions load pages in this very browser (the home page, a book's first page), and the engine begins
    // no load of a page while that page waits for the answer, so a page written meanwhile would be wiped.
    const auto afterwards = [this](std::function<void()> action) {
        QMetaObject::invokeMethod(this, std::move(action), Qt::QueuedConnection);
    };
    if (Contains(address, "commnet://|")) {
        afterwards([this, target = LinkTarget(address)] {
            TWDXManage* book = dm_wdxServer->Book();
            if (!book || QFileInfo(QString::fromStdString(book->FileName())).canonicalFilePath() !=
                             QFileInfo(FromGbk(target)).canonicalFilePath())
                OpenWdx(target);
            ShowCommentPage();
        });
        cancel = true;
        return;
    }
    if (StartsWith(address, Tdm_wdxServer::kBaseURL) &&
        SaveArchiveRecord(address, AllowsUserAction(sender.NavigationSource()))) {
        cancel = true;
        return;
    }
    if (Contains(address, "open://|")) {
        afterwards([this, target = LinkTarget(address), page = LinkPage(address)] {
            // A file, or a book path that is gone (OpenWdx says so), opens as a book; anything else is a web
            // address, with a scheme or as typed ("example.com/news").
            if (!QFileInfo(FromGbk(target)).isFile() && !IsLocalPath(target)) {
                if (UpdateActiveBrowser()) FActiveBrowser->Navigate(target);
                return;
            }
            OpenWdx(target);
            // A closed book's tab asks for its page again: shown once the book is open.
            TWDXManage* book = dm_wdxServer->Book();
            if (!page.empty() && book && book->FileName() == target && UpdateActiveBrowser())
                FActiveBrowser->Navigate(std::string(Tdm_wdxServer::kBaseURL) + page);
        });
        cancel = true;
        return;
    }
    if (StartsWith(address, "clear:(")) {
        afterwards([this, removeRemote = StartsWith(address, "clear:(url)")] {
            ClearAddressList(removeRemote);
            SaveRecentURLs();
            ShowHomePage();
        });
        cancel = true;
        return;
    }
    if (StartsWith(address, "open:(")) {
        if (StartsWith(address, "open:(help)")) {
            afterwards([this] { OpenWdx(HelpBookPath()); });
        } else if (StartsWith(address, "open:(wdx)")) {
            afterwards([this] { act_openfile->trigger(); });
        }
        cancel = true;
    }
}

TBrowser* Tfm_WDXReader3::wb_homeNewWindow2(TBrowser&) {
    if (!TabAllowed()) return nullptr;
    return NewBrowserTab();
}

TWebBrowser* Tfm_WDXReader3::NewBrowserTab() {
    try {
        auto* page = new QWidget(pgc_Main);
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* browser = new TWebBrowser(page);
        layout->addWidget(browser);
        pgc_Main->addTab(page, "正在加载...");
        pgc_Main->setCurrentWidget(page);
        AttachBrowserContainer(browser, false);
        WireBrowser(browser);
        browser->SetSilent(N_NoScript->isChecked());
        browser->SetRegisterAsDropTarget(false);
        return browser;
    } catch (const std::exception& e) {
        DebugLog("Tfm_WDXReader3.NewBrowserTab", e.what());
        return nullptr;
    }
}

void Tfm_WDXReader3::pgc_MainChange() {
    // The find bar worked for the page that was in front.
    if (pnl_Find->isVisible()) pnl_Find->Close();
    if (!UpdateActiveBrowser()) return;
    FActiveBrowser->Widget()->setFocus();
    ShowAddressText(FromGbk(FActiveBrowser->LocationURL()));
    ShowZoom();
    // The tree shows the page of the tab in front, and stepping through the contents starts from it.
    const std::string address = FActiveBrowser->LocationURL();
    const std::string base = Tdm_wdxServer::kBaseURL;
    // The lookup the content server makes for the address ("?key=" and the like included).
    if (StartsWith(address, base) && dm_wdxServer->Book())
        SelectContentsNode(dm_wdxServer->FindItem(AnsiLowerCase(UrlDecode(address.substr(base.size())))));
    const std::string title = FActiveBrowser->HasDocument() ? FActiveBrowser->Title() : std::string();
    FMainHint = title.empty() ? QString("无标题文档") : FromGbk(title);
    UpdateCaption(ToGbk(FMainHint));
    ShowBookmarkFields(*FActiveBrowser, address);
}

void Tfm_WDXReader3::act_CloseWebExecute() {
    if (!UpdateActiveBrowser()) return;
    if (FActiveBrowser == wb_home) {
        ShowHomePage();
        return;
    }
    auto* browser = static_cast<TWebBrowser*>(FActiveBrowser);
    auto it = FContainerOf.find(browser);
    if (it != FContainerOf.end()) FreeBrowserContainer(it->second);
    FActiveBrowser = nullptr;
    QWidget* page = TabOf(*browser);
    // Events of the closing browser must not reach the window any more.
    browser->OnBeforeNavigate = nullptr;
    browser->OnNewWindow = nullptr;
    browser->OnDocumentComplete = nullptr;
    browser->OnTitleChange = nullptr;
    browser->OnStatusTextChange = nullptr;
    browser->OnWindowCloseRequested = nullptr;
    pgc_Main->removeTab(pgc_Main->indexOf(page));
    page->hide();
    page->deleteLater();
    pgc_MainChange();
}

void Tfm_WDXReader3::ShowBookmarkFields(TBrowser& browser, const std::string& address) {
    lbledt_bookmark->setProperty("Hint", FromGbk(BookmarkAnchor(address)));
    if (browser.HasDocument()) lbledt_bookmark->setText(FromGbk(browser.Title()));
}

void Tfm_WDXReader3::wb_homeDocumentComplete(TBrowser& sender, const std::string& address) {
    QWidget* tab = TabOf(sender);
    if (!tab) return;
    // Queued: the page's completion is handled first, the threads start after it.
    if (!FBackgroundStarted)
        QMetaObject::invokeMethod(
            this, [this] { StartBackgroundWork(); }, Qt::QueuedConnection);
    try {
        // The tab's zoom holds for every page it shows.
        if (const int percent = ZoomOf(sender); percent != 100) WebZoom(sender, percent);
        // The caption and the bookmark fields belong to the tab in front: a tab loading behind it changes
        // only its own tab text.
        const bool front = pgc_Main->currentWidget() == tab;
        if (front) ShowAddressText(FromGbk(address));
        if (sender.HasDocument()) {
            const std::string own = sender.Title();
            const std::string title = own.empty() ? UrlLastSegment(address) : own;
            SetTabTitle(pgc_Main->indexOf(tab), FromGbk(title));
            if (front) UpdateCaption(title);
        }
        if (front) ShowBookmarkFields(sender, address);
        // The completion arrives after a script round trip, when the browser may already show the next page
        // (the home page written over the book page), and it may come from a tab in the background: every
        // page is judged by its own completed address, so a book address never reaches the address history.
        if (StartsWith(address, Tdm_wdxServer::kBaseURL)) {
            const size_t keyAt = address.find("?key=");
            const std::string key =
                keyAt == std::string::npos ? std::string() : UrlDecode(address.substr(keyAt + 5));
            if (!FromGbk(key).trimmed().isEmpty()) WebSearchText(sender, key, true);
        } else if (StartsWith(AnsiLowerCase(address), "wdx:")) {
            // A page of a book closed since: not a place of the address history.
        } else if (FStartupBlanks > 0 && AnsiLowerCase(address) == "about:blank") {
            // The blank pages the start-up loads are not the user's history: the first run starts empty.
            // Their completion may come after the start-up is over.
            --FStartupBlanks;
        } else {
            AddAddress(address);
        }
    } catch (const std::exception& e) {
        DebugLog("Tfm_WDXReader3.wb_homeDocumentComplete", e.what());
    }
}

void Tfm_WDXReader3::wb_homeTitleChange(TBrowser& sender, const std::string& title) {
    QWidget* tab = TabOf(sender);
    if (!tab) return;
    const int index = pgc_Main->indexOf(tab);
    const bool active = pgc_Main->currentWidget() == tab;
    const bool bookPage = StartsWith(sender.LocationURL(), Tdm_wdxServer::kBaseURL);
    if (bookPage) {
        TWDXManage* book = dm_wdxServer->Book();
        if (!book) return;
        const QString bookPath = QString::fromStdString(book->FileName());
        tab->setProperty("Hint", bookPath);
        // A page still loading has no title of its own yet: its own comes, or its completion names the
        // tab; the book's name meanwhile would be one more frame of the whole window on the way to the page.
        const bool untitled = Contains(title, Tdm_wdxServer::kBaseURL);
        if (!untitled || !sender.Busy())
            SetTabTitle(index, untitled ? QFileInfo(bookPath).fileName() : FromGbk(title));
        if (active) {
            if (!Contains(title, "http://") && !Contains(title, "https://")) UpdateCaption(title);
            FMainHint = bookPath;
        }
        return;
    }
    SetTabTitle(index, FromGbk(title));
    if (!active) return;
    FMainHint = FromGbk(title);
    if (IsWebAddress(title)) ShowAddressText(FromGbk(title));
    UpdateCaption(title);
}

void Tfm_WDXReader3::wb_homeStatusTextChange(TBrowser&, const std::string& text) {
    SetStatusText(text, 0);
}

void Tfm_WDXReader3::SetStatusText(const std::string& text, int panel) {
    if (panel == 0) stat1Panel0->setText(FromGbk(text));
}

void Tfm_WDXReader3::UpdateCaption(const std::string& text) {
    if (!UpdateActiveBrowser()) return;
    TWDXManage* book = dm_wdxServer->Book();
    if (book && Contains(FActiveBrowser->LocationURL(), Tdm_wdxServer::kBaseURL)) {
        std::string title = ShortStr(book->VersionInfo.Title);
        const QString name =
            title.empty() ? QFileInfo(QString::fromStdString(book->FileName())).fileName() : FromGbk(title);
        setWindowTitle(VisibleBidiControls(QString("%1 - %2 - WDXReader3").arg(FromGbk(text), name)));
    } else {
        setWindowTitle(VisibleBidiControls(QString("%1 - WDXReader3").arg(FromGbk(text))));
    }
}

void Tfm_WDXReader3::ShowAddressText(const QString& text) {
    if (!UserTypesInto(cbb_url)) cbb_url->setEditText(text);
}

std::vector<std::string> Tfm_WDXReader3::AddressItems() const {
    std::vector<std::string> items;
    for (int i = 0; i < cbb_url->count(); ++i)
        items.push_back(ToGbk(cbb_url->itemText(i)));
    return items;
}

void Tfm_WDXReader3::AppendAddressItem(const std::string& address) {
    const QString text = FromGbk(address);
    int icon = WebIconIndex;
    if (icon == 0) icon = GetFileIconIndex(kIconKindFile, "test.lnk");
    if (QFileInfo(text).isFile()) icon = GetFileIconIndex(kIconKindFile, text);
    cbb_url->addItem(SystemIcon(icon), text);
}

void Tfm_WDXReader3::AddAddress(const std::string& address) {
    // A book page's address names a page of whatever book is open: it is no place to go back to later.
    if (StartsWith(AnsiLowerCase(address), Tdm_wdxServer::kBaseURL)) return;
    std::vector<std::string> items = AddressItems();
    const size_t before = items.size();
    const int index = AddAddressItem(items, address);
    if (index < 0) return;
    // Selecting the item (the box selects its first item by itself) would replace what the user is typing.
    const bool typing = UserTypesInto(cbb_url);
    const QString typed = cbb_url->currentText();
    const int cursor = cbb_url->lineEdit() ? cbb_url->lineEdit()->cursorPosition() : 0;
    if (items.size() > before) AppendAddressItem(items.back());
    if (!typing) {
        cbb_url->setCurrentIndex(index);
    } else if (cbb_url->currentText() != typed) {
        cbb_url->setEditText(typed);
        cbb_url->lineEdit()->setCursorPosition(cursor);
        cbb_url->lineEdit()->setModified(true);
    }
}

void Tfm_WDXReader3::GoToAddress(const std::string& address) {
    if (ProtectionRefusesAddress(address)) return;
    if (QFileInfo(FromGbk(address)).isFile()) {
        OpenWdx(address);
        return;
    }
    QWidget* page = pgc_Main->currentWidget();
    TWebBrowser* browser = BrowserOfPage(page);
    if (!browser) return;
    if (AnsiLowerCase(address) != "about:blank") {
        browser->Navigate(address);
        AddAddress(address);
    } else {
        ShowHomePage();
    }
}

void Tfm_WDXReader3::ClearAddressList(bool removeRemote) {
    std::vector<std::string> items = AddressItems();
    // Indexes come last to first, so each removal leaves the ones still to come in place.
    for (int index : ClearAddressItems(items, removeRemote))
        cbb_url->removeItem(index);
}

void Tfm_WDXReader3::act_GoHomeExecute(QAction* action) {
    if (!UpdateActiveBrowser()) return;
    TBrowser* b = FActiveBrowser;
    switch (action->property("Tag").toInt()) {
    case 1:
        if (IsBookPage()) {
            ShowFirstPage();
        } else {
            ShowHomePage(); // the reader's own home page
        }
        break;
    case 2:
        if (!b->HasDocument()) break;
        if (IsBookPage()) {
            b->Navigate(b->LocationURL(), navNoReadFromCache | navNoWriteToCache);
        } else {
            b->Refresh();
        }
        break;
    case 3:
        if (b->HasDocument()) b->Stop();
        break;
    case 4:
        if (b->HasDocument()) b->GoForward();
        break;
    case 5:
        if (b->HasDocument()) b->GoBack();
        break;
    }
}

void Tfm_WDXReader3::act_WDXNavHomeExecute(QAction* action) {
    switch (action->property("Tag").toInt()) {
    case 1:
        if (dm_wdxServer->Book()) {
            ShowFirstPage();
        } else {
            act_GoHome->trigger();
        }
        break;
    case 2:
        StepContents(false);
        break;
    case 3:
        StepContents(true);
        break;
    case 7:
        ShowCommentPage();
        break;
    default:
        break;
    }
}

void Tfm_WDXReader3::ShowCommentPage() {
    const std::string url = dm_wdxServer->CommentURL();
    if (!url.empty() && UpdateActiveBrowser()) FActiveBrowser->Navigate(url);
}

void Tfm_WDXReader3::act_HelpExecute(QAction* action) {
    switch (action->property("Tag").toInt()) {
    case 1:
        OpenWdx(HelpBookPath());
        break;
    case 2:
        ShowAbout("WDXReader3", Color(), this);
        break;
    case 3:
        if (UpdateActiveBrowser()) FActiveBrowser->Navigate(ToGbk(GetServerAddress(2)));
        break;
    }
}

void Tfm_WDXReader3::mniN_NavFormClick() {
    // The item is checkable: the click has toggled it already.
    tlb_Nav->setVisible(mniN_NavForm->isChecked());
    // The tabs take the bar's height, or give it back.
    if (pgc_Main->count() > 0) pgc_Main->setTabText(0, pgc_Main->tabText(0));
}

void Tfm_WDXReader3::btn_TestClick() {
    TWDXManage* book = dm_wdxServer->Book();
    if (!book) return;
    bool ok = false;
    int number = cbb_Key->currentText().toInt(&ok);
    if (!ok) number = 1;
    std::string text;
    if (book->ReadDataByString(number, text)) PreviewWebDesignHTML(*wb_home, text);
}

} // namespace wdx
