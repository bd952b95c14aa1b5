// The contents tree `tv_dirlist`, the index `lst_Indexs` and the resource list `lst_ResList`: views over
// models of the open book's contents, the tree following the pages, stepping through the contents and
// the index prefix match.
#include "window/WDXReader3.h"

#include "common/PageControl.h"
#include "webview/GbkText.h"
#include "window/EnterKey.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeView>

namespace wdx {

namespace {

// Node images by state (closed folder, open folder, page: made once and shared by every row) and
// colours: the current node blue, the others green, white while drawn selected.
class TContentsDelegate : public QStyledItemDelegate {
public:
    explicit TContentsDelegate(QTreeView* view)
        : QStyledItemDelegate(view), view_(view),
          closed_(view->style()->standardIcon(QStyle::SP_DirClosedIcon)),
          open_(view->style()->standardIcon(QStyle::SP_DirOpenIcon)),
          page_(view->style()->standardIcon(QStyle::SP_FileIcon)) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const QIcon& icon = !index.model()->hasChildren(index) ? page_
                            : view_->isExpanded(index)         ? open_
                                                               : closed_;
        option->features |= QStyleOptionViewItem::HasDecoration;
        option->icon = icon;
        option->decorationSize = icon.actualSize(option->decorationSize);
        const bool current = view_->currentIndex() == index;
        option->palette.setColor(QPalette::Text, current ? QColor(0, 0, 255) : QColor(0, 128, 0));
        option->palette.setColor(QPalette::HighlightedText, Qt::white);
    }

private:
    QTreeView* view_;
    QIcon closed_, open_, page_;
};

} // namespace

void Tfm_WDXReader3::SetUpContentsViews() {
    FTreeModel = new TContentsTreeModel(this);
    FIndexModel = new TContentLinesModel(this);
    FResourceModel = new TContentLinesModel(this);
    tv_dirlist->setModel(FTreeModel);
    tv_dirlist->setItemDelegate(new TContentsDelegate(tv_dirlist));
    // Rows of one height, and lists of one item size: the views never measure rows they do not show.
    tv_dirlist->setUniformRowHeights(true);
    lst_Indexs->setModel(FIndexModel);
    lst_Indexs->setUniformItemSizes(true);
    lst_ResList->setModel(FResourceModel);
    lst_ResList->setUniformItemSizes(true);

    connect(tv_dirlist, &QTreeView::clicked, this, [this] { tv_dirlistClick(); });
    tv_dirlist->installEventFilter(this);
    connect(lst_Indexs, &QListView::doubleClicked, this, [this] { ShowIndexLine(); });
    connect(btn_SearchIndexKey, &QPushButton::clicked, this, [this] { ShowIndexLine(); });
    connect(lst_Indexs, &QListView::clicked, this,
            [this](const QModelIndex& line) { lbledt_IndexKey->setText(line.data().toString()); });
    lst_Indexs->installEventFilter(this);
    lbledt_IndexKey->installEventFilter(this);
    // Text from an input method arrives without key releases.
    connect(lbledt_IndexKey, &QLineEdit::textEdited, this, [this] { lbledt_IndexKeyKeyUp(); });
}

bool Tfm_WDXReader3::ContentsViewKey(QObject* watched, QEvent* event) {
    if (watched == tv_dirlist && event->type() == QEvent::KeyPress && IsEnterKey(event)) {
        tv_dirlistClick();
        return true;
    }
    if (watched == lst_Indexs && event->type() == QEvent::KeyPress && IsEnterKey(event) &&
        lst_Indexs->currentIndex().isValid()) {
        ShowIndexLine();
        return true;
    }
    if (watched == lbledt_IndexKey && event->type() == QEvent::KeyRelease &&
        !static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
        if (IsEnterKey(event)) {
            ShowIndexLine();
        } else {
            lbledt_IndexKeyKeyUp();
        }
    }
    return false;
}

void Tfm_WDXReader3::ShowContents(bool show) {
    FTreeModel->SetContents(show ? &FContents : nullptr);
    FIndexModel->SetLines(show ? &FContents.Index : nullptr);
    FResourceModel->SetLines(show ? &FContents.Resources : nullptr);
}

void Tfm_WDXReader3::ShowFirstPage() {
    // The contents tab lies inside the side bar's books tab: both come to the front, or a book opened
    // while the recommendations are in front would show them instead of its contents.
    pgc_navTree->setCurrentWidget(tbs_Books);
    pgc_Nave->setCurrentWidget(tbs_WdxDir);
    const QModelIndex first = FTreeModel->IndexOf(FContents.FirstNodeWithItem());
    if (!first.isValid()) return;
    tv_dirlist->expand(first);
    tv_dirlist->setCurrentIndex(first);
    QCoreApplication::processEvents();
    tv_dirlistClick();
}

void Tfm_WDXReader3::tv_dirlistClick() {
    if (!dm_wdxServer->Book()) return;
    const QModelIndex node = tv_dirlist->currentIndex();
    if (node.isValid()) ShowEntry(ItemOfRow(node), "");
}

void Tfm_WDXReader3::ShowIndexLine() {
    const QModelIndex line = lst_Indexs->currentIndex();
    if (line.isValid()) ShowEntry(ItemOfRow(line), "");
}

void Tfm_WDXReader3::ExpandContents(bool collapse) {
    if (FTreeModel->rowCount() == 0) return;
    if (collapse) {
        tv_dirlist->collapseAll();
    } else {
        tv_dirlist->expandAll();
    }
}

void Tfm_WDXReader3::SelectContentsNode(TContentItem* item) {
    if (!item || !item->Node) return;
    const QModelIndex node = FTreeModel->IndexOf(item->Node);
    if (!node.isValid() || tv_dirlist->currentIndex() == node) return;
    tv_dirlist->setCurrentIndex(node);
    tv_dirlist->expand(node);
    tv_dirlist->scrollTo(node);
}

void Tfm_WDXReader3::StepContents(bool forward) {
    if (FContents.Roots.empty() || !FTreeModel->Contents()) return;
    const TContentNode* from = TContentsTreeModel::NodeAt(tv_dirlist->currentIndex());
    if (!from) from = FContents.Roots.front().get();
    const TContentNode* next = forward ? FContents.NextInOrder(from) : FContents.PrevInOrder(from);
    if (!next) return;
    tv_dirlist->setCurrentIndex(FTreeModel->IndexOf(next));
    tv_dirlistClick();
}

void Tfm_WDXReader3::lbledt_IndexKeyKeyUp() {
    if (!FIndexModel->rowCount()) return;
    const int row = FContents.FindIndexPrefix(ToGbk(lbledt_IndexKey->text()));
    if (row >= 0) lst_Indexs->setCurrentIndex(FIndexModel->index(row));
}

} // namespace wdx
