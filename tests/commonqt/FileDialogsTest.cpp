// The toolkit's open dialog: the detailed list shows whole sizes, types and dates, and the chosen file comes
// back.
#include "common/FileDialogs.h"
#include "CommonQtTestSupport.h"

#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace wdx;
using namespace wdx::test;

namespace {

// The texts of the file's row that its column cuts: "column: text" for each.
QStringList CutTexts(QFileDialog& dialog, const QString& file) {
    QStringList cut;
    auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!tree) return {"no detailed list"};
    tree->setFocus();
    dialog.setViewMode(QFileDialog::Detail);
    QAbstractItemModel* model = tree->model();
    QModelIndex row;
    if (!QTest::qWaitFor([&] {
            const QModelIndexList hits = model->match(model->index(0, 0, tree->rootIndex()), Qt::DisplayRole,
                                                      QFileInfo(file).fileName(), 1, Qt::MatchExactly);
            if (hits.isEmpty()) return false;
            row = hits.front();
            return !model->index(row.row(), 3, row.parent()).data().toString().isEmpty();
        }))
        return {"the file is not listed"};
    const QFontMetrics fm(tree->font());
    for (int column = 1; column <= 3; ++column) {
        const QString text = model->index(row.row(), column, row.parent()).data().toString();
        // The item's text margins, as the style's item views keep them.
        const int margins = (tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1) * 2;
        if (fm.horizontalAdvance(text) + margins > tree->columnWidth(column))
            cut << QStringLiteral("%1: %2 in %3 px").arg(column).arg(text).arg(tree->columnWidth(column));
    }
    return cut;
}

} // namespace

TEST(FileDialogs, OpenDialogColumnsShowWholeTextsAndTheChosenFileComesBack) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("一本很长名字的电子书.wdx"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QByteArray(11 * 1024 + 300, 'x'));
    out.close();
    const QString filter = QStringLiteral("Wdx File(*.wdx);;All File(*.*)");

    QStringList cut{"the dialog was not shown"};
    WhenModalShown([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog) return;
        // The dialog reads the folder in the background; the columns may widen meanwhile.
        // What is still cut after the wait is reported below.
        (void)QTest::qWaitFor([&] { return (cut = CutTexts(*dialog, file)).isEmpty(); }, 3000);
        dialog->selectFile(file);
        static_cast<QDialog*>(dialog)->accept();
    });
    EXPECT_EQ(AskOpenFileName(nullptr, QString(), dir.path(), filter), file);
    EXPECT_TRUE(cut.isEmpty()) << cut.join("; ").toStdString();
}
