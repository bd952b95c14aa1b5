// The bookmarks of the open book: the list on the side bar's bookmark tab, adding, deleting and opening
// them, and their place in the settings store under the book's own key.
#include "window/WDXReader3.h"

#include "common/DebugLog.h"
#include "common/Registry.h"
#include "common/SettingsSaveNotice.h"
#include "library/PageSeal.h"
#include "webview/GbkText.h"
#include "webview/WebBrowser.h"
#include "window/EnterKey.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

#include <optional>

namespace wdx {

namespace {

QString BookPathOf(const QWidget* contentsTab) {
    return contentsTab->property("Hint").toString();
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
}

void Tfm_WDXReader3::btn2Click() {
    // The store keeps the bookmark until the next add writes the list again.
    const QModelIndex line = lst_BookIndex->currentIndex();
    if (line.isValid()) FBookmarkModel->Remove(line.row());
}

void Tfm_WDXReader3::lst_BookIndexDblClick() {
    const TBookmarkLine* line = FBookmarkModel->LineAt(lst_BookIndex->currentIndex());
    if (!line || !line->Item || !UpdateActiveBrowser()) return;
    FActiveBrowser->Navigate(BookmarkAddress(line->Item->Anchor));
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
    std::vector<TBookmarkLine> lines;
    bool clear = false;
    try {
        const int count = ReadRegInteger(key, kBookmarkCountName, 0);
        for (int i = 0; i < count; ++i) {
            const std::string title = ToGbk(ReadRegString(key, FromGbk(BookNameValue(i)), {}));
            const std::string anchor = ToGbk(ReadRegString(key, FromGbk(BookAnchorValue(i)), {}));
            std::optional<std::string> openTitle = unseal(title), openAnchor = unseal(anchor);
            if (!openTitle || !openAnchor) continue;
            clear = clear || !TPageSeal::IsSealed(title) || !TPageSeal::IsSealed(anchor);
            TBookmarkItem item;
            item.Title = CutShortString(*openTitle);
            item.Anchor = CutShortString(*openAnchor);
            lines.emplace_back(std::move(item));
        }
    } catch (const std::exception& e) {
        // A value of the wrong kind ends the list there, as a failing registry read would.
        DebugLog("Tfm_WDXReader3.LoadBookmarks", e.what());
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
    }
    values.emplace_back(QString::fromLatin1(kBookmarkCountName), count);
    // One write: the count never stands in the store without the bookmarks it counts.
    if (!NoticeSettingsWrite(this, WriteRegValues(FromGbk(BookmarkKey(ToGbk(path))), values)))
        DebugLog("Tfm_WDXReader3.SaveBookmarks", "the settings store cannot be written");
}

void Tfm_WDXReader3::ClearBookmarks() {
    FBookmarkModel->Clear();
}

} // namespace wdx
