/*
 * Paints a search result row in two layers. The style first paints the row's background across the
 * whole rect and then the title in the top line. A QTextDocument then renders the snippet beneath
 * the title, clipped to a fixed number of lines. sizeHint gives every row one fixed height that
 * fits both.
 */
#include "window/SnippetDelegate.h"

#include "window/SearchResultsModel.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPainter>
#include <QTextDocument>

namespace wdx {

namespace {

// The snippet's height in lines; sizeHint reserves the same count, so the two stay in step.
constexpr int kSnippetLines = 2;
constexpr int kMargin = 3;

} // namespace

void TSnippetDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    QStyleOptionViewItem title = option;
    initStyleOption(&title, index);
    // Four parts: the text before the key, the key, the text after it, and a trailing note in the
    // placeholder colour; any other count draws a plain row.
    const QStringList parts = index.data(kSnippetRole).toStringList();
    const int lineHeight = title.fontMetrics.height();
    // With a snippet the title keeps one line plus both margins, e.g. a 16-pixel font gives 22
    // pixels.
    if (parts.size() == 4) title.rect.setHeight(lineHeight + 2 * kMargin);
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    // The selection's background covers the whole line, snippet included.
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);
    // The background is painted already, so the title pass drops its own brush and focus frame.
    title.backgroundBrush = Qt::NoBrush;
    title.state &= ~QStyle::State_HasFocus;
    style->drawControl(QStyle::CE_ItemViewItem, &title, painter, option.widget);
    if (parts.size() != 4) return;

    const bool selected = option.state & QStyle::State_Selected;
    const QColor text = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    QTextDocument doc;
    doc.setDefaultFont(option.font);
    doc.setDocumentMargin(0);
    // Each part is HTML-escaped, so markup inside book text shows as text.
    const QString html =
        QString("<span style=\"color:%1\">%2<b style=\"background:#ffe680;color:#000\">%3</b>%4"
                "<span style=\"color:%5\"> %6</span></span>")
            .arg(text.name(), parts[0].toHtmlEscaped(), parts[1].toHtmlEscaped(), parts[2].toHtmlEscaped(),
                 option.palette.color(QPalette::PlaceholderText).name(), parts[3].toHtmlEscaped());
    doc.setHtml(html);
    const QRect area(option.rect.left() + 2 * kMargin, title.rect.bottom(), option.rect.width() - 3 * kMargin,
                     kSnippetLines * lineHeight + kMargin);
    doc.setTextWidth(area.width());
    painter->save();
    painter->translate(area.topLeft());
    // The clip keeps a long snippet inside its lines instead of spilling into the next row.
    painter->setClipRect(QRect(QPoint(0, 0), area.size()));
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, text);
    doc.documentLayout()->draw(painter, context);
    painter->restore();
}

QSize TSnippetDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The same height for every line (the list has uniform sizes): the title and the snippet's lines.
    size.setHeight(option.fontMetrics.height() * (1 + kSnippetLines) + 3 * kMargin + kMargin);
    return size;
}

} // namespace wdx
