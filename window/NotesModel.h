#pragma once
// The rows of the "笔记" pane: one a mark, in the order given (reading order), each with its colour, its
// quoted text cut to a line and the start of its note; filtered as the user types, simplified and
// traditional characters alike, as the library's filter.
#include "library/NoteStore.h"

#include <QAbstractListModel>
#include <QColor>
#include <QString>

#include <string>
#include <vector>

namespace wdx {

struct TNoteRow {
    TMark Mark;
    QString Book;    // the book's title, shown when the rows span books; empty otherwise
    QString Chapter; // the contents entry of its page
    QString Quote;   // the quoted text, or its place for a book whose words are not kept
};

class TNotesModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int kLineLength = 40; // characters of the quote and of the note shown
    enum { MarkIdRole = Qt::UserRole + 1 };

    using QAbstractListModel::QAbstractListModel;

    void SetRows(std::vector<TNoteRow> rows);
    // Keeps the rows whose quote, note, chapter or book hold every blank-separated piece of `query`.
    void SetFilter(const QString& query);
    int Total() const { return static_cast<int>(rows_.size()); }
    const TNoteRow* RowAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    void Apply();

    std::vector<TNoteRow> rows_;
    std::vector<std::u16string> keys_; // folded, by row
    std::vector<int> shown_;
    QString query_;
};

// The quoted text of a mark as the reader shows it; a password book's mark shows its place instead.
QString QuoteText(const TMark& mark);
// Text cut to its first line and `length` characters, "…" when cut.
QString FirstLine(const QString& text, int length);

} // namespace wdx
