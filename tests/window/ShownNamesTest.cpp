// File names are hostile: in the library's tooltip a file name that looks like markup shows as it is, and
// characters that reorder text (U+202E and its kind) are shown written out, so that no name can pass for
// another extension.
#include "WindowFixture.h"

#include "library/LibraryBooks.h"
#include "window/LibraryModel.h"
#include "window/LibraryWindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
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

class ShownNames : public WindowFixture {
protected:
    void TearDown() override {
        FolderDialogHook() = nullptr;
        WindowFixture::TearDown();
    }
};

TEST_F(ShownNames, LibraryTooltipIsPlainAndReorderingCharactersAreWrittenOut) {
    // Found in a folder the library is given: the reader's GBK paths cannot name such a file to open it.
    const std::string folder = dir.File("books");
    ASSERT_FALSE(WriteSmallBook(folder + "/" + kSpoofed.toStdString(), "书名", "某人").empty());
    Start();
    Tfm_Library& library = *window->fm_Library;
    TLibraryModel& model = *library.Model();
    FolderDialogHook() = [&] { return QString::fromStdString(folder); };
    window->act_Library->trigger();
    ASSERT_TRUE(WaitUntil([&] { return library.Loaded(); }));
    library.btn_AddFolder->click();
    ASSERT_TRUE(WaitUntil([&] { return model.rowCount() == 1 && library.PendingScans() == 0; }));

    const int fileColumn = static_cast<int>(TBookColumn::FileName);
    EXPECT_EQ(model.index(0, fileColumn).data().toString(), kShownSpoofed);

    // The tooltip of the file name's cell, as the view shows it when the pointer rests there.
    QTreeView* view = library.tv_Library;
    const QRect cell = view->visualRect(model.index(0, fileColumn));
    ASSERT_TRUE(cell.isValid());
    QHelpEvent hover(QEvent::ToolTip, cell.center(), view->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(view->viewport(), &hover);
    ASSERT_TRUE(WaitUntil([] { return !ShownToolTip().isEmpty(); }));
    const QString tip = ShownToolTip();
    EXPECT_TRUE(tip.endsWith(kShownSpoofed)) << tip.toStdString();
    EXPECT_FALSE(HasBidiControl(tip));
    // What the user sees (build-test/screenshots/library-names.png).
    library.resize(860, 300);
    QDir().mkpath(WDX_BINARY_DIR "/screenshots");
    EXPECT_TRUE(library.grab().save(WDX_BINARY_DIR "/screenshots/library-names.png"));
    QToolTip::hideText();
}
