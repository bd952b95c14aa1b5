// The bookmarks of the open book: the list on the side bar's bookmark tab, adding, deleting (with an undo)
// and opening them, each with how far its page was scrolled, and their place in the settings store under
// the book's own key.
#include "window/WDXReader3.h"

#include "common/DebugLog.h"
#include "common/Registry.h"
#include "common/SettingsSaveNotice.h"
#include "library/PageSeal.h"
#include "webview/GbkText.h"
#include "webview/WebBrowser.h"
#include "window/EnterKey.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QVariantList>
#include <QWebEnginePage>

#include <algorithm>
#include <memory>

#include <optional>

namespace wdx {

namespace {

QString BookPathOf(const QWidget* contentsTab) {
    return contentsTab->property("Hint").toString();
}

const char* const kScrollScript = "[Math.round(window.scrollX), Math.round(window.scrollY)]";

int Coordinate(const QVariant& value) {
    bool ok = false;
    const int n = value.toInt(&ok);
    return ok && n > 0 ? n : 0;
}

} // namespace

void Tfm_WDXReader3::SetUpBookmarks() {
    FBookmarkModel = new TLineListModel<TBookmarkLine>(this);
    lst_BookIndex->setModel(FBookmarkModel);
    lst_BookIndex->setUniformItemSizes(true);
    lst_BookIndex->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(btn3, &QPushButton::clicked, this, [this] { btn3Click(); });
    connect(btn2, &QPushButton::clicked, this, [this] { btn2Click(); });
    connect(btn5, &QPushButton::clicked, this, [this] { lst_BookIndexDblClick(); });
    connect(lst_BookIndex, &QListView::doubleClicked, this, [this] { lst_BookIndexDblClick(); });
    lst_BookIndex->installEventFilter(this);
    lbledt_bookmark->installEventFilter(this);
    // The undo of a deletion: in the edit menu, and as a button in the status bar while there is one.
    act_UndoBookmark = new QAction("撤销删除书签", this);
    act_UndoBookmark->setObjectName("act_UndoBookmark");
    act_UndoBookmark->setEnabled(false);
    mm1Edit->addSeparator();
    mm1Edit->addAction(act_UndoBookmark);
    connect(act_UndoBookmark, &QAction::triggered, this, [this] { UndoBookmarkDeletion(); });
    btn_UndoBookmark = new QToolButton(stat1);
    btn_UndoBookmark->setObjectName("btn_UndoBookmark");
    btn_UndoBookmark->setDefaultAction(act_UndoBookmark);
    btn_UndoBookmark->setText("撤销");
    btn_UndoBookmark->setAutoRaise(true);
    btn_UndoBookmark->hide();
    stat1->addWidget(btn_UndoBookmark);
}

void Tfm_WDXReader3::SetBookmarkUndo(std::optional<TDeletedBookmark> deleted) {
    FDeletedBookmark = std::move(deleted);
    act_UndoBookmark->setEnabled(FDeletedBookmark.has_value());
    btn_UndoBookmark->setVisible(FDeletedBookmark.has_value());
    // The button's text is the action's; in the status bar the short word reads better.
    btn_UndoBookmark->setText("撤销");
}

void Tfm_WDXReader3::UndoBookmarkDeletion() {
    if (!FDeletedBookmark) return;
    TDeletedBookmark deleted = std::move(*FDeletedBookmark);
    SetBookmarkUndo(std::nullopt);
    const QString title = FromGbk(deleted.Item.Title);
    FBookmarkModel->Insert(deleted.Row, TBookmarkLine(std::move(deleted.Item)));
    lst_BookIndex->setCurrentIndex(
        FBookmarkModel->index(std::min(deleted.Row, FBookmarkModel->rowCount() - 1)));
    SaveBookmarks();
    stat1Panel0->setText(QString("已恢复书签“%1”").arg(title));
}

void Tfm_WDXReader3::ScrollToBookmark(TWebBrowser* browser, const std::string& address, int x, int y) {
    // Once the page has loaded; a page left before that keeps its own place.
    auto connection = std::make_shared<QMetaObject::Connection>();
    QPointer<TWebBrowser> alive(browser);
    *connection = connect(
        browser->page(), &QWebEnginePage::loadFinished, this, [alive, connection, address, x, y](bool ok) {
            QObject::disconnect(*connection);
            if (!ok || !alive || alive->LocationURL() != address) return;
            alive->RunJavaScript(QString("window.scrollTo(%1, %2);").arg(x).arg(y), nullptr);
        });
}

bool Tfm_WDXReader3::BookmarksViewKey(QObject* watched, QEvent* event) {
    if (watched == lst_BookIndex && event->type() == QEvent::KeyPress && IsEnterKey(event)) {
        lst_BookIndexDblClick();
        return true;
    }
    // The title field shares the index key's handler: Enter opens the selected index line, any other
    // key matches the index key again.
    if (watched == lbledt_bookmark && event->type() == QEvent::KeyRelease &&
        !static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
        if (IsEnterKey(event)) {
            ShowIndexLine();
        } else {
            lbledt_IndexKeyKeyUp();
        }
    }
    return false;
}

void Tfm_WDXReader3::btn3Click() {
    const std::string anchor = CutShortString(ToGbk(lbledt_bookmark->property("Hint").toString()));
    if (!CanBookmark(anchor)) return;
    FBookmarkModel->Append(TBookmarkLine({CutShortString(ToGbk(lbledt_bookmark->text())), anchor}));
    SaveBookmarks();
    // How far the page is scrolled comes from the page: the bookmark, listed at once, takes it when it
    // answers, if it is still there and the page is still the one bookmarked.
    auto* browser = UpdateActiveBrowser() ? dynamic_cast<TWebBrowser*>(FActiveBrowser) : nullptr;
    if (!browser || BookmarkAddress(anchor) != BookmarkAddress(BookmarkAnchor(browser->LocationURL())))
        return;
    TBookmarkItem* item = FBookmarkModel->LineAt(FBookmarkModel->rowCount() - 1)->Item;
    browser->RunJavaScript(kScrollScript,
                           [this, self = QPointer<Tfm_WDXReader3>(this), item](const QVariant& answer) {
                               if (!self) return;
                               const QVariantList xy = answer.toList();
                               if (xy.size() != 2) return;
                               for (int row = 0; row < FBookmarkModel->rowCount(); ++row) {
                                   if (FBookmarkModel->LineAt(row)->Item != item) continue;
                                   item->ScrollX = Coordinate(xy[0]);
                                   item->ScrollY = Coordinate(xy[1]);
                                   SaveBookmarks();
                                   return;
                               }
                           });
}

void Tfm_WDXReader3::btn2Click() {
    const QModelIndex line = lst_BookIndex->currentIndex();
    const TBookmarkLine* deleted = FBookmarkModel->LineAt(line);
    if (!deleted || !deleted->Item) return;
    TDeletedBookmark undo{line.row(), *deleted->Item};
    const QString title = FromGbk(undo.Item.Title);
    FBookmarkModel->Remove(line.row());
    SaveBookmarks();
    SetBookmarkUndo(std::move(undo));
    stat1Panel0->setText(QString("已删除书签“%1”").arg(title));
}

void Tfm_WDXReader3::lst_BookIndexDblClick() {
    const TBookmarkLine* line = FBookmarkModel->LineAt(lst_BookIndex->currentIndex());
    if (!line || !line->Item || !UpdateActiveBrowser()) return;
    const std::string address = BookmarkAddress(line->Item->Anchor);
    if (auto* browser = dynamic_cast<TWebBrowser*>(FActiveBrowser);
        browser && (line->Item->ScrollX > 0 || line->Item->ScrollY > 0))
        ScrollToBookmark(browser, address, line->Item->ScrollX, line->Item->ScrollY);
    FActiveBrowser->Navigate(address);
}

void Tfm_WDXReader3::LoadBookmarks() {
    const QString path = BookPathOf(tbs_WdxDir);
    if (path.isEmpty()) return;
    const QString key = FromGbk(BookmarkKey(ToGbk(path)));
    const std::shared_ptr<TPageSeal> seal = BookSeal();
    // A sealed value opens only with its book's password; a bookmark that does not open is not shown.
    auto unseal = [&seal](std::string text) -> std::optional<std::string> {
        if (!TPageSeal::IsSealed(text)) return text;
        return seal ? seal->Open(text) : std::nullopt;
    };
    // Every value may hold anything: a value of the wrong kind loses only itself. The stored count is
    // believed only as far as values are there, so a count of two thousand million reads nothing more.
    const int present = static_cast<int>(RegValueNames(key).size());
    int count = ReadRegIntegerOr(key, kBookmarkCountName, -1);
    if (count < 0 && present == 0) count = 0; // a book without bookmarks
    if (count < 0 || count > present) {
        DebugLog("Tfm_WDXReader3.LoadBookmarks",
                 "bookmark count " + std::to_string(count) + " of " + std::to_string(present) + " values");
        count = present;
    }
    std::vector<TBookmarkLine> lines;
    bool clear = false;
    for (int i = 0; i < count; ++i) {
        const std::string title = ToGbk(ReadRegStringOr(key, FromGbk(BookNameValue(i)), {}));
        const std::string anchor = ToGbk(ReadRegStringOr(key, FromGbk(BookAnchorValue(i)), {}));
        if (title.empty() && anchor.empty()) continue;
        std::optional<std::string> openTitle = unseal(title), openAnchor = unseal(anchor);
        if (!openTitle || !openAnchor) continue;
        clear = clear || !TPageSeal::IsSealed(title) || !TPageSeal::IsSealed(anchor);
        TBookmarkItem item;
        item.Title = CutShortString(*openTitle);
        item.Anchor = CutShortString(*openAnchor);
        item.ScrollX = std::max(0, ReadRegIntegerOr(key, FromGbk(BookScrollXValue(i)), 0));
        item.ScrollY = std::max(0, ReadRegIntegerOr(key, FromGbk(BookScrollYValue(i)), 0));
        lines.emplace_back(std::move(item));
    }
    FBookmarkModel->AppendLines(std::move(lines));
    // Bookmarks a book with a password kept in the clear before are sealed now.
    if (seal && clear) SaveBookmarks();
}

void Tfm_WDXReader3::SaveBookmarks() {
    // Without an open book there is no key: the list lives for this run only.
    const QString path = BookPathOf(tbs_WdxDir);
    if (path.isEmpty()) return;
    const std::shared_ptr<TPageSeal> seal = BookSeal();
    auto stored = [&seal](const std::string& text) { return FromGbk(seal ? seal->Seal(text) : text); };
    std::vector<std::pair<QString, QVariant>> values;
    const int count = FBookmarkModel->rowCount();
    for (int i = 0; i < count; ++i) {
        const TBookmarkLine* line = FBookmarkModel->LineAt(i);
        if (!line->Item) continue;
        values.emplace_back(FromGbk(BookNameValue(i)), stored(line->Item->Title));
        values.emplace_back(FromGbk(BookAnchorValue(i)), stored(line->Item->Anchor));
        values.emplace_back(FromGbk(BookScrollXValue(i)), line->Item->ScrollX);
        values.emplace_back(FromGbk(BookScrollYValue(i)), line->Item->ScrollY);
    }
    values.emplace_back(QString::fromLatin1(kBookmarkCountName), count);
    // One write: the count never stands in the store without the bookmarks it counts.
    if (!NoticeSettingsWrite(this, WriteRegValues(FromGbk(BookmarkKey(ToGbk(path))), values)))
        DebugLog("Tfm_WDXReader3.SaveBookmarks", "the settings store cannot be written");
}

void Tfm_WDXReader3::ClearBookmarks() {
    // A deletion is undone in the book it was made in.
    SetBookmarkUndo(std::nullopt);
    FBookmarkModel->Clear();
}

} // namespace wdx
