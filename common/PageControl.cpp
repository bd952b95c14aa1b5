/*
 * Provides a tab bar whose tab sizes and tab contents can come from callbacks, a tab widget that
 * installs that bar, and a helper that strips mnemonic markers from captions. Each setter repaints
 * at once, and setTabSize also lays the tabs out again, so a change shows without further calls.
 */
#include "common/PageControl.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QToolButton>

#include <utility>

namespace wdx {

TTabBar::TTabBar(QWidget* parent) : QTabBar(parent) {
    // The buttons that scroll a row of tabs too long for the bar, named for a screen reader in Chinese.
    const std::pair<const char*, const char*> scrollers[] = {{"ScrollLeftButton", "向左滚动标签"},
                                                             {"ScrollRightButton", "向右滚动标签"}};
    // When the tab bar has no child of that name, the entry is skipped.
    for (const auto& [name, caption] : scrollers)
        if (auto* button = findChild<QToolButton*>(QString::fromLatin1(name))) {
            button->setAccessibleName(QString::fromUtf8(caption));
            button->setToolTip(QString::fromUtf8(caption));
        }
}

void TTabBar::setOwnerDraw(bool on) {
    FOwnerDraw = on;
    update();
}

void TTabBar::setDrawTab(DrawTabFn fn) {
    FDrawTab = std::move(fn);
    update();
}

void TTabBar::setTabSize(TabSizeFn fn) {
    FTabSize = std::move(fn);
    // Recompute the tab layout with the new sizes.
    setIconSize(iconSize());
    updateGeometry();
    update();
}

QSize TTabBar::tabSizeHint(int index) const {
    const QSize styleSize = QTabBar::tabSizeHint(index);
    // The callback gets the style's own size, so it can adjust that size instead of computing one
    // from nothing.
    return FTabSize ? FTabSize(index, styleSize) : styleSize;
}

QSize TTabBar::minimumTabSizeHint(int index) const {
    // With a size callback, the minimum equals the hint, so the bar never squeezes a tab below the
    // size the callback gave.
    return FTabSize ? tabSizeHint(index) : QTabBar::minimumTabSizeHint(index);
}

void TTabBar::paintEvent(QPaintEvent* event) {
    // Painting is taken over only when the flag is on and a painter is set; otherwise the stock
    // painting runs.
    if (!FOwnerDraw || !FDrawTab) {
        QTabBar::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    const int current = currentIndex();
    for (int i = 0; i < count(); ++i) {
        // Hidden tabs and tabs outside the area being repainted are not drawn.
        if (!isTabVisible(i)) continue;
        const QRect rect = tabRect(i);
        if (!rect.intersects(event->rect())) continue;
        // The frame of the tab stays the style's; only the inside is the owner's.
        QStyleOptionTab option;
        initStyleOption(&option, i);
        option.text.clear();
        option.icon = QIcon();
        painter.drawControl(QStyle::CE_TabBarTabShape, option);
        // The interior is 2 pixels in on each side: a 100 x 30 tab at (0, 0) gives a 96 x 26
        // interior at (2, 2).
        const QRect inside = rect.adjusted(2, 2, -2, -2);
        // save/restore keeps the clip and any pen or brush the callback sets from leaking into the
        // next tab.
        painter.save();
        painter.setClipRect(rect);
        FDrawTab(painter, i, inside, i == current);
        painter.restore();
    }
}

// The bar is parented to the tab widget, and setTabBar replaces the default bar, which must happen
// before any tab is added.
TPageControl::TPageControl(QWidget* parent) : QTabWidget(parent), FTabBar(new TTabBar(this)) {
    setTabBar(FTabBar);
}

// For example "A&&B&C" gives "A&BC", and a trailing single "&" is dropped.
QString TabCaption(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
                out += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        out += text[i];
    }
    return out;
}

} // namespace wdx
