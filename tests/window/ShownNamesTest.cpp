// File names and titles are hostile: in the library's tooltip a file name that looks like markup shows
// as it is, and characters that reorder text (U+202E and its kind) are shown written out in the library,
// on the tabs and in the window's caption, so that no name can pass for another extension.
#include "WindowFixture.h"

#include "library/LibraryBooks.h"
#include "window/LibraryModel.h"
#include "window/LibraryWindow.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>
#include <QTreeView>

using namespace wdx;
using namespace wdx::test;

namespace {

// "粗体" + RIGHT-TO-LEFT OVERRIDE + "txt.wdx": shown bare, it reads as a name ending in ".txt".
const QString kSpoofed = QString::fromUtf8("<b>粗体\u202Etxt.wdx");
const QString kShownSpoofed = QString::fromUtf8("<b>粗体<U+202E>txt.wdx");

bool HasBidiControl(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() == 0x202E || c.unicode() == 0x2066 || c.unicode() == 0x200F) return true;
    return false;
}

// The text of the tooltip on screen as the user reads it.
QString ShownToolTip() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* label = qobject_cast<QLabel*>(top);
        if (!label || !top->inherits("QTipLabel") || !top->isVisible()) continue;
        if (label->textFormat() == Qt::PlainText ||
            (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(label->text())))
            return label->text();
        QTextDocument document;
        document.setHtml(label->text());
        return document.toPlainText();
    }
    return {};
}

} // namespace

class ShownNames : public WindowFixture {};

TEST_F(ShownNames, LibraryTooltipIsPlainAndReorderingCharactersAreWrittenOut) {
    const std::string path = dir.File("books/") + kSpoofed.toStdString();
    // No title: the caption names the book by its file. (Titles are GBK text, which has no such characters.)
    ASSERT_FALSE(WriteSmallBook(path, "", "某人", {}, "<p>SPOOF PAGE</p>").empty());
    Start({QString::fromStdString(path)});
    ASSERT_TRUE(WaitText("SPOOF PAGE"));
    window->act_Library->trigger();
    Tfm_Library& library = *window->fm_Library;
    TLibraryModel& model = *library.Model();
    ASSERT_TRUE(WaitUntil([&] { return library.Loaded() && model.rowCount() == 1; }));

    const int fileColumn = static_cast<int>(TBookColumn::FileName);
    EXPECT_EQ(model.index(0, fileColumn).data().toString(), kShownSpoofed);

    // The tooltip of the file name's cell, shown by resting the pointer on it.
    QTreeView* view = library.tv_Library;
    const QRect cell = view->visualRect(model.index(0, fileColumn));
    ASSERT_TRUE(cell.isValid());
    QHelpEvent hover(QEvent::ToolTip, cell.center(), view->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(view->viewport(), &hover);
    ASSERT_TRUE(WaitUntil([] { return !ShownToolTip().isEmpty(); }));
    const QString tip = ShownToolTip();
    EXPECT_TRUE(tip.endsWith(kShownSpoofed)) << tip.toStdString();
    EXPECT_FALSE(HasBidiControl(tip));
    QToolTip::hideText();

    // The tab of a page without a title and the caption of a book without one show the file name.
    EXPECT_TRUE(WaitUntil([&] { return window->pgc_Main->tabText(0).contains(kShownSpoofed); }))
        << window->pgc_Main->tabText(0).toStdString();
    EXPECT_FALSE(HasBidiControl(window->pgc_Main->tabText(0)));
    EXPECT_TRUE(WaitUntil([&] { return window->windowTitle().contains(kShownSpoofed); }))
        << window->windowTitle().toStdString();
    EXPECT_FALSE(HasBidiControl(window->windowTitle()));
}
