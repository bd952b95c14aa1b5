#pragma once
// Draws a result line as its title and, below it, the words around the key with the key marked. A line
// without snippet data (a book's heading in the library's list) is drawn as a plain line. Asking for the
// snippet only while painting keeps it to the lines shown.
#include <QStyledItemDelegate>

namespace wdx {

class TSnippetDelegate : public QStyledItemDelegate {
public:
    explicit TSnippetDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace wdx
