/*
 * Holds the pane's rows and a filtered view of them. SetRows stores the rows and builds one folded
 * search key per row, SetFilter stores the query, and both rebuild the visible list through Apply
 * inside a model reset. RowAt maps a visible row through shown_ to a stored row, and data formats
 * that row for the list. QuoteText and FirstLine turn a mark into its displayed text.
 */
#include "window/NotesModel.h"

#include "library/BookFilter.h"

namespace wdx {

QString QuoteText(const TMark& mark) {
    // Digested quotes show a one-based start, so Start 0 and Length 12 read "第 1 字起的 12 字".
    if (mark.Quote.Digested())
        return QStringLiteral("第 %1 字起的 %2 字").arg(mark.Quote.Start + 1).arg(mark.Quote.Length);
    return QString::fromStdU16String(mark.Quote.Exact);
}

// Trimming comes first, so a leading blank line is not taken as the first line. For example, "
// abc\ndef" gives "abc…", and "abcdef" with length 4 gives "abcd…".
QString FirstLine(const QString& text, int length) {
    const QString trimmed = text.trimmed();
    qsizetype end = trimmed.indexOf(QLatin1Char('\n'));
    bool cut = end >= 0;
    QString line = (cut ? trimmed.left(end) : trimmed).trimmed();
    if (line.size() > length) {
        line = line.left(length);
        cut = true;
    }
    return cut ? line + QStringLiteral("…") : line;
}

void TNotesModel::SetRows(std::vector<TNoteRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    keys_.clear();
    keys_.reserve(rows_.size());
    for (const TNoteRow& r : rows_) {
        // All four searchable fields are joined and folded once per SetRows, so Apply only matches
        // and never refolds while the user types.
        const QString key = r.Quote + QLatin1Char('\n') + QString::fromStdString(r.Mark.Note) +
                            QLatin1Char('\n') + r.Chapter + QLatin1Char('\n') + r.Book;
        keys_.push_back(FoldForMatch(key.toStdU16String()));
    }
    Apply();
    endResetModel();
}

void TNotesModel::SetFilter(const QString& query) {
    // An unchanged query skips the reset, which would otherwise clear the view's selection.
    if (query == query_) return;
    beginResetModel();
    query_ = query;
    Apply();
    endResetModel();
}

void TNotesModel::Apply() {
    shown_.clear();
    const std::vector<std::u16string> pieces = QueryPieces(query_.toStdU16String());
    for (size_t i = 0; i < rows_.size(); ++i)
        if (pieces.empty() || KeyHoldsPieces(keys_[i], pieces)) shown_.push_back(static_cast<int>(i));
}

const TNoteRow* TNotesModel::RowAt(int row) const {
    // Out-of-range rows give nullptr, and data relies on that to return an empty value.
    return row >= 0 && row < static_cast<int>(shown_.size()) ? &rows_[static_cast<size_t>(shown_[row])]
                                                             : nullptr;
}

int TNotesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

QVariant TNotesModel::data(const QModelIndex& index, int role) const {
    const TNoteRow* r = RowAt(index.row());
    if (!r) return {};
    switch (role) {
    case Qt::DisplayRole: {
        QString first = FirstLine(r->Quote, kLineLength);
        if (!r->Book.isEmpty()) first = QStringLiteral("《%1》 ").arg(r->Book) + first;
        // Lost marks are prefixed ahead of the book title, so they read "未能定位 · 《书》 …".
        if (r->Mark.Lost) first = QStringLiteral("未能定位 · ") + first;
        const QString note = FirstLine(QString::fromStdString(r->Mark.Note), kLineLength);
        return note.isEmpty() ? first : first + QLatin1Char('\n') + note;
    }
    case Qt::ToolTipRole: {
        QString tip = r->Chapter;
        if (!r->Mark.Note.empty()) tip += QLatin1Char('\n') + QString::fromStdString(r->Mark.Note);
        return tip;
    }
    case Qt::DecorationRole:
        return QColor(QString::fromUtf8(MarkColour(r->Mark.Colour).Css));
    case MarkIdRole:
        return static_cast<qlonglong>(r->Mark.Id);
    default:
        return {};
    }
}

} // namespace wdx
