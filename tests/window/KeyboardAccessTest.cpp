// The window from the keyboard and through a screen reader: every control that takes the focus has a
// Chinese accessible name (the window and its dialogs, walked through the accessibility interface), Tab and
// Shift+Tab go round the side bar, the address box, the search words and the page, a book's page has the
// focus once it opened, and the keys switch the browsing tabs from anywhere.
#include "WindowFixture.h"
#include "commonqt/CommonQtTestSupport.h"
#include "window/FindBar.h"

#include <QToolBar>

#include "book/BookWriter.h"
#include "common/About.h"
#include "common/AnsiCodec.h"
#include "common/InputDialog.h"
#include "common/PageControl.h"
#include "support/GbkLiteral.h"

#include <QAccessible>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

#include <filesystem>

using namespace wdx;
using namespace wdx::test;

namespace {

// Two pages, the first with one link.
std::string PackKeysBook(const std::string& file) {
    TBookFields fields;
    fields.Title = G("键盘书");
    TBookWriter w(fields);
    const int32_t one = w.AddRecord(G("<html><head><meta charset=\"gbk\"><title>第一页</title></head>"
                                      "<body><p>第一页正文</p><a href=\"two.htm\">下一页</a></body></html>"));
    const int32_t two = w.AddRecord(
        G("<html><head><meta charset=\"gbk\"><title>第二页</title></head><body>第二页正文</body></html>"));
    w.Contents().push_back({G("第一页"), "one.htm", one, {}});
    w.Contents().push_back({G("第二页"), "two.htm", two, {}});
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    EXPECT_TRUE(w.WriteFile(file));
    return file;
}

bool HasChinese(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF) return true;
    return false;
}

QString Describe(QAccessibleInterface* node) {
    QObject* object = node->object();
    QString what =
        object ? (object->objectName().isEmpty() ? QString::fromLatin1(object->metaObject()->className())
                                                 : object->objectName())
               : QStringLiteral("role %1").arg(node->role());
    return what + QStringLiteral(" \"") + node->text(QAccessible::Name) + QLatin1Char('"');
}

// Walks the controls under `node` that take the keyboard focus. A control needs a Chinese name; an item
// of a list or tree (a book's title, an address) needs a name at all. Hidden ones count too (a tab in the
// background). A page's document is the book's own: the walk names the browser and stops there.
struct FocusWalk {
    int focusable = 0;
    QStringList unnamed; // by their paths
};

void Visit(QAccessibleInterface* node, const QString& path, FocusWalk& walk, int depth = 0) {
    if (!node || !node->isValid() || depth > 40) return;
    const QString here = path + QLatin1Char('/') + Describe(node);
    auto* widget = qobject_cast<QWidget*>(node->object());
    const bool control = widget && QAccessible::queryAccessibleInterface(widget) == node;
    const QString name = node->text(QAccessible::Name);
    if (node->state().focusable) {
        ++walk.focusable;
        if (control ? !HasChinese(name) : name.trimmed().isEmpty()) walk.unnamed << here;
    }
    if (qobject_cast<QWebEngineView*>(node->object())) return;
    for (int i = 0; i < node->childCount(); ++i)
        Visit(node->child(i), here, walk, depth + 1);
}

// The unnamed controls under `root`; fails when the walk finds fewer than `atLeast` that take the focus.
QStringList UnnamedIn(QWidget* root, int atLeast) {
    FocusWalk walk;
    Visit(QAccessible::queryAccessibleInterface(root), QString(), walk);
    EXPECT_GE(walk.focusable, atLeast) << root->objectName().toStdString();
    return walk.unnamed;
}

class KeyboardAccess : public WindowFixture {
protected:
    void OpenAndWait(const std::string& file) {
        window->OpenWdx(Utf8ToGbk(file));
        ASSERT_NE(window->Server().Book(), nullptr);
        ASSERT_TRUE(WaitText("第一页正文"));
    }
    void Activate() {
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == window.get(); }));
    }
    // Where the focus is, as the landmarks of the window.
    QString Landmark() {
        QWidget* focus = QApplication::focusWidget();
        Tfm_WDXReader3& w = *window;
        if (!focus) return QStringLiteral("none");
        if (w.pgc_navTree->isAncestorOf(focus)) return QStringLiteral("side");
        if (focus == w.cbb_url || w.cbb_url->isAncestorOf(focus)) return QStringLiteral("address");
        if (focus == w.cbb_Key || w.cbb_Key->isAncestorOf(focus)) return QStringLiteral("key");
        if (w.UpdateActiveBrowser() && w.ActiveBrowser()->Widget()->isAncestorOf(focus))
            return QStringLiteral("page");
        if (w.ActiveBrowser() && focus == w.ActiveBrowser()->Widget()) return QStringLiteral("page");
        return focus->objectName().isEmpty() ? QString::fromLatin1(focus->metaObject()->className())
                                             : focus->objectName();
    }
    // Presses `key` until the focus has been round the window once (back at the landmark it started
    // from), and gives the landmarks in the order they were reached.
    QStringList Round(Qt::Key key, Qt::KeyboardModifiers mods) {
        const QString start = Landmark();
        QStringList seen{start};
        for (int press = 0; press < 40; ++press) {
            QWidget* before = QApplication::focusWidget();
            QTest::keyClick(before, key, mods);
            // Inside the page the engine moves the focus, through its links and then out of the page.
            WaitUntil([&] { return QApplication::focusWidget() != before; }, 3000);
            const QString now = Landmark();
            if (now != seen.back()) seen << now;
            if (now == start && seen.size() > 1) break;
        }
        return seen;
    }
};

TEST_F(KeyboardAccess, EveryControlThatTakesTheFocusHasAChineseName) {
    Tfm_WDXReader3& w = Start();
    OpenAndWait(PackKeysBook(dir.File("books/k.wdx")));
    w.NewBrowserTab();
    QStringList missing = UnnamedIn(&w, 25);

    // The dialogs: the password question, the about box, the navigation bar and the page's find box.
    InputDialogHook() = nullptr;
    WhenModalShown([&](QWidget* dialog) {
        missing << UnnamedIn(dialog, 3); // the box, "确定", "取消"
        static_cast<QDialog*>(dialog)->reject();
    });
    QString value;
    InputDialog("输入密码", "请输入密码：   ", value, true, &w);
    WhenModalShown([&](QWidget* about) {
        missing << UnnamedIn(about, 1); // "关闭"
        about->close();
    });
    ShowAbout("WDXReader3", w.Color(), &w);
    w.mniN_NavForm->trigger();
    ASSERT_TRUE(WaitUntil([&] { return w.tlb_Nav->isVisible(); }));
    missing << UnnamedIn(w.tlb_Nav, 0);
    w.pgc_Main->setCurrentIndex(0);
    w.act_WDXSearch->trigger();
    ASSERT_TRUE(WaitUntil([&] { return w.pnl_Find->isVisible(); }));
    missing << UnnamedIn(w.pnl_Find, 5); // the box, the check box, three buttons
    w.pnl_Find->Close();
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char('\n')).toStdString();
}

TEST_F(KeyboardAccess, TabAndShiftTabGoRoundTheSideBarAddressSearchWordsAndPage) {
    Tfm_WDXReader3& w = Start();
    OpenAndWait(PackKeysBook(dir.File("books/k.wdx")));
    Activate();
    w.tv_dirlist->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == w.tv_dirlist; }));

    const QStringList forward = Round(Qt::Key_Tab, Qt::NoModifier);
    const QStringList landmarks{"side", "address", "key", "page"};
    QStringList reached;
    for (const QString& l : forward)
        if (landmarks.contains(l) && !reached.contains(l)) reached << l;
    EXPECT_EQ(reached, landmarks) << forward.join(" > ").toStdString();
    EXPECT_EQ(forward.back(), "side") << forward.join(" > ").toStdString();

    const QStringList backward = Round(Qt::Key_Backtab, Qt::ShiftModifier);
    reached.clear();
    for (const QString& l : backward)
        if (landmarks.contains(l) && !reached.contains(l)) reached << l;
    EXPECT_EQ(reached, (QStringList{"side", "page", "key", "address"})) << backward.join(" > ").toStdString();
    EXPECT_EQ(backward.back(), "side") << backward.join(" > ").toStdString();
}

TEST_F(KeyboardAccess, ABookThatOpensGivesItsPageTheFocus) {
    const std::string book = PackKeysBook(dir.File("books/k.wdx"));
    // Opened from the window, and named on the command line.
    {
        Tfm_WDXReader3& w = Start();
        Activate();
        w.cbb_url->setFocus();
        ASSERT_EQ(Landmark(), "address");
        OpenAndWait(book);
        EXPECT_TRUE(WaitUntil([&] { return Landmark() == "page"; })) << Landmark().toStdString();
        window.reset();
    }
    Start({QString::fromStdString(book)});
    ASSERT_TRUE(WaitText("第一页正文"));
    Activate();
    EXPECT_TRUE(WaitUntil([&] { return Landmark() == "page"; })) << Landmark().toStdString();
}

TEST_F(KeyboardAccess, CtrlTabAndCtrlPageKeysSwitchTabsFromThePageAndTheAddressBox) {
    Tfm_WDXReader3& w = Start();
    w.NewBrowserTab();
    w.NewBrowserTab();
    ASSERT_EQ(w.pgc_Main->count(), 3);
    Activate();
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int tab; // in front afterwards
    };
    const Step steps[] = {
        {Qt::Key_Tab, Qt::ControlModifier, 1},
        {Qt::Key_PageDown, Qt::ControlModifier, 2},
        {Qt::Key_Tab, Qt::ControlModifier, 0}, // round the end
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 2},
        {Qt::Key_PageUp, Qt::ControlModifier, 1},
        {Qt::Key_PageUp, Qt::ControlModifier, 0},
    };
    for (bool fromAddress : {false, true}) {
        w.pgc_Main->setCurrentIndex(0);
        for (const Step& step : steps) {
            QWidget* target = fromAddress ? w.cbb_url->lineEdit() : nullptr;
            if (!fromAddress) {
                w.FocusPage();
                ASSERT_TRUE(WaitUntil([&] { return Landmark() == "page"; }));
                target = QApplication::focusWidget();
            }
            QTest::keyClick(target, step.key, step.mods);
            EXPECT_EQ(w.pgc_Main->currentIndex(), step.tab)
                << (fromAddress ? "address box, key " : "page, key ") << step.key;
        }
    }
}

} // namespace
