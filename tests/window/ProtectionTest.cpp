// The author's copy and print permissions in the real window with the real engine: every way of copying,
// saving and printing a protected book page, tried as the user and as a page script, with the system
// clipboard holding a marker the test put there.
#include "WindowFixture.h"
#include "support/Contrast.h"
#include "support/DialogWatcher.h"
#include "support/PageInput.h"

#include "book/BookWriter.h"
#include "common/AnsiCodec.h"
#include "common/DebugLog.h"
#include "common/PageControl.h"
#include "support/HttpTestServer.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <cmath>
#include <filesystem>

using namespace wdx;
using namespace wdx::test;

namespace {

const QString kMarker = "CLIPBOARD-MARKER";
const QString kCopyMessage = "作者版权受到保护，不允许复制、另存为，详情请查看文件属性。";
const QString kPrintMessage = "作者版权受到保护，不允许打印，详情请查看文件属性。";

// The page's own script: what it saw of the keyboard, and buttons that copy and print as a script does.
const char kPageScript[] = R"JS(
window.keys = [];
document.addEventListener('keydown', function (e) { keys.push(e.key); }, true);
function selectText() {
  var r = document.createRange(); r.selectNodeContents(document.getElementById('t'));
  var s = getSelection(); s.removeAllRanges(); s.addRange(r);
}
function scriptCopy() {
  window.r = {};
  selectText();
  document.addEventListener('copy', function (e) {
    e.clipboardData.setData('text/plain', 'LEAK-HANDLER'); e.preventDefault(); }, { once: true });
  try { r.exec = document.execCommand('copy'); } catch (e) { r.exec = 'threw'; }
  var done = function (v) { r.async = v; r.done = true; };
  try { navigator.clipboard.writeText('LEAK-ASYNC').then(function () { done('written'); },
                                                        function () { done('refused'); }); }
  catch (e) { done('threw'); }
}
)JS";

std::string PackRightsBook(const std::string& file, bool canCopy, bool canPrint) {
    TBookFields fields;
    fields.Title = Utf8ToGbk("受保护的书");
    fields.CanCopy = canCopy;
    fields.CanPrint = canPrint;
    TBookWriter w(fields);
    const std::string head = "<html><head><meta charset=\"gbk\"><title>";
    const int32_t one =
        w.AddRecord(Utf8ToGbk(head + "第一页</title><script>" + kPageScript +
                              "</script></head><body><p id=\"t\">PROTECTED-TEXT 第一页正文</p>"
                              "<button id=\"copy\" onclick=\"scriptCopy()\">copy</button> "
                              "<button id=\"print\" onclick=\"window.print()\">print</button> "
                              "<a id=\"root\" href=\"open://|/x.wdx|\">root</a> "
                              "<a id=\"blank\" href=\"closer.htm\" target=\"_blank\">new tab</a>"
                              "<div style=\"height:2000px\"></div></body></html>"));
    const int32_t two =
        w.AddRecord(Utf8ToGbk(head + "第二页</title></head><body><p>第二页正文</p></body></html>"));
    const int32_t closer = w.AddRecord(
        Utf8ToGbk(head + "closer</title></head><body><p>closer page</p>"
                         "<button id=\"close\" onclick=\"window.close()\">close</button></body></html>"));
    w.Contents().push_back({Utf8ToGbk("第一页"), "one.htm", one, {}});
    w.Contents().push_back({Utf8ToGbk("第二页"), "two.htm", two, {}});
    w.Resources() = {{"closer.htm", closer}};
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    EXPECT_TRUE(w.WriteFile(file));
    return file;
}

} // namespace

class Protection : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        SaveDialogHook() = [this](const QString& name) {
            saveRequests.push_back(name);
            return QString::fromStdString(dir.File("saved/page.htm"));
        };
    }
    void OpenAndWait(const std::string& file) {
        window->OpenWdx(Utf8ToGbk(file));
        ASSERT_NE(window->Server().Book(), nullptr);
        ASSERT_TRUE(WaitUntil([&] {
            return TWebBrowser::ReaderAddress(Page()->url()) == "wdx://reader/one.htm" &&
                   Text().contains("第一页正文") &&
                   RunJs(Page(), "typeof selectText").toString() == "function";
        }));
    }
    void FocusPage(TWebBrowser* browser = nullptr) {
        TWebBrowser* target = browser ? browser : window->wb_home;
        QApplication::setActiveWindow(window.get());
        target->setFocus();
        ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == target->focusProxy(); }));
    }
    void SelectText() { RunJs(Page(), "selectText(); getSelection().toString()"); }
    QString Clipboard() { return QApplication::clipboard()->text(); }
    // Types a key into the page, then a plain "z" the page sees for certain: once the page has seen the
    // "z", the engine is done with the key before it.
    QStringList TypeThenBarrier(Qt::Key key, Qt::KeyboardModifiers mods) {
        RunJs(Page(), "keys = []");
        TypeKeyInPage(*window->wb_home, key, mods);
        TypeKeyInPage(*window->wb_home, Qt::Key_Z);
        EXPECT_TRUE(WaitUntil([&] { return RunJs(Page(), "keys.indexOf('z') >= 0").toBool(); }));
        // The modifier keys themselves reach the page, as they do when the user holds them.
        return RunJs(Page(),
                     "keys.filter(function (k) { return k !== 'Control' && k !== 'Shift'; }).join(',')")
            .toString()
            .split(',');
    }
    bool ClickInPage(const QString& selector, TWebBrowser* browser = nullptr) {
        TWebBrowser* target = browser ? browser : window->wb_home;
        return ClickElement(*target, selector, [&](const QString& s) { return RunJs(target->page(), s); });
    }
    size_t CountMessages(const QString& text) {
        return std::count_if(messages.Requests().begin(), messages.Requests().end(),
                             [&](const MessageBoxRequest& r) { return r.text == text; });
    }
    QStringList SavedFiles() {
        QStringList out;
        if (std::filesystem::exists(dir.File("saved")))
            for (const auto& e : std::filesystem::recursive_directory_iterator(dir.File("saved")))
                out << QString::fromStdString(e.path().string());
        return out;
    }

    std::vector<QString> saveRequests;
};

TEST_F(Protection, NoCopyBookPageGivesNothingToTheClipboardOrTheDisk) {
    Tfm_WDXReader3& w = Start();
    OpenAndWait(PackRightsBook(dir.File("books/nocopy.wdx"), false, true));
    FocusPage();
    QApplication::clipboard()->setText(kMarker);

    // Keys in the page: neither the engine nor a shortcut sees them.
    for (auto [key, mods] :
         std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>{{Qt::Key_C, Qt::ControlModifier},
                                                                {Qt::Key_Insert, Qt::ControlModifier},
                                                                {Qt::Key_X, Qt::ControlModifier},
                                                                {Qt::Key_Delete, Qt::ShiftModifier},
                                                                {Qt::Key_S, Qt::ControlModifier},
                                                                {Qt::Key_P, Qt::ControlModifier}}) {
        SelectText();
        const QStringList seen = TypeThenBarrier(key, mods);
        EXPECT_EQ(seen, QStringList{"z"})
            << QKeySequence(QKeyCombination(mods, key)).toString().toStdString();
        EXPECT_EQ(Clipboard(), kMarker);
    }
    EXPECT_TRUE(saveRequests.empty());
    EXPECT_TRUE(messages.Requests().empty()) << messages.LastText().toStdString();

    // The engine's own copy command (its menus and accelerators): refused with the message, owned by
    // the page, captioned "提示".
    SelectText();
    w.wb_home->page()->triggerAction(QWebEnginePage::Copy);
    ASSERT_EQ(messages.Requests().size(), 1u);
    EXPECT_EQ(messages.Requests().back().text, kCopyMessage);
    EXPECT_EQ(messages.Requests().back().caption, "提示");
    EXPECT_EQ(messages.Requests().back().flags, MB_ICONINFORMATION);
    for (QWebEnginePage::WebAction action : {QWebEnginePage::Cut, QWebEnginePage::SavePage,
                                             QWebEnginePage::ViewSource, QWebEnginePage::InspectElement})
        w.wb_home->page()->triggerAction(action);
    EXPECT_EQ(CountMessages(kCopyMessage), 5u);

    // A page script copying on the user's click: the copy event never reaches the page, the asynchronous
    // clipboard is refused, and the user is told.
    ASSERT_TRUE(ClickInPage("#copy"));
    ASSERT_TRUE(WaitUntil([&] { return RunJs(Page(), "!!(window.r && r.done)").toBool(); }));
    EXPECT_NE(RunJs(Page(), "r.async").toString(), "written");
    ASSERT_TRUE(WaitUntil([&] { return CountMessages(kCopyMessage) == 6; }));
    // A drag out of the page and a copy event are cancelled before any handler of the page.
    EXPECT_FALSE(RunJs(Page(), "document.getElementById('t').dispatchEvent("
                               "new DragEvent('dragstart', {bubbles: true, cancelable: true}))")
                     .toBool());
    EXPECT_FALSE(RunJs(Page(), "document.getElementById('t').dispatchEvent("
                               "new ClipboardEvent('copy', {bubbles: true, cancelable: true}))")
                     .toBool());

    // The window's actions: copy, select all and view source are disabled and do nothing even when
    // enabled; "另存为..." tells the user and saves nothing.
    EXPECT_FALSE(w.act_WDXCopy->isEnabled());
    EXPECT_FALSE(w.act_WDXSelectAll->isEnabled());
    EXPECT_FALSE(w.act_WDXViewSource->isEnabled());
    RunJs(Page(), "getSelection().removeAllRanges()");
    for (QAction* a : {w.act_WDXSelectAll, w.act_WDXCopy, w.act_WDXViewSource}) {
        a->setEnabled(true);
        a->trigger();
    }
    EXPECT_EQ(w.pgc_Main->count(), 1); // no source tab
    EXPECT_EQ(RunJs(Page(), "getSelection().toString()").toString(), "");
    w.act_saveas->trigger();
    EXPECT_EQ(CountMessages(kCopyMessage), 7u);
    EXPECT_EQ(messages.Requests().back().caption, "WDXReader3");
    // Ctrl+S with the focus in the side bar is the window's "另存为...", which refuses in the same way.
    w.tv_dirlist->setFocus();
    TypeKey(w.tv_dirlist, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(CountMessages(kCopyMessage), 8u);
    // The source typed into the address box.
    w.GoToAddress("view-source:wdx://reader/one.htm");
    w.GoToAddress("javascript:document.execCommand('copy')");
    EXPECT_EQ(CountMessages(kCopyMessage), 10u);
    EXPECT_EQ(w.pgc_Main->count(), 1);
    EXPECT_EQ(TWebBrowser::ReaderAddress(Page()->url()), "wdx://reader/one.htm");

    EXPECT_TRUE(saveRequests.empty());
    EXPECT_TRUE(SavedFiles().isEmpty());
    // Let anything late reach the clipboard before the last look.
    RunJs(Page(), "1");
    QCoreApplication::processEvents();
    EXPECT_EQ(Clipboard(), kMarker);
}

TEST_F(Protection, BookPageMenuIsTheReadersAndWebPageMenuTheEngines) {
    HttpTestServer server("<html><body><p id=\"w\">WEB-PAGE-TEXT</p></body></html>", "");
    Tfm_WDXReader3& w = Start();
    OpenAndWait(PackRightsBook(dir.File("books/nocopy.wdx"), false, false));

    ClickAt(*w.wb_home, QPoint(40, 15), Qt::RightButton);
    ASSERT_TRUE(WaitUntil([&] { return w.pm_Webwdx->isVisible(); }));
    EXPECT_FALSE(w.act_WDXCopy->isEnabled());
    w.pm_Webwdx->hide();

    // A web page in another tab while the protected book is open: the engine's menu, and it copies,
    // saves and prints freely.
    TWebBrowser* web = w.NewBrowserTab();
    ASSERT_NE(web, nullptr);
    web->Navigate(server.Url("/page").toStdString());
    ASSERT_TRUE(WaitUntil([&] { return Text(web).contains("WEB-PAGE-TEXT"); }));
    ClickAt(*web, QPoint(40, 15), Qt::RightButton);
    ASSERT_TRUE(
        WaitUntil([&] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    EXPECT_NE(menu, w.pm_Webwdx);
    EXPECT_FALSE(w.pm_Webwdx->isVisible());
    menu->hide();

    QApplication::clipboard()->setText(kMarker);
    QApplication::setActiveWindow(&w);
    web->setFocus();
    RunJs(web->page(), "var r = document.createRange(); r.selectNodeContents(document.getElementById('w'));"
                       "getSelection().removeAllRanges(); getSelection().addRange(r);");
    TypeKeyInPage(*web, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(WaitUntil([&] { return QApplication::clipboard()->text() == "WEB-PAGE-TEXT"; }))
        << QApplication::clipboard()->text().toStdString();
    w.act_saveas->trigger();
    EXPECT_EQ(saveRequests.size(), 1u);
    DialogWatcher dialogs;
    TypeKeyInPage(*web, Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(WaitUntil([&] { return !dialogs.seen.empty(); }));
    EXPECT_TRUE(messages.Requests().empty()) << messages.LastText().toStdString();
}

TEST_F(Protection, CopyAllowedBookCopiesItsSelection) {
    Tfm_WDXReader3& w = Start();
    OpenAndWait(PackRightsBook(dir.File("books/copy.wdx"), true, true));
    FocusPage();

    QApplication::clipboard()->setText(kMarker);
    SelectText();
    TypeKeyInPage(*w.wb_home, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(WaitUntil([&] { return Clipboard().contains("PROTECTED-TEXT"); }))
        << Clipboard().toStdString();

    QApplication::clipboard()->setText(kMarker);
    SelectText();
    ASSERT_TRUE(w.act_WDXCopy->isEnabled());
    w.act_WDXCopy->trigger();
    EXPECT_TRUE(WaitUntil([&] { return Clipboard().contains("PROTECTED-TEXT"); }))
        << Clipboard().toStdString();

    // The page's own script copies too, with what its copy handler sets.
    QApplication::clipboard()->setText(kMarker);
    ASSERT_TRUE(ClickInPage("#copy"));
    EXPECT_TRUE(WaitUntil([&] { return Clipboard() == "LEAK-HANDLER"; })) << Clipboard().toStdString();
    EXPECT_TRUE(RunJs(Page(), "document.getElementById('t').dispatchEvent("
                              "new DragEvent('dragstart', {bubbles: true, cancelable: true}))")
                    .toBool());
    EXPECT_TRUE(messages.Requests().empty()) << messages.LastText().toStdString();
}

// The X11 primary selection (what a middle click pastes) is a copy too. Only a real window system has
// it: ctest runs this test once more under Xvfb, where it must not skip.
TEST_F(Protection, NoCopyBookSelectionStaysOutOfThePrimarySelection) {
    if (!QApplication::clipboard()->supportsSelection()) {
        if (qEnvironmentVariableIsSet("WDX_REQUIRE_PRIMARY_SELECTION")) FAIL() << "no primary selection";
        GTEST_SKIP() << "this window system has no primary selection";
    }
    Tfm_WDXReader3& w = Start();
    const QString marker = "SELECTION-MARKER";
    // First a book that allows copying: the drag does reach the selection, so the test can see a leak.
    for (bool canCopy : {true, false}) {
        SCOPED_TRACE(canCopy ? "copy allowed" : "no copy");
        OpenAndWait(PackRightsBook(dir.File(canCopy ? "books/copy.wdx" : "books/nocopy.wdx"), canCopy, true));
        FocusPage();
        QApplication::clipboard()->setText(marker, QClipboard::Selection);
        const QVariantList box = RunJs(Page(), "(function(){var r=document.getElementById('t')"
                                               ".getBoundingClientRect(); return [r.left, r.top, r.right,"
                                               " r.bottom];})()")
                                     .toList();
        ASSERT_EQ(box.size(), 4);
        const int middle = (box[1].toInt() + box[3].toInt()) / 2;
        DragAcross(*w.wb_home, QPoint(box[0].toInt() + 1, middle), QPoint(box[2].toInt() - 2, middle));
        ASSERT_TRUE(WaitUntil([&] {
            return RunJs(Page(), "getSelection().toString()").toString().contains("PROTECTED-TEXT");
        }));
        const auto selection = [] { return QApplication::clipboard()->text(QClipboard::Selection); };
        if (canCopy) {
            EXPECT_TRUE(WaitUntil([&] { return selection().contains("PROTECTED-TEXT"); }))
                << selection().toStdString();
        } else {
            // Let a late write arrive before looking.
            RunJs(Page(), "1");
            QTest::qWait(300);
            EXPECT_FALSE(selection().contains("PROTECTED")) << selection().toStdString();
            EXPECT_TRUE(RunJs(Page(), "getSelection().toString()").toString().contains("PROTECTED-TEXT"))
                << "the selection itself stays on the page";
        }
    }
}

TEST_F(Protection, NoPrintBookPrintsNothingAndPrintAllowedBookPreviews) {
    DialogWatcher dialogs;
    Tfm_WDXReader3& w = Start();
    OpenAndWait(PackRightsBook(dir.File("books/noprint.wdx"), true, false));
    FocusPage();

    w.act_print->trigger();
    ASSERT_EQ(messages.Requests().size(), 1u);
    EXPECT_EQ(messages.LastText(), kPrintMessage);
    EXPECT_EQ(messages.Requests().back().caption, "WDXReader3");
    TypeKeyInPage(*w.wb_home, Qt::Key_P, Qt::ControlModifier);
    ASSERT_EQ(messages.Requests().size(), 2u);
    EXPECT_EQ(messages.LastText(), kPrintMessage);
    EXPECT_EQ(messages.Requests().back().caption, "提示");
    ASSERT_TRUE(ClickInPage("#print"));
    ASSERT_TRUE(WaitUntil([&] { return messages.Requests().size() == 3; }));
    EXPECT_EQ(messages.LastText(), kPrintMessage);
    // Copying is allowed on this book.
    QApplication::clipboard()->setText(kMarker);
    SelectText();
    TypeKeyInPage(*w.wb_home, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(WaitUntil([&] { return Clipboard().contains("PROTECTED-TEXT"); }));
    EXPECT_TRUE(dialogs.seen.empty()) << dialogs.seen.front().toStdString();

    OpenAndWait(PackRightsBook(dir.File("books/print.wdx"), true, true));
    w.act_print->trigger();
    ASSERT_EQ(dialogs.seen.size(), 1u);
    EXPECT_EQ(dialogs.seen.front(), "QPrintPreviewDialog");
    EXPECT_EQ(messages.Requests().size(), 3u);
}

TEST_F(Protection, ZoomByMenuAndCtrlWheel) {
    Tfm_WDXReader3& w = Start();
    OpenAndWait(PackRightsBook(dir.File("books/b.wdx"), true, true));
    auto zoomOfPage = [&] { return RunJs(Page(), "document.body.style.zoom").toString(); };
    for (int i = 0; i < 3; ++i)
        w.N_WebZoomMin->trigger();
    EXPECT_EQ(w.ZoomPercent(), 70);
    EXPECT_TRUE(WaitUntil([&] { return zoomOfPage() == "0.7"; })) << zoomOfPage().toStdString();
    for (int i = 0; i < 10; ++i)
        w.N_WebZoomMin->trigger();
    EXPECT_EQ(w.ZoomPercent(), 10);
    w.N_WebZoomNormal->trigger();
    EXPECT_EQ(w.ZoomPercent(), 100);
    for (int i = 0; i < 12; ++i)
        w.N_WebZoomMax->trigger();
    EXPECT_EQ(w.ZoomPercent(), 220); // no upper limit
    EXPECT_TRUE(WaitUntil([&] { return zoomOfPage() == "2.2"; })) << zoomOfPage().toStdString();

    // Ctrl with the wheel: towards the user enlarges, away reduces; without Ctrl nothing changes. The
    // wheel gives the page the focus.
    w.cbb_url->setFocus();
    WheelInPage(*w.wb_home, QPoint(50, 50), -120, Qt::ControlModifier);
    EXPECT_EQ(w.ZoomPercent(), 230);
    WheelInPage(*w.wb_home, QPoint(50, 50), 120, Qt::ControlModifier);
    WheelInPage(*w.wb_home, QPoint(50, 50), 120, Qt::ControlModifier);
    EXPECT_EQ(w.ZoomPercent(), 210);
    WheelInPage(*w.wb_home, QPoint(50, 50), 120);
    EXPECT_EQ(w.ZoomPercent(), 210);
    EXPECT_TRUE(w.wb_home->hasFocus() || w.wb_home->focusProxy()->hasFocus());

    // Text-only mode rewrites the page shown now; "关闭脚本提示" sets the active browser's silence.
    w.act_browseMode->trigger();
    EXPECT_TRUE(w.act_browseMode->isChecked());
    EXPECT_TRUE(WaitUntil(
        [&] { return RunJs(Page(), "document.body.firstElementChild.tagName").toString() == "PRE"; }));
    ASSERT_TRUE(w.N_NoScript->isChecked());
    w.wb_home->SetSilent(true);
    w.N_NoScript->trigger();
    EXPECT_FALSE(w.wb_home->Silent());
    w.N_NoScript->trigger();
    EXPECT_TRUE(w.wb_home->Silent());
}

TEST_F(Protection, FullScreenTwiceRestoresBoundsAndSideBar) {
    Tfm_WDXReader3& w = Start();
    OpenAndWait(PackRightsBook(dir.File("books/b.wdx"), true, true));
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == &w; }));
    w.setGeometry(37, 41, 900, 500);
    ASSERT_TRUE(WaitUntil([&] { return w.geometry() == QRect(37, 41, 900, 500); }));
    ASSERT_TRUE(w.act_NavTree->isChecked());
    const QRect before = w.geometry();

    for (bool switchTab : {false, true}) {
        QApplication::setActiveWindow(&w);
        w.tv_dirlist->setFocus();
        ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == w.tv_dirlist; }));
        TypeKey(w.tv_dirlist, Qt::Key_F11);
        EXPECT_EQ(w.act_FullScreen->text(), "退出全屏");
        EXPECT_FALSE(w.act_NavTree->isChecked());
        EXPECT_FALSE(w.pgc_navTree->isVisible());
        EXPECT_FALSE(w.tlb2->isVisible());
        EXPECT_FALSE(w.pnl_addr->isVisible());
        EXPECT_FALSE(w.menuWidget()->isVisible());
        EXPECT_EQ(w.frameGeometry().topLeft(), w.screen()->geometry().topLeft());
        // The state is the window's: leaving it from another tab restores the same bounds.
        if (switchTab) {
            ASSERT_NE(w.NewBrowserTab(), nullptr);
        }
        w.act_FullScreen->trigger();
        EXPECT_EQ(w.act_FullScreen->text(), "全屏");
        EXPECT_EQ(w.geometry(), before);
        EXPECT_TRUE(w.act_NavTree->isChecked());
        EXPECT_TRUE(w.pgc_navTree->isVisible());
        EXPECT_TRUE(w.tlb2->isVisible());
        EXPECT_TRUE(w.pnl_addr->isVisible());
    }
}

TEST_F(Protection, ColourSchemeIsStoredAndCustomCancelChangesNothing) {
    {
        Tfm_WDXReader3& w = Start();
        std::vector<int> announced;
        QObject::connect(&w, &Tfm_WDXReader3::ColorSchemeChanged, [&](int c) { announced.push_back(c); });
        w.mniN_ColorPink->trigger();
        EXPECT_EQ(w.ReadSettingInteger("FackColor-WDXReader3", 0), 0xB3B5FF);
        EXPECT_EQ(w.Color(), 0xB3B5FF);
        EXPECT_EQ(announced, std::vector<int>{0xB3B5FF});

        bool asked = false;
        ColorDialogHook() = [&](const QColor&) {
            asked = true;
            return QColor();
        };
        w.mniN_customcolor->trigger();
        ColorDialogHook() = nullptr;
        EXPECT_TRUE(asked);
        EXPECT_EQ(w.Color(), 0xB3B5FF);
        EXPECT_EQ(w.ReadSettingInteger("FackColor-WDXReader3", 0), 0xB3B5FF);
        EXPECT_TRUE(w.mniN_ColorPink->isChecked());
        EXPECT_FALSE(w.mniN_customcolor->isChecked());
        EXPECT_EQ(announced.size(), 1u);
        window.reset();
    }
    Tfm_WDXReader3& w = Start();
    EXPECT_EQ(w.Color(), 0xB3B5FF);
    EXPECT_TRUE(w.mniN_ColorPink->isChecked());
    EXPECT_EQ(w.palette().color(QPalette::Window), QColor(255, 181, 179));

    ColorDialogHook() = [](const QColor&) { return QColor(1, 2, 3); };
    w.mniN_customcolor->trigger();
    ColorDialogHook() = nullptr;
    EXPECT_EQ(w.Color(), 0x030201);
    EXPECT_TRUE(w.mniN_customcolor->isChecked());
    EXPECT_EQ(w.ReadSettingInteger("FackColor-WDXReader3", 0), 0x030201);
}

// A dark colour of the user's own: every text of the window stays readable on what it is drawn on.
TEST_F(Protection, DarkCustomSchemeKeepsEveryTextReadable) {
    const auto contrast = wdx::test::Contrast;
    Tfm_WDXReader3& w = Start();
    w.resize(1100, 700);
    OpenAndWait(PackRightsBook(dir.File("books/copy.wdx"), true, true));
    for (const QColor dark : {QColor(20, 30, 60), QColor(0, 0, 0), QColor(90, 20, 20)}) {
        ColorDialogHook() = [&](const QColor&) { return dark; };
        w.mniN_customcolor->trigger();
        ColorDialogHook() = nullptr;
        ASSERT_EQ(w.palette().color(QPalette::Window), dark);
        int looked = 0;
        for (QWidget* widget : w.findChildren<QWidget*>()) {
            if (!widget->isVisibleTo(&w) || widget->window() != &w) continue;
            const QPalette& pal = widget->palette();
            const bool onFace = qobject_cast<QPushButton*>(widget) || qobject_cast<QComboBox*>(widget);
            const bool onWindow = qobject_cast<QLabel*>(widget) || qobject_cast<QToolButton*>(widget) ||
                                  qobject_cast<QCheckBox*>(widget) || qobject_cast<QMenuBar*>(widget);
            if (!onFace && !onWindow) continue;
            const QColor text = pal.color(
                onFace || qobject_cast<QToolButton*>(widget) ? QPalette::ButtonText : QPalette::WindowText);
            const QColor back = pal.color(onFace ? QPalette::Button : QPalette::Window);
            EXPECT_GE(contrast(text, back), 4.5)
                << widget->objectName().toStdString() << " " << widget->metaObject()->className() << " on "
                << dark.name().toStdString();
            ++looked;
        }
        EXPECT_GT(looked, 10);
    }
    ColorDialogHook() = [&](const QColor&) { return QColor(20, 30, 60); };
    w.mniN_customcolor->trigger();
    ColorDialogHook() = nullptr;
    QDir().mkpath(WDX_BINARY_DIR "/screenshots");
    EXPECT_TRUE(w.grab().save(WDX_BINARY_DIR "/screenshots/window-dark-scheme.png"));
}

TEST_F(Protection, KeysOfTheFilterAndPagesClosingThemselves) {
    Tfm_WDXReader3& w = Start();
    OpenAndWait(PackRightsBook(dir.File("books/b.wdx"), true, true));

    // Ctrl+Right with the focus in the side bar steps the contents.
    w.tv_dirlist->setFocus();
    TypeKey(w.tv_dirlist, Qt::Key_Right, Qt::ControlModifier);
    ASSERT_TRUE(
        WaitUntil([&] { return TWebBrowser::ReaderAddress(Page()->url()) == "wdx://reader/two.htm"; }));
    EXPECT_EQ(w.tv_dirlist->currentIndex().data().toString(), "第二页");
    TypeKey(w.tv_dirlist, Qt::Key_Left, Qt::ControlModifier);
    ASSERT_TRUE(
        WaitUntil([&] { return TWebBrowser::ReaderAddress(Page()->url()) == "wdx://reader/one.htm"; }));

    // F5 in the page fetches it again.
    ASSERT_TRUE(WaitUntil([&] { return RunJs(Page(), "typeof selectText").toString() == "function"; }));
    RunJs(Page(), "window.mark = 1");
    FocusPage();
    TypeKeyInPage(*w.wb_home, Qt::Key_F5);
    EXPECT_TRUE(WaitUntil([&] {
        return RunJs(Page(), "typeof window.mark === 'undefined' && typeof selectText === 'function'")
            .toBool();
    }));

    // A page's window.close() closes its own tab; the home tab ignores the request.
    ASSERT_TRUE(ClickInPage("#blank"));
    ASSERT_TRUE(WaitUntil([&] { return w.pgc_Main->count() == 2; }));
    auto* tab = w.pgc_Main->widget(1)->findChild<TWebBrowser*>();
    ASSERT_TRUE(WaitUntil([&] { return Text(tab).contains("closer page"); }));
    ASSERT_TRUE(ClickInPage("#close", tab));
    EXPECT_TRUE(WaitUntil([&] { return w.pgc_Main->count() == 1; }));
    emit w.wb_home->page()->windowCloseRequested();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.pgc_Main->count(), 1);
    EXPECT_EQ(TWebBrowser::ReaderAddress(Page()->url()), "wdx://reader/one.htm");

    // Ctrl+W closes the tab from anywhere; in the home tab it shows the home page.
    ASSERT_NE(w.NewBrowserTab(), nullptr);
    w.cbb_url->setFocus();
    TypeKey(w.cbb_url, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(w.pgc_Main->count(), 1);
}

TEST_F(Protection, EnterInTheResultAndBookmarkListsOpensTheLine) {
    Tfm_WDXReader3& w = Start();
    // A line without an item: opening it shows nothing, so only the view's double-click signal counts.
    w.SearchModel()->Append(TSearchResultLine{"line", nullptr});
    w.BookmarkModel()->Append(TBookmarkLine(TBookmarkItem{}));
    for (QListView* list : {w.lst_search, w.lst_BookIndex}) {
        list->setCurrentIndex(list->model()->index(0, 0));
        int opened = 0;
        const auto c = QObject::connect(list, &QAbstractItemView::doubleClicked, [&] { ++opened; });
        list->setFocus();
        TypeKey(list, Qt::Key_Return);
        EXPECT_EQ(opened, 1) << list->objectName().toStdString();
        QObject::disconnect(c);
    }
}

TEST_F(Protection, RootPathLinkHomeButtonAndSearchWordSaveFailure) {
    Tfm_WDXReader3& w = Start();
    OpenAndWait(PackRightsBook(dir.File("books/b.wdx"), true, true));
    // A link to a book in the root folder is a file, not a web address.
    ASSERT_TRUE(ClickInPage("#root"));
    ASSERT_TRUE(WaitUntil([&] { return !messages.Requests().empty(); }));
    EXPECT_EQ(messages.LastText(), "文件不存在：/x.wdx");

    // The home button on a web page shows the reader's home page.
    HttpTestServer server("<html><body>WEB</body></html>", "");
    TWebBrowser* web = w.NewBrowserTab();
    web->Navigate(server.Url("/p").toStdString());
    ASSERT_TRUE(WaitUntil([&] { return Text(web).contains("WEB"); }));
    w.act_GoHome->trigger();
    EXPECT_TRUE(WaitUntil([&] { return Text(web).contains("WDX文件历史记录："); }));

    // The search words cannot be saved at shut-down: the failure goes to the log.
    std::vector<std::string> log;
    SetDebugLogSink([&](std::string_view tag, std::string_view message) {
        log.push_back(std::string(tag) + ": " + std::string(message));
    });
    std::filesystem::create_directories(Home("SearchKey.dat")); // a folder where the file should go
    messages.setAnswer(IDOK);
    window.reset();
    SetDebugLogSink(nullptr);
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
        return line.rfind("Tfm_WDXReader3.FormDestroy: cannot save", 0) == 0 &&
               line.find("SearchKey.dat") != std::string::npos;
    })) << (log.empty() ? "" : log.back());
}
