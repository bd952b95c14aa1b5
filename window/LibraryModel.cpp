/*
 * Presents the library's book list as a table of five columns, formatted per role for views. The
 * list itself lives in FList; FSorted holds every book's index in sort order, and FShown holds the
 * subset matching the filter query, so a row is an index into FShown that leads to a book. Every
 * sort, filter or list change goes through Arrange, which rebuilds these index vectors and moves
 * the views' persistent indexes to the same books by path.
 */
#include "window/LibraryModel.h"

#include "common/ShownText.h"
#include "webview/GbkText.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QPalette>

namespace wdx {

namespace {

// A negative size gives an empty cell; 1536 gives "1.5 KB", 1048576 gives "1.0 MB".
QString SizeText(int64_t size) {
    if (size < 0) return {};
    if (size < 1024) return QString("%1 B").arg(size);
    if (size < 1024 * 1024) return QString("%1 KB").arg(static_cast<double>(size) / 1024, 0, 'f', 1);
    return QString("%1 MB").arg(static_cast<double>(size) / (1024 * 1024), 0, 'f', 1);
}

} // namespace

TLibraryModel::TLibraryModel(QObject* parent) : QAbstractTableModel(parent) {}

int TLibraryModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: any valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(FShown.size());
}

int TLibraryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kBookColumnCount;
}

const TBookEntry* TLibraryModel::EntryAt(int row) const {
    if (row < 0 || row >= static_cast<int>(FShown.size())) return nullptr;
    // Two lookups: with FShown {4, 1}, row 1 reads FShown[1] = 1, the second book of FList.
    return &FList.Books()[static_cast<size_t>(FShown[static_cast<size_t>(row)])];
}

QString TLibraryModel::FileName(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

QVariant TLibraryModel::data(const QModelIndex& index, int role) const {
    const TBookEntry* entry = index.isValid() ? EntryAt(index.row()) : nullptr;
    if (!entry) return {};
    const TBookRecord& book = entry->Book;
    switch (role) {
    case Qt::DisplayRole:
        switch (static_cast<TBookColumn>(index.column())) {
        case TBookColumn::Title:
            // Titles and authors are held in GBK and converted before bidi controls are made
            // visible.
            return VisibleBidiControls(FromGbk(book.Title));
        case TBookColumn::Author:
            return VisibleBidiControls(FromGbk(book.Author));
        case TBookColumn::Size:
            return SizeText(book.Stamp.Size);
        case TBookColumn::LastRead:
            // A LastRead of zero means the book was never read and leaves the cell empty.
            return entry->LastRead
                       ? QDateTime::fromSecsSinceEpoch(entry->LastRead).toString("yyyy-MM-dd hh:mm")
                       : QString();
        case TBookColumn::FileName:
            return VisibleBidiControls(QFileInfo(FileName(book.Path)).fileName());
        }
        return {};
    case Qt::ToolTipRole: {
        const QString name = VisibleBidiControls(FileName(book.Path));
        // The tooltip shows the whole path, marked when the file is missing.
        return PlainToolTip(entry->Missing ? QString("%1（文件不存在）").arg(name) : name);
    }
    case Qt::ForegroundRole:
        if (entry->Missing) return QApplication::palette().color(QPalette::Disabled, QPalette::Text);
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() == static_cast<int>(TBookColumn::Size))
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant TLibraryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    static const char* const kHeaders[kBookColumnCount] = {"书名", "作者", "大小", "上次阅读", "文件名"};
    // Vertical headers, other roles and sections out of range fall to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= kBookColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    return QString::fromUtf8(kHeaders[section]);
}

void TLibraryModel::sort(int column, Qt::SortOrder order) {
    // An unknown column leaves the current sort as it is.
    if (column < 0 || column >= kBookColumnCount) return;
    FColumn = static_cast<TBookColumn>(column);
    FDescending = order == Qt::DescendingOrder;
    Arrange(true, nullptr);
}

void TLibraryModel::Change(const std::function<void(TBookList&)>& change) {
    Arrange(true, change);
}

void TLibraryModel::SetFilter(const QString& text) {
    const std::u16string query = text.toStdU16String();
    // Typing that leaves the query unchanged causes no layout change.
    if (query == FQuery) return;
    FQuery = query;
    // Only the filter changed, so the sorted order is reused unless the list's size changed.
    Arrange(false, nullptr);
}

void TLibraryModel::Arrange(bool resort, const std::function<void(TBookList&)>& change) {
    // Views must be told before any vector or list changes, and layoutChanged only after the
    // persistent indexes have been moved.
    emit layoutAboutToBeChanged();
    // The rows views hold on to, by their books' files: books may move, come and go.
    const QModelIndexList held = persistentIndexList();
    std::vector<std::string> heldPaths;
    heldPaths.reserve(static_cast<size_t>(held.size()));
    for (const QModelIndex& index : held) {
        const TBookEntry* entry = EntryAt(index.row());
        // An index with no book keeps an empty path, so the lists stay aligned by position.
        heldPaths.push_back(entry ? entry->Book.Path : std::string());
    }
    if (change) change(FList);
    // A change that kept the book count keeps FSorted as well, while one that adds or removes
    // books forces a resort.
    if (resort || FSorted.size() != FList.Books().size())
        FSorted = SortBooks(FList.Books(), FColumn, FDescending);
    FShown = FilterBooks(FList.Books(), FSorted, FQuery);
    if (!held.isEmpty()) {
        // shownRow inverts FShown: with FShown {4, 1}, shownRow[4] = 0, shownRow[1] = 1, and every
        // other book stays -1.
        std::vector<int> shownRow(FList.Books().size(), -1);
        for (size_t row = 0; row < FShown.size(); ++row)
            shownRow[static_cast<size_t>(FShown[row])] = static_cast<int>(row);
        QModelIndexList moved;
        moved.reserve(held.size());
        for (qsizetype i = 0; i < held.size(); ++i) {
            const int book = FList.Find(heldPaths[static_cast<size_t>(i)]);
            const int row = book < 0 ? -1 : shownRow[static_cast<size_t>(book)];
            // A book that is gone or filtered out gets an invalid index, so views drop it; a kept
            // row stays in its column.
            moved.push_back(row < 0 ? QModelIndex() : index(row, held[i].column()));
        }
        changePersistentIndexList(held, moved);
    }
    emit layoutChanged();
}

} // namespace wdx
