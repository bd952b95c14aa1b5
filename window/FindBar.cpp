/*
 * Searches the page the bar was shown for, using QWebEnginePage::findText, and shows the page's
 * answer as a count. ShowFor sets that page and connects its findTextFinished signal once. After
 * that, every edit of the key, toggle of the case box or press of a button calls Find, and the
 * page's result comes back later to ShowResult. Close and an empty key both clear the marks by
 * searching for an empty string. FPage is a QPointer, so a destroyed page leaves the bar with no
 * page instead of a dangling pointer.
 */
#include "window/FindBar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>

namespace wdx {

TFindBar::TFindBar(QWidget* parent) : QWidget(parent) {
    setObjectName("pnl_Find");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    auto* label = new QLabel("查找：", this);
    edt_Find = new QLineEdit(this);
    edt_Find->setObjectName("edt_Find");
    edt_Find->setAccessibleName("查找内容");
    edt_Find->setClearButtonEnabled(true);
    edt_Find->setMinimumWidth(160);
    label->setBuddy(edt_Find);
    btn_Previous = new QToolButton(this);
    btn_Previous->setObjectName("btn_FindPrevious");
    btn_Previous->setText("上一个");
    btn_Previous->setToolTip("查找上一个 (Shift+Enter)");
    btn_Next = new QToolButton(this);
    btn_Next->setObjectName("btn_FindNext");
    btn_Next->setText("下一个");
    btn_Next->setToolTip("查找下一个 (Enter)");
    chk_MatchCase = new QCheckBox("区分大小写", this);
    chk_MatchCase->setObjectName("chk_MatchCase");
    lbl_Count = new QLabel(this);
    lbl_Count->setObjectName("lbl_FindCount");
    btn_Close = new QToolButton(this);
    btn_Close->setObjectName("btn_FindClose");
    btn_Close->setText("关闭");
    btn_Close->setToolTip("关闭查找 (Esc)");
    row->addWidget(label);
    row->addWidget(edt_Find, 1);
    row->addWidget(btn_Previous);
    row->addWidget(btn_Next);
    row->addWidget(chk_MatchCase);
    row->addWidget(lbl_Count, 1);
    row->addWidget(btn_Close);

    // Every edit searches again, so the bar follows the typing; an emptied box clears the marks
    // and the count inside Find.
    connect(edt_Find, &QLineEdit::textChanged, this, [this] { Find(false); });
    connect(chk_MatchCase, &QCheckBox::toggled, this, [this] { Find(false); });
    connect(btn_Next, &QToolButton::clicked, this, [this] { Find(false); });
    connect(btn_Previous, &QToolButton::clicked, this, [this] { Find(true); });
    connect(btn_Close, &QToolButton::clicked, this, [this] { Close(); });
    // The filter takes Enter, Shift+Enter and Esc before the edit handles them.
    edt_Find->installEventFilter(this);
    // The bar starts hidden and is first shown by ShowFor.
    hide();
}

void TFindBar::ShowFor(QWebEnginePage* page) {
    // When the bar moves to another page, the old page's marks are cleared first, since the bar
    // will not clear them there later.
    if (FPage && FPage != page) FPage->findText(QString());
    FPage = page;
    Follow(page);
    show();
    edt_Find->setFocus();
    edt_Find->selectAll();
    // The marks of what the box holds, on the page shown now.
    if (!edt_Find->text().isEmpty()) Find(false);
}

void TFindBar::Close() {
    if (FPage) FPage->findText(QString());
    lbl_Count->clear();
    hide();
}

void TFindBar::Follow(QWebEnginePage* page) {
    // The dynamic property marks a page as already connected, so showing the bar again for the
    // same page adds no second connection, which would call ShowResult twice for each result.
    if (!page || page->property("wdxFindFollowed").toBool()) return;
    page->setProperty("wdxFindFollowed", true);
    connect(page, &QWebEnginePage::findTextFinished, this,
            [this, page](const QWebEngineFindTextResult& result) {
                // Only the page the bar works for now.
                if (page == FPage) ShowResult(result);
            });
}

void TFindBar::Find(bool backward) {
    if (!FPage) return;
    const QString key = edt_Find->text();
    // An empty key clears the marks and the count instead of searching.
    if (key.isEmpty()) {
        FPage->findText(QString());
        lbl_Count->clear();
        return;
    }
    QWebEnginePage::FindFlags flags;
    if (backward) flags |= QWebEnginePage::FindBackward;
    if (chk_MatchCase->isChecked()) flags |= QWebEnginePage::FindCaseSensitively;
    FPage->findText(key, flags);
}

void TFindBar::ShowResult(const QWebEngineFindTextResult& result) {
    // A result can arrive after the box was emptied; in that case the label stays clear.
    if (edt_Find->text().isEmpty()) {
        lbl_Count->clear();
    } else if (result.numberOfMatches() == 0) {
        lbl_Count->setText("没有找到");
    } else {
        lbl_Count->setText(
            QString("第 %1 个，共 %2 个").arg(result.activeMatch()).arg(result.numberOfMatches()));
    }
}

bool TFindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edt_Find && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Return and the keypad Enter both count; Shift held becomes true and turns the search
            // backward.
            Find(key->modifiers() & Qt::ShiftModifier);
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            Close();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace wdx
