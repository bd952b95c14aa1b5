// The item models over a book's contents, without a window: consistency under Qt's model tester, the
// tree order they show, books nested deeper than the shown levels, and lines shown in place.
#include "window/ContentsModels.h"
#include "book/ContentServer.h"
#include "common/AnsiCodec.h"
#include "support/LoadedContents.h"

#include <QAbstractItemModelTester>
#include <gtest/gtest.h>

using namespace wdx;
using namespace wdx::test;

namespace {

// A chain `levels` deep with a sibling here and there (the chain goes on below it), then a second root.
std::string DeepToc(int levels) {
    std::string toc;
    int record = 2;
    for (int i = 0; i < levels; ++i) {
        toc += "<ul>\n" + TocEntry("L" + std::to_string(i), record++);
        if (i % 37 == 5) toc += TocEntry("S" + std::to_string(i), record++);
    }
    for (int i = 0; i < levels; ++i)
        toc += "</ul>\n";
    return toc + TocEntry("Root2", record) + "end\n";
}

// The rows of a model in pre-order, each with the level it is shown at.
void Walk(const QAbstractItemModel& model, const QModelIndex& parent, int level,
          std::vector<std::pair<const TContentNode*, int>>& out) {
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        out.emplace_back(TContentsTreeModel::NodeAt(index), level);
        Walk(model, index, level + 1, out);
    }
}

} // namespace

TEST(ContentsTreeModel, ShowsTheTreeInOrderAndFlattensBelowTheShownLevels) {
    const int deepest = TContentsTreeModel::kShownLevels;
    for (int levels : {3, deepest - 1, deepest, deepest + 1, deepest + 60}) {
        SCOPED_TRACE(levels);
        LoadedContents l(DeepToc(levels));
        TContentsTreeModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.SetContents(&l.model);

        std::vector<std::pair<const TContentNode*, int>> shown;
        Walk(model, {}, 0, shown);
        const std::vector<TContentNode*> order = l.model.NodesInOrder();
        ASSERT_EQ(shown.size(), order.size());
        for (size_t i = 0; i < order.size(); ++i) {
            const TContentNode* node = order[i];
            ASSERT_EQ(shown[i].first, node) << node->Text;
            // Shown at its own level, the deeper ones on the last shown level.
            EXPECT_EQ(shown[i].second, std::min(node->Level(), deepest)) << node->Text;
            const QModelIndex index = model.IndexOf(node);
            ASSERT_TRUE(index.isValid()) << node->Text;
            EXPECT_EQ(TContentsTreeModel::NodeAt(index), node);
            EXPECT_EQ(model.index(index.row(), 0, model.parent(index)), index) << node->Text;
            EXPECT_EQ(TContentsTreeModel::ItemAt(index), node->Data);
            EXPECT_EQ(ItemOfRow(index), node->Data);
            EXPECT_EQ(index.data().toString().toStdString(), node->Text);
        }
        EXPECT_EQ(model.rowCount(), 2);
        model.SetContents(nullptr);
        EXPECT_EQ(model.rowCount(), 0);
        EXPECT_FALSE(model.IndexOf(order.front()).isValid());
    }
}

TEST(ContentLinesModel, ShowsLinesInPlaceOrItsOwn) {
    LoadedContents l("<ul>\n" + TocEntry("b", 2) + TocEntry("A", 3) + TocEntry(Utf8ToGbk("中文"), 4) +
                     "</ul>\nend\n");
    TContentLinesModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.rowCount(), 0);
    model.SetLines(&l.model.Index);
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.LineAt(0), &l.model.Index[0]); // read where the server keeps it, not copied
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row) {
        texts << model.index(row).data().toString();
        EXPECT_EQ(ItemOfRow(model.index(row)), l.model.Index[row].Item);
    }
    EXPECT_EQ(texts, (QStringList{"A", "b", "中文"}));
    EXPECT_EQ(model.LineAt(3), nullptr);
    EXPECT_EQ(model.LineAt(-1), nullptr);

    // Lines of its own, as a result list keeps them: the shown lines are dropped first.
    model.Append({Utf8ToGbk("结果"), l.model.Index[2].Item});
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.index(0).data().toString(), "结果");
    EXPECT_EQ(ItemOfRow(model.index(0)), l.model.Index[2].Item);
    model.Clear();
    EXPECT_EQ(model.rowCount(), 0);
}
