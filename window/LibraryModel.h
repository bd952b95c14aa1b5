#pragma once
// The library's rows for a view: the book list sorted by a column and filtered by what the user types.
// Sorting and filtering are the library's own (library/BookFilter); a change keeps the rows the views
// hold on to (current, selected) on their books.
#include "library/BookFilter.h"
#include "library/BookList.h"

#include <QAbstractTableModel>
#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace wdx {

class TLibraryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TLibraryModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    const TBookList& List() const { return FList; }
    // Changes the list, then sorts and filters it again.
    void Change(const std::function<void(TBookList&)>& change);
    // Shows the rows matching the text (see FilterBooks).
    void SetFilter(const QString& text);
    // The book of a shown row; none for a row out of range.
    const TBookEntry* EntryAt(int row) const;

    // The file system's name as the toolkit writes it.
    static QString FileName(const std::string& path);

private:
    void Arrange(bool resort, const std::function<void(TBookList&)>& change);

    TBookList FList;
    std::vector<int> FSorted; // every book, in the order of the sort column
    std::vector<int> FShown;  // the rows: the books of FSorted that match the filter
    std::u16string FQuery;
    TBookColumn FColumn = TBookColumn::Title;
    bool FDescending = false;
};

} // namespace wdx
