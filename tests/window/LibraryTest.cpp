// The library window "书架" over real books in real folders: what it lists (books opened before, books in
// nested folders, a book with a password by its header only, no file that is not a book), filtering,
// sorting, opening by Enter, a deleted book greyed and removable, the list kept across a restart.
#include "WindowFixture.h"
#include "support/ImagePixels.h"

#include "common/AnsiCodec.h"
#include "library/LibraryBooks.h"
#include "window/LibraryModel.h"
#include "window/LibraryWindow.h"
#include "window/RecentFiles.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <algorithm>
#include <filesystem>

using namespace wdx;
using namespace wdx::test;

class Library : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        FolderDialogHook() = [this] { return folderAnswer; };
    }
    void TearDown() override {
        FolderDialogHook() = nullptr;
        WindowFixture::TearDown();
    }
    Tfm_Library& Lib() { return *window->fm_Library; }
    TLibraryModel& Model() { return *Lib().Model(); }
    // Waits until the list was read and every scan is done.
    bool WaitSettled() {
        return WaitUntil([&] { return Lib().Loaded() && Lib().PendingScans() == 0; });
    }
    QStringList Column(int column) {
        QStringList texts;
        for (int row = 0; row < Model().rowCount(); ++row)
            texts << Model().index(row, column).data().toString();
        return texts;
    }
    QStringList Titles() { return Column(0); }
    QStringList SortedTitles() {
        QStringList titles = Titles();
        titles.sort();
        return titles;
    }
    int RowOfTitle(const QString& title) { return static_cast<int>(Titles().indexOf(title)); }
    void AddFolder(const std::string& folder) {
        folderAnswer = QString::fromStdString(folder);
        Lib().btn_AddFolder->click();
    }
    void Restart() {
        window->close();
        window.reset();
        Start();
    }

    QString folderAnswer;
};

TEST_F(Library, FolderTreeGivesItsBooksFilteredSortedAndOpenedByEnter) {
    const std::string root = dir.File("书库");
    WriteSmallBook(root + "/hong.wdx", "红楼梦", "曹雪芹", {}, "<p>HONG</p>" + std::string(3000, ' '));
    WriteSmallBook(root + "/x/xi.wdx", "西游记", "吴承恩", {}, "<p>XI</p>");
    const std::string sanguo = WriteSmallBook(root + "/x/y/z/sanguo.wdx", "三国演义", "罗贯中", {},
                                              "<p>SANGUO</p>" + std::string(900, 'x'));
    WriteSmallBook(root + "/x/locked.wdx", "秘密之书", "无名氏", "secret", "<p>SECRET PAGE</p>");
    dir.Write("书库/x/y/fake.wdx", "not a book, only named like one");
    dir.Write("书库/notes.txt", "not named like a book");
    Start();
    QAbstractItemModelTester tester(&Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(WaitSettled());
    EXPECT_EQ(Model().rowCount(), 0);

    AddFolder(root);
    ASSERT_TRUE(WaitUntil([&] { return Model().rowCount() == 4 && Lib().PendingScans() == 0; }))
        << Titles().join(",").toStdString();
    EXPECT_EQ(SortedTitles(), (QStringList{"三国演义", "秘密之书", "红楼梦", "西游记"}));
    // The book with a password shows its header and asked for nothing.
    EXPECT_EQ(Model().index(RowOfTitle("秘密之书"), 1).data().toString(), "无名氏");
    EXPECT_TRUE(passwordPrompts.empty());

    // The filter: a title fragment, an author, another script, another case of a file name.
    const std::pair<QString, QStringList> filters[] = {
        {"游记", {"西游记"}},
        {"曹雪", {"红楼梦"}},
        {"紅樓", {"红楼梦"}},
        {"SANGUO", {"三国演义"}},
        {"无名", {"秘密之书"}},
        {"红楼 罗贯中", {}},
        {"", {"三国演义", "秘密之书", "红楼梦", "西游记"}},
    };
    for (const auto& [text, expected] : filters) {
        Lib().edt_Filter->setText(text);
        QStringList titles = Titles();
        titles.sort();
        EXPECT_EQ(titles, expected) << text.toStdString();
    }

    // Sorted by size, both ways: the files' own sizes decide.
    std::vector<std::pair<int64_t, QString>> bySize;
    for (int row = 0; row < Model().rowCount(); ++row)
        bySize.emplace_back(Model().EntryAt(row)->Book.Stamp.Size, Model().index(row, 0).data().toString());
    std::sort(bySize.begin(), bySize.end());
    QStringList expected;
    for (const auto& [size, title] : bySize)
        expected << title;
    Lib().tv_Library->sortByColumn(2, Qt::AscendingOrder);
    EXPECT_EQ(Titles(), expected);
    Lib().tv_Library->sortByColumn(2, Qt::DescendingOrder);
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(Titles(), expected);

    // What the user sees (build-test/screenshots/library.png).
    window->act_Library->trigger();
    ASSERT_TRUE(Lib().isVisible());
    EXPECT_TRUE(Lib().tv_Library->header()->isVisible()); // the columns' captions, sortable by a click
    Lib().resize(860, 300);
    Lib().tv_Library->selectionModel()->select(Model().index(1, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QDir().mkpath(WDX_BINARY_DIR "/screenshots");
    {
        const QImage shot = Lib().grab().toImage();
        EXPECT_TRUE(shot.save(WDX_BINARY_DIR "/screenshots/library.png"));
        // The rows are on the screen.
        QWidget* rows = Lib().tv_Library->viewport();
        const QRect area(rows->mapTo(&Lib(), QPoint(0, 0)) * shot.devicePixelRatio(),
                         rows->size() * shot.devicePixelRatio());
        EXPECT_GT(CountPixels(shot, area, IsInk), 100);
    }

    // Enter on a row opens its book in the reader.
    Lib().edt_Filter->setText("三国");
    ASSERT_EQ(Model().rowCount(), 1);
    Lib().tv_Library->setFocus();
    Lib().tv_Library->setCurrentIndex(Model().index(0, 0));
    QTest::keyClick(Lib().tv_Library, Qt::Key_Return);
    ASSERT_TRUE(WaitText("SANGUO"));
    EXPECT_EQ(window->Server().Book()->FileName(), sanguo);
    EXPECT_FALSE(Model().index(0, 3).data().toString().isEmpty()); // read just now
}

TEST_F(Library, BooksOpenedBeforeAreListedAndTheListOutlivesARestart) {
    const std::string fromHistory = WriteSmallBook(dir.File("old/history.wdx"), "旧书", "甲");
    const std::string opened = WriteSmallBook(dir.File("new/opened.wdx"), "新书", "乙");
    const std::string gone = dir.File("old/gone.wdx");
    // An address history from before the library, with a book that no longer exists.
    ASSERT_TRUE(SaveRecentURLs(QString::fromStdString(Home(kRecentURLsFileName)),
                               {Utf8ToGbk(fromHistory), Utf8ToGbk(gone), "http://example.test/"}));
    Start();
    ASSERT_TRUE(WaitSettled());
    EXPECT_EQ(Titles(), QStringList{"旧书"});
    EXPECT_TRUE(Model().index(0, 3).data().toString().isEmpty()); // not read since the library knows it

    window->OpenWdx(Utf8ToGbk(opened));
    ASSERT_TRUE(WaitText("page"));
    EXPECT_EQ(SortedTitles(), (QStringList{"新书", "旧书"}));
    EXPECT_FALSE(Model().index(RowOfTitle("新书"), 3).data().toString().isEmpty());

    Restart();
    ASSERT_TRUE(WaitSettled());
    EXPECT_EQ(SortedTitles(), (QStringList{"新书", "旧书"}));
    EXPECT_FALSE(Model().index(RowOfTitle("新书"), 3).data().toString().isEmpty());
    // The keyboard opens the library; the menu names its key.
    EXPECT_EQ(window->act_Library->shortcut(), QKeySequence(Qt::Key_F9));
    EXPECT_TRUE(window->mm1File->actions().contains(window->act_Library));
    window->activateWindow();
    QTest::keyClick(window.get(), Qt::Key_F9);
    EXPECT_TRUE(WaitUntil([&] { return Lib().isVisible(); }));
}

TEST_F(Library, DeletedBookIsGreyedAndOnlyItCanBeRemoved) {
    const std::string root = dir.File("lib");
    WriteSmallBook(root + "/keep.wdx", "留下", "");
    const std::string doomed = WriteSmallBook(root + "/sub/doomed.wdx", "删掉", "");
    Start();
    ASSERT_TRUE(WaitSettled());
    AddFolder(root);
    ASSERT_TRUE(WaitUntil([&] { return Model().rowCount() == 2 && Lib().PendingScans() == 0; }));
    std::filesystem::remove(doomed);

    Restart();
    QAbstractItemModelTester tester(&Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(WaitUntil([&] {
        return Lib().Loaded() && Lib().PendingScans() == 0 && RowOfTitle("删掉") >= 0 &&
               Model().EntryAt(RowOfTitle("删掉"))->Missing;
    }));
    const QColor grey = QApplication::palette().color(QPalette::Disabled, QPalette::Text);
    EXPECT_EQ(Model().index(RowOfTitle("删掉"), 0).data(Qt::ForegroundRole).value<QColor>(), grey);
    EXPECT_FALSE(Model().index(RowOfTitle("留下"), 0).data(Qt::ForegroundRole).isValid());
    Lib().ShowLibrary();
    Lib().resize(860, 200);
    QDir().mkpath(WDX_BINARY_DIR "/screenshots");
    {
        const QImage shot = Lib().grab().toImage();
        EXPECT_TRUE(shot.save(WDX_BINARY_DIR "/screenshots/library-missing.png"));
        // The rows are on the screen.
        QWidget* rows = Lib().tv_Library->viewport();
        const QRect area(rows->mapTo(&Lib(), QPoint(0, 0)) * shot.devicePixelRatio(),
                         rows->size() * shot.devicePixelRatio());
        EXPECT_GT(CountPixels(shot, area, IsInk), 100);
    }

    // A book that is there stays; the missing one goes, and stays gone after a restart.
    Lib().tv_Library->selectAll();
    Lib().btn_Remove->click();
    EXPECT_EQ(Titles(), QStringList{"留下"});
    Restart();
    ASSERT_TRUE(WaitSettled());
    EXPECT_EQ(Titles(), QStringList{"留下"});
}

TEST_F(Library, TheCountFollowsTheRowsWhateverAddsThem) {
    const std::string listed = WriteSmallBook(dir.File("a/listed.wdx"), "书甲", "");
    const std::string opened = WriteSmallBook(dir.File("b/opened.wdx"), "书乙", "");
    ASSERT_TRUE(SaveRecentURLs(QString::fromStdString(Home(kRecentURLsFileName)), {Utf8ToGbk(listed)}));
    Start();
    ASSERT_TRUE(WaitSettled());
    EXPECT_EQ(Lib().lbl_Count->text(), "共 1 本");
    // A book opened that the list did not hold: one more row, and the count says so at once.
    window->OpenWdx(Utf8ToGbk(opened));
    ASSERT_TRUE(WaitText("page"));
    EXPECT_EQ(Model().rowCount(), 2);
    EXPECT_EQ(Lib().lbl_Count->text(), "共 2 本");
    Lib().edt_Filter->setText("书乙");
    EXPECT_EQ(Lib().lbl_Count->text(), "共 2 本，显示 1 本");
}

TEST_F(Library, TwoBooksOfOneNameAreToldApartByTheirFolders) {
    WriteSmallBook(dir.File("books/甲/同名.wdx"), "同名书", "");
    WriteSmallBook(dir.File("books/乙/同名.wdx"), "同名书", "");
    // A file name that looks like markup is shown as it is in the tool tip.
    WriteSmallBook(dir.File("books/丙/<img src=x>粗.wdx"), "标记", "");
    Start();
    ASSERT_TRUE(WaitSettled());
    AddFolder(dir.File("books"));
    ASSERT_TRUE(WaitUntil([&] { return Model().rowCount() == 3 && Lib().PendingScans() == 0; }));
    const int folder = static_cast<int>(TBookColumn::Folder);
    EXPECT_EQ(Model().headerData(folder, Qt::Horizontal).toString(), "位置");
    QStringList folders = Column(folder);
    folders.sort();
    QStringList expected{QString::fromStdString(dir.File("books/丙")),
                         QString::fromStdString(dir.File("books/乙")),
                         QString::fromStdString(dir.File("books/甲"))};
    expected.sort();
    EXPECT_EQ(folders, expected) << folders.join('|').toStdString() << " / "
                                 << expected.join('|').toStdString();
    for (int row = 0; row < Model().rowCount(); ++row) {
        const QString tip = Model().index(row, 0).data(Qt::ToolTipRole).toString();
        const QString path = QString::fromStdString(Model().EntryAt(row)->Book.Path);
        // The whole path, as plain text whatever the name holds.
        EXPECT_TRUE(tip.contains(path.toHtmlEscaped())) << tip.toStdString();
        EXPECT_FALSE(tip.contains("<img")) << tip.toStdString();
    }
    // What the user sees (build-test/screenshots/library-folders.png).
    Lib().ShowLibrary();
    ASSERT_TRUE(WaitSettled());
    Lib().resize(960, 220);
    QDir().mkpath(WDX_BINARY_DIR "/screenshots");
    EXPECT_TRUE(Lib().grab().save(WDX_BINARY_DIR "/screenshots/library-folders.png"));

    // Sorted by folder, both ways.
    Lib().tv_Library->sortByColumn(folder, Qt::AscendingOrder);
    QStringList sorted = Column(folder);
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(),
                               [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); }));
    Lib().tv_Library->sortByColumn(folder, Qt::DescendingOrder);
    QStringList reversed = Column(folder);
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(reversed, sorted);
}

TEST_F(Library, AVanishedBookIsGreyedWhenTheReaderNotices) {
    const std::string root = dir.File("lib");
    const std::string atOpen = WriteSmallBook(root + "/open.wdx", "打开时发现", "");
    const std::string atScan = WriteSmallBook(root + "/scan.wdx", "查看时发现", "");
    Start();
    ASSERT_TRUE(WaitSettled());
    AddFolder(root);
    ASSERT_TRUE(WaitUntil([&] { return Model().rowCount() == 2 && Lib().PendingScans() == 0; }));
    const QColor grey = QApplication::palette().color(QPalette::Disabled, QPalette::Text);

    // Opened from the list after its file went: greyed at once, and the reader says the file is gone.
    std::filesystem::remove(atOpen);
    Lib().edt_Filter->setText("打开时");
    ASSERT_EQ(Model().rowCount(), 1);
    const size_t before = messages.Requests().size();
    Lib().tv_Library->setCurrentIndex(Model().index(0, 0));
    emit Lib().tv_Library->doubleClicked(Model().index(0, 0));
    EXPECT_TRUE(Model().EntryAt(0)->Missing);
    EXPECT_EQ(Model().index(0, 0).data(Qt::ForegroundRole).value<QColor>(), grey);
    EXPECT_GT(messages.Requests().size(), before);
    Lib().edt_Filter->clear();

    // Gone while the library was closed: greyed when the library is shown, without a restart.
    std::filesystem::remove(atScan);
    Lib().ShowLibrary();
    ASSERT_TRUE(WaitUntil([&] {
        const int row = RowOfTitle("查看时发现");
        return Lib().PendingScans() == 0 && row >= 0 && Model().EntryAt(row)->Missing;
    }));
    EXPECT_EQ(Model().index(RowOfTitle("查看时发现"), 0).data(Qt::ForegroundRole).value<QColor>(), grey);
}

TEST_F(Library, AFolderIsRemovedWithItsUnreadBooks) {
    const std::string root = dir.File("lib");
    WriteSmallBook(root + "/unread.wdx", "未读", "");
    const std::string read = WriteSmallBook(root + "/read.wdx", "读过", "");
    const std::string other = dir.File("other");
    WriteSmallBook(other + "/stay.wdx", "别处", "");
    Start();
    ASSERT_TRUE(WaitSettled());
    AddFolder(root);
    AddFolder(other);
    ASSERT_TRUE(WaitUntil([&] { return Model().rowCount() == 3 && Lib().PendingScans() == 0; }));
    window->OpenWdx(Utf8ToGbk(read));
    ASSERT_TRUE(WaitText("page"));

    // The folder menu lists the library's folders; choosing one removes it.
    QMenu* menu = Lib().btn_RemoveFolder->menu();
    ASSERT_NE(menu, nullptr);
    emit menu->aboutToShow();
    QStringList entries;
    for (QAction* a : menu->actions())
        entries << a->text();
    EXPECT_EQ(entries, (QStringList{QString::fromStdString(root), QString::fromStdString(other)}));
    menu->actions().front()->trigger();
    EXPECT_EQ(SortedTitles(), (QStringList{"别处", "读过"}));
    EXPECT_EQ(Lib().lbl_Count->text(), "共 2 本");

    // A later look through the folders does not bring them back, nor does a restart.
    Lib().ShowLibrary();
    ASSERT_TRUE(WaitSettled());
    EXPECT_EQ(SortedTitles(), (QStringList{"别处", "读过"}));
    Restart();
    ASSERT_TRUE(WaitSettled());
    EXPECT_EQ(SortedTitles(), (QStringList{"别处", "读过"}));
    emit Lib().btn_RemoveFolder->menu()->aboutToShow();
    EXPECT_EQ(Lib().btn_RemoveFolder->menu()->actions().size(), 1);
}
