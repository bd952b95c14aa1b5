// The window's searches: page and web-engine search from the key box with its history, the hand-over
// to the full-text pane, and the full-text search, which runs on the search engine's threads while the
// window lists what it finds.
#include "window/WDXReader3.h"

#include "common/DebugLog.h"
#include "common/PageControl.h"
#include "common/TextUtils.h"
#include "library/BookIndex.h"
#include "webview/GbkText.h"
#include "webview/WebBrowser.h"
#include "webview/WebDocument.h"
#include "window/EnterKey.h"
#include "window/LibraryModel.h"
#include "window/LibraryResultsModel.h"
#include "window/LibrarySearch.h"
#include "window/LibraryWindow.h"
#include "window/RecentFiles.h"
#include "window/SearchRules.h"
#include "window/SnippetDelegate.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolButton>

namespace wdx {

namespace {

void SetRunning(QPushButton* button, bool running) {
    button->setProperty("Tag", running ? 1 : 0);
    button->setText(running ? QStringLiteral("停止") : QStringLiteral("搜索"));
}

bool IsRunning(const QPushButton* button) {
    return button->property("Tag").toInt() != 0;
}

} // namespace

void Tfm_WDXReader3::SetUpSearch() {
    FBookIndex = std::make_unique<TOpenBookIndex>(DefaultIndexFolder());
    FSearchModel = new TSearchResultsModel(this);
    lst_search->setModel(FSearchModel);
    lst_search->setUniformItemSizes(true);
    lst_search->setItemDelegate(new TSnippetDelegate(lst_search));
    connect(cbb_SearchOrder, &QComboBox::currentIndexChanged, this,
            [this](int order) { FSearchModel->SetRelevance(order == 1); });
    lst_search->setEditTriggers(QAbstractItemView::NoEditTriggers);

    connect(btn_PageSearch, &QToolButton::clicked, this, [this] { btn_PageSearchClick(); });
    for (QAction* mode : pm_searchItems)
        connect(mode, &QAction::triggered, this, [this, mode] { mniBaidu1Click(mode); });
    // The box has the focus (its line edit's focus proxy) and hands keys to its line edit by a direct call
    // that passes no filter: Enter is taken where the focus is.
    cbb_Key->installEventFilter(this);
    cbb_Key->lineEdit()->installEventFilter(this);

    connect(btn_SearchAll, &QPushButton::clicked, this, [this] { btn_SearchAllClick(); });
    connect(lbledt_FullSearchKey, &QLineEdit::textChanged, this, [this] { lbledt_FullSearchKeyChange(); });
    lbledt_FullSearchKey->installEventFilter(this);
    connect(lst_search, &QListView::doubleClicked, this, [this] { ShowSearchResult(); });
    connect(Button1, &QPushButton::clicked, this, [this] { ShowSearchResult(); });
    lst_search->installEventFilter(this);

    FLibrarySearch = new TLibrarySearch(this);
    connect(FLibrarySearch, &TLibrarySearch::Progress, this,
            [this](const QString& text) { SetStatusText(ToGbk(text), 0); });
    connect(FLibrarySearch, &TLibrarySearch::Finished, this, [this](const QString& text) {
        SetRunning(btn_SearchAll, false);
        SetStatusText(ToGbk(text), 0);
    });
    connect(cbb_SearchScope, &QComboBox::currentIndexChanged, this, [this] { SearchScopeChanged(); });
}

bool Tfm_WDXReader3::SearchViewKey(QObject* watched, QEvent* event) {
    if (!IsEnterKey(event)) return false;
    if ((watched == cbb_Key || watched == cbb_Key->lineEdit()) && event->type() == QEvent::KeyPress) {
        btn_PageSearch->click();
        return true;
    }
    // On the key's release, as a key-up handler: Enter during a search is the stop request.
    if (watched == lbledt_FullSearchKey && event->type() == QEvent::KeyRelease) {
        // A held key repeats: one search (or one stop) per press, not a start, stop and start again.
        if (!static_cast<QKeyEvent*>(event)->isAutoRepeat()) btn_SearchAll->click();
        return true;
    }
    if (watched == lst_search && event->type() == QEvent::KeyPress) {
        ShowSearchResult();
        return true;
    }
    return false;
}

void Tfm_WDXReader3::mniBaidu1Click(QAction* item) {
    // Choosing a mode searches at once with the key in the box.
    item->setChecked(true);
    btn_PageSearch->click();
}

void Tfm_WDXReader3::btn_PageSearchClick() {
    if (!UpdateActiveBrowser()) return;
    const QString typed = cbb_Key->currentText();
    const std::string key = TrimBlanks(ToGbk(typed));
    if (key.empty()) return;
    std::vector<std::string> history;
    history.reserve(static_cast<size_t>(cbb_Key->count()));
    for (int i = 0; i < cbb_Key->count(); ++i)
        history.push_back(ToGbk(cbb_Key->itemText(i)));
    if (AddSearchKey(history, key)) {
        cbb_Key->addItem(FromGbk(key));
        // A key looked for while a book with a password is open may be its words: kept for this run only.
        const TWDXManage* book = dm_wdxServer->Book();
        if (book && HasPassword(*book)) cbb_Key->setItemData(cbb_Key->count() - 1, true, kRunOnlyKeyRole);
        // The first item of an empty list becomes the current one and would replace the typed text.
        cbb_Key->setEditText(typed);
    }
    auto mode = TSearchMode::Page;
    for (QAction* item : pm_searchItems)
        if (item->isChecked()) mode = static_cast<TSearchMode>(item->property("Tag").toInt());
    switch (mode) {
    case TSearchMode::Page:
        // As typed: the page finds the key with its blanks.
        WebSearchText(*FActiveBrowser, ToGbk(typed), true);
        break;
    case TSearchMode::Google:
    case TSearchMode::Bing:
    case TSearchMode::Baidu:
        FActiveBrowser->Navigate(WebSearchAddress(mode, key));
        break;
    case TSearchMode::FullText:
        if (!IsBookPage()) break;
        pgc_navTree->setCurrentWidget(tbs_Books);
        pgc_Nave->setCurrentWidget(ts_FullSearch);
        lbledt_FullSearchKey->setText(FromGbk(key));
        btn_SearchAll->click();
        break;
    }
}

void Tfm_WDXReader3::btn_SearchAllClick() {
    if (cbb_SearchScope->currentIndex() == 1) {
        SearchLibrary();
        return;
    }
    const std::string typed = ToGbk(lbledt_FullSearchKey->text());
    TWDXManage* book = dm_wdxServer->Book();
    TIntHash* items = dm_wdxServer->Items();
    if (FullSearchKey(typed).empty()) return;
    if (FOpening) {
        // The book may not be there yet, or its items are still being read: a record table made now would
        // miss the rest for good. The search starts once the book is loaded.
        FSearchAfterOpen = true;
        return;
    }
    if (!book || !items) return;
    if (IsRunning(btn_SearchAll)) {
        // The stop request: the search ends after the records it has reported, and its end comes as usual.
        SetRunning(btn_SearchAll, false);
        if (FFullSearch) FFullSearch->RequestStop();
        return;
    }
    // A search still stopping from an earlier request is waited for; what it has not reported yet
    // belongs to a list that is about to be emptied.
    if (FFullSearch) FFullSearch->Stop();
    FSearchFeed.Clear();
    SetRunning(btn_SearchAll, true);
    const bool fold = !chk_ExactScript->isChecked();
    // Snippets are read on the window's thread for the lines shown, through the server's open book.
    FSearchModel->Begin(SearchKeyOf(FullSearchKey(typed), fold), [this](int32_t record, std::string& page) {
        TWDXManage* open = dm_wdxServer->Book();
        return open && open->ReadDataByString(record, page);
    });
    try {
        if (!FFullSearch) {
            FFullSearch = std::make_unique<TFullTextSearch>(*book, *items);
            FSearchFeed.Attach(*FFullSearch);
            // Once the book's index is complete the search reads only the records it proposes.
            FBookIndex->Attach(*FFullSearch);
        }
        // Hits are counted as the pages are matched, for the order by relevance only: counting reads each
        // matching page to its end, which the search in book order need not do.
        FFullSearch->CountHits = cbb_SearchOrder->currentIndex() == 1;
        if (FFullSearch->Start(typed, fold)) return;
    } catch (const std::exception& e) {
        DebugLog("Tfm_WDXReader3.btn_SearchAllClick", e.what());
    }
    // Not started: the search ends at once, with its final text.
    SetRunning(btn_SearchAll, false);
    SetStatusText(FullSearchEndText(typed, FSearchModel->rowCount()), 0);
}

void Tfm_WDXReader3::lbledt_FullSearchKeyChange() {
    // The running search takes the edited key from its next record on; an empty key stops it.
    if (FFullSearch && IsRunning(btn_SearchAll)) {
        const std::string typed = ToGbk(lbledt_FullSearchKey->text());
        FFullSearch->SetKey(typed);
        FSearchModel->SetKey(SearchKeyOf(FullSearchKey(typed), !chk_ExactScript->isChecked()));
    }
    // The library's search lists its results under the key it started with: a new key ends it.
    if (FLibrarySearch->Running() && IsRunning(btn_SearchAll)) {
        SetRunning(btn_SearchAll, false);
        FLibrarySearch->RequestStop();
    }
}

void Tfm_WDXReader3::PostSearchReports() {
    // The window takes the reports a few milliseconds after the first of a batch: waking its thread for
    // every report of a fast search would take a good part of the cores from the search itself.
    constexpr int kBatchMs = 15;
    QMetaObject::invokeMethod(
        this, [this] { QTimer::singleShot(kBatchMs, this, [this] { TakeSearchReports(); }); },
        Qt::QueuedConnection);
}

void Tfm_WDXReader3::TakeSearchReports() {
    std::vector<TSearchResultLine> found;
    const auto list = [&] {
        FSearchModel->AppendLines(std::move(found));
        found.clear();
    };
    for (const TSearchReport& report : FSearchFeed.Take()) {
        switch (report.Kind) {
        case TSearchReport::TKind::Hit:
            if (report.Hit.Item && report.Hit.Item->Node)
                found.push_back({report.Hit.Item->Node->Text, report.Hit.Item, report.Hit.Count});
            break;
        case TSearchReport::TKind::Progress: {
            list();
            const TSearchProgress& p = report.Progress;
            SetStatusText(FullSearchProgressText(p.Key, p.RecordNo, p.EntryCount, FSearchModel->rowCount()),
                          0);
            break;
        }
        case TSearchReport::TKind::End:
            list();
            FSearchModel->Sort();
            SetRunning(btn_SearchAll, false);
            SetStatusText(FullSearchEndText(ToGbk(lbledt_FullSearchKey->text()), FSearchModel->rowCount()),
                          0);
            break;
        }
    }
    list();
}

void Tfm_WDXReader3::ShowSearchResult() {
    if (lst_search->model() != FSearchModel) {
        ShowLibraryResult();
        return;
    }
    const QModelIndex line = lst_search->currentIndex();
    if (!line.isValid()) return;
    // The page highlights the key when it arrives; the same result twice in a row is not loaded again.
    ShowEntry(ItemOfRow(line), FullSearchSuffix(ToGbk(lbledt_FullSearchKey->text())));
}

void Tfm_WDXReader3::SearchScopeChanged() {
    // Each choice keeps its own list; a search under way ends as if stopped.
    if (IsRunning(btn_SearchAll)) {
        SetRunning(btn_SearchAll, false);
        if (FFullSearch) FFullSearch->RequestStop();
        FLibrarySearch->RequestStop();
    }
    if (cbb_SearchScope->currentIndex() == 1) {
        lst_search->setModel(FLibrarySearch->Model());
    } else {
        lst_search->setModel(FSearchModel);
    }
}

void Tfm_WDXReader3::IndexLibraryLater() {
    std::vector<std::string> books, library;
    for (const TBookEntry& entry : fm_Library->Model()->List().Books()) {
        library.push_back(entry.Book.Path);
        if (!entry.Missing && !entry.Book.Password) books.push_back(entry.Book.Path);
    }
    FBookIndex->IndexLater(std::move(books), std::move(library));
}

void Tfm_WDXReader3::SearchLibrary() {
    if (IsRunning(btn_SearchAll)) {
        SetRunning(btn_SearchAll, false);
        FLibrarySearch->RequestStop();
        return;
    }
    const std::string typed = ToGbk(lbledt_FullSearchKey->text());
    if (FullSearchKey(typed).empty()) return;
    StartBackgroundWork();
    std::vector<TLibraryBookToSearch> books;
    if (fm_Library)
        for (const TBookEntry& entry : fm_Library->Model()->List().Books())
            if (!entry.Missing) books.push_back({entry.Book.Path, entry.Book.Title, entry.Book.Password});
    SetRunning(btn_SearchAll, true);
    FLibrarySearch->Start(std::move(books), typed, !chk_ExactScript->isChecked());
}

void Tfm_WDXReader3::ShowLibraryResult() {
    std::string path;
    int32_t record = -1;
    if (!FLibrarySearch->ResultAt(lst_search->currentIndex().row(), path, record)) return;
    const QString wanted = QFileInfo(QString::fromStdString(path)).absoluteFilePath();
    const auto isOpen = [&] {
        const TWDXManage* open = dm_wdxServer->Book();
        return open && QFileInfo(QString::fromStdString(open->FileName())).absoluteFilePath() == wanted;
    };
    if (!isOpen()) {
        // Asks for the password when the book has one now; a cancelled open leaves the window as it was.
        OpenWdx(ToGbk(wanted));
        if (!isOpen()) return;
    }
    for (const TContentNode* node : FContents.NodesInOrder())
        if (node->Data && node->Data->RecordNo == record) {
            ShowEntry(node->Data, FullSearchSuffix(FLibrarySearch->Key()));
            return;
        }
}

void Tfm_WDXReader3::EndFullSearch() {
    FFullSearch.reset(); // stops the workers and waits for them
    FSearchFeed.Clear();
    SetRunning(btn_SearchAll, false);
}

} // namespace wdx
