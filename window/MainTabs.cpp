// The browsing tabs: their captions (the page's whole title, drawn as wide as the tab bar allows, cut with
// "…" only when the tabs share too little room, the whole title as the tab's tool tip), the close button at
// each tab's right end, and a new tab with the home page.
#include "window/WDXReader3.h"

#include "common/PageControl.h"
#include "common/ShownText.h"
#include "window/OneLineName.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QToolBar>

#include <algorithm>

namespace wdx {

namespace {

// The narrowest a tab gets however many there are (the bar then scrolls), and the widest a tab gets
// however long its title: a long title is read in the tool tip.
constexpr int kLeastTabWidth = 130;
constexpr int kMostTabWidth = 320;

} // namespace

void Tfm_WDXReader3::act_NewTabExecute() {
    if (!NewBrowserTab()) return;
    ShowHomePage();
    // The next thing wanted in a new tab is an address.
    cbb_url->setFocus();
    cbb_url->lineEdit()->selectAll();
}

void Tfm_WDXReader3::SetTabTitle(int index, const QString& title) {
    if (index < 0) return;
    const QString line = OneLineName(VisibleBidiControls(title), 0);
    // "&" would mark a mnemonic.
    const QString caption = QString(line).replace('&', "&&");
    // Setting a tab's text lays out the row and the window anew even when it is the same text.
    if (pgc_Main->tabText(index) != caption) pgc_Main->setTabText(index, caption);
    pgc_Main->setTabToolTip(index, PlainToolTip(line));
}

int Tfm_WDXReader3::CloseButtonWidth() const {
    return qRound(img_IE->pixmap(Qt::ReturnByValue).deviceIndependentSize().width());
}

QSize Tfm_WDXReader3::MainTabSize(int index) const {
    const QFontMetrics fm = pgc_Main->fontMetrics();
    // The navigation bar in the tab row's corner gets the row's height less the bar's frame: the row grows
    // to hold it whole.
    const int navigation = tlb_Nav && tlb_Nav->isVisibleTo(pgc_Main) ? tlb_Nav->sizeHint().height() + 4 : 0;
    const int height = std::max({18, fm.height() + 6, navigation});
    const int count = std::max(1, pgc_Main->count());
    // The room each tab has when the bar is shared out evenly.
    const int share = std::max(kLeastTabWidth, std::min(kMostTabWidth, pgc_Main->width() / count));
    const int wanted = fm.horizontalAdvance(TabCaption(pgc_Main->tabText(index))) + CloseButtonWidth() + 12;
    return QSize(std::clamp(wanted, kLeastTabWidth, share), height);
}

void Tfm_WDXReader3::pgc_MainDrawTab(QPainter& p, int index, const QRect& r, bool active) {
    p.fillRect(r, ColorFromInt(Color()));
    p.setPen(TabCaptionColour(Color(), true));
    const QFontMetrics fm(p.font());
    const QPixmap& close = active ? img_IE->pixmap(Qt::ReturnByValue) : img1->pixmap(Qt::ReturnByValue);
    const int w = CloseButtonWidth();
    const int textTop = r.top() + (active ? 4 : 3);
    const QRect textBox(r.left() + 3, textTop, r.width() - w - 6,
                        std::max(fm.height(), r.bottom() - textTop));
    const QString caption =
        fm.elidedText(TabCaption(pgc_Main->tabText(index)), Qt::ElideRight, textBox.width());
    p.drawText(textBox, Qt::AlignLeft | Qt::AlignTop, caption);
    p.drawPixmap(r.right() - w - (active ? 2 : 1), r.top() + (active ? 3 : 1), close);
}

bool Tfm_WDXReader3::CloseButtonHit(const QPoint& pos) const {
    const TTabBar* bar = pgc_Main->TabBar();
    const int index = bar->tabAt(pos);
    if (index < 0) return false;
    const QRect tab = bar->tabRect(index);
    const int x = pos.x() - tab.left();
    const int w = CloseButtonWidth();
    return x >= tab.width() - w + 1 && x <= tab.width() && pos.y() >= 3 && pos.y() <= 17;
}

} // namespace wdx
