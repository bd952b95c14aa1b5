/*
 * Checks the base form's colour conversions, tab painting, message boxes, settings store and path
 * lookups under a running Qt application. TabForm builds a form with three page controls and then
 * calls FormCreate, which the tests expect to mark only the tag-zero controls as owner-drawn. Shot
 * grabs a tab bar and InkIn counts clearly blue or clearly green pixels inside one tab's
 * rectangle, so captions are checked by colour and by the shape of their bounding box rather than
 * by exact images. The message tests either install a recording hook or let a real QMessageBox
 * open and answer it through WhenModalShown. The settings and path tests change the program key
 * and environment variables, scoping them with EnvGuard or restoring the saved key at the end.
 */
#include "common/BaseForm.h"
#include "common/AppPaths.h"
#include "common/DebugLog.h"
#include "common/PageControl.h"
#include "common/Registry.h"
#include "support/Contrast.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cmath>
#include <gtest/gtest.h>

#include <stdexcept>

#include "CommonQtTestSupport.h"

namespace {

using namespace wdx;
using wdx::test::EnvGuard;
using wdx::test::WhenModalShown;

// ColorFromInt reads the integer as $00BBGGRR with red in the low byte, so 0x0000FF is pure red
// and 0xFF0000 pure blue. ColorToInt packs the channels back the same way, which is why 0x123456
// survives the round trip.
TEST(BaseFormColour, FrameworkIntegersConvertToRgb) {
    EXPECT_EQ(ColorFromInt(15780518), QColor(166, 202, 240)); // $F0CAA6: BB=F0 GG=CA RR=A6
    EXPECT_EQ(ColorFromInt(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(ColorFromInt(0xFF0000), QColor(0, 0, 255));
    EXPECT_EQ(ColorFromInt(0x008000), QColor(0, 128, 0));
    EXPECT_EQ(ColorToInt(QColor(166, 202, 240)), 15780518);
    EXPECT_EQ(ColorToInt(ColorFromInt(0x123456)), 0x123456);
    // System colour 15 is the button face of the running style.
    EXPECT_EQ(ColorFromInt(clBtnFace), QApplication::palette().color(QPalette::Active, QPalette::Button));
}

// A form with a left-side page control and a top one (Tag 0) and one with its own painter (Tag 999).
class TabForm : public Tfm_BaseForm {
public:
    // The client widget is parented to the form, and the page controls end up parented to the
    // client through the layout, so the form frees them all. FormCreate runs only after all three
    // page controls exist, and the owner-draw checks below depend on that order.
    TabForm() {
        auto* client = new QWidget(this);
        auto* layout = new QVBoxLayout(client);
        left = AddPageControl(layout, QTabWidget::West, 0,
                              {QStringLiteral(" 我的电子书  "), QStringLiteral(" 强力推荐  ")});
        top = AddPageControl(layout, QTabWidget::North, 0, {QStringLiteral("目录"), QStringLiteral("索引")});
        own =
            AddPageControl(layout, QTabWidget::North, 999, {QStringLiteral("首页"), QStringLiteral("其他")});
        setCentralWidget(client);
        resize(640, 900);
        FormCreate();
    }
    TPageControl* left;
    TPageControl* top;
    TPageControl* own;

private:
    // Each page is a QLabel showing the caption, and the same caption is the tab title. The tag
    // and the tab position are set before the control is added, so FormCreate later finds them in
    // place.
    TPageControl* AddPageControl(QVBoxLayout* layout, QTabWidget::TabPosition position, int tag,
                                 const QStringList& captions) {
        auto* pageControl = new TPageControl;
        pageControl->setTag(tag);
        pageControl->setTabPosition(position);
        for (const QString& caption : captions)
            pageControl->addTab(new QLabel(caption), caption);
        // The left-side tabs are tall: give that page control the room for both.
        layout->addWidget(pageControl, position == QTabWidget::West ? 4 : 1);
        return pageControl;
    }
};

// count is the number of matching pixels and box the smallest rectangle around all of them. box
// starts as a null QRect, and uniting a null rectangle with another gives the other one, so the
// first hit sets it.
struct Ink {
    int count = 0;
    QRect box;
};

// Pixels of a tab that are clearly blue (or clearly green), and where they lie.
Ink InkIn(const QImage& image, const QRect& rect, bool blue) {
    Ink ink;
    // QRect's right and bottom are inclusive, hence the <= bounds.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Anti-aliased text blends into the background: a clear lean towards the colour is enough.
            const bool hit = blue ? (c.blue() > 200 && c.red() < 120 && c.green() < 120)
                                  : (c.green() > c.red() + 30 && c.green() > c.blue() + 30 && c.red() < 150);
            if (!hit) continue;
            ++ink.count;
            ink.box = ink.box.united(QRect(x, y, 1, 1));
        }
    return ink;
}

// Converting to RGB32 gives pixelColor one known format whatever the grab produced.
QImage Shot(TPageControl* pageControl) {
    return pageControl->tabBar()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(BaseFormTabs, FormCreateSetsTheColourAndPaintsOnlyTagZeroTabs) {
    TabForm form;
    form.show();
    EXPECT_EQ(form.Color(), kDefaultFormColor);
    // The default form colour is the same $F0CAA6 that the first conversion test traces, so the
    // window background becomes (166, 202, 240).
    EXPECT_EQ(form.palette().color(QPalette::Window), QColor(166, 202, 240));
    EXPECT_TRUE(form.left->OwnerDraw());
    EXPECT_TRUE(form.top->OwnerDraw());
    EXPECT_FALSE(form.own->OwnerDraw());

    // Top tabs: blue caption on the active tab, green on the other, laid out in one line.
    const QImage top = Shot(form.top);
    const Ink activeTop = InkIn(top, form.top->tabBar()->tabRect(0), true);
    const Ink inactiveTop = InkIn(top, form.top->tabBar()->tabRect(1), false);
    // More than 10 pixels allows for fonts and anti-aliasing, and the two zero counts that follow
    // make sure the two colours are not swapped.
    EXPECT_GT(activeTop.count, 10);
    EXPECT_GT(inactiveTop.count, 10);
    EXPECT_EQ(InkIn(top, form.top->tabBar()->tabRect(1), true).count, 0);
    EXPECT_EQ(InkIn(top, form.top->tabBar()->tabRect(0), false).count, 0);
    // A box wider than it is tall means the caption runs along one line.
    EXPECT_GT(activeTop.box.width(), activeTop.box.height());
    // The tab's inside is filled with the form's colour.
    const QRect inside = form.top->tabBar()->tabRect(1).adjusted(3, 3, -3, -3);
    EXPECT_EQ(top.pixelColor(inside.right(), inside.bottom()), QColor(166, 202, 240));

    // Left tabs: the caption stands one character under the other.
    const QImage left = Shot(form.left);
    const QRect leftActiveRect = form.left->tabBar()->tabRect(0);
    const Ink activeLeft = InkIn(left, leftActiveRect, true);
    const Ink inactiveLeft = InkIn(left, form.left->tabBar()->tabRect(1), false);
    EXPECT_GT(activeLeft.count, 10);
    EXPECT_GT(inactiveLeft.count, 10);
    // " 我的电子书  " has five characters, so a box more than three times as tall as it is wide means
    // they are stacked one under another.
    EXPECT_GT(activeLeft.box.height(), 3 * activeLeft.box.width());
    EXPECT_GT(inactiveLeft.box.height(), 3 * inactiveLeft.box.width());
    // All five characters fit in the tab.
    EXPECT_LT(activeLeft.box.bottom(), leftActiveRect.bottom());
    // The stacked caption must end above the tab's bottom edge and still be at least five ascents
    // of the tab bar's font tall.
    EXPECT_GE(activeLeft.box.height(), 5 * QFontMetrics(form.left->tabBar()->font()).ascent());

    // Tag 999 keeps the style's look: no blue or green captions.
    const QImage own = Shot(form.own);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(InkIn(own, form.own->tabBar()->tabRect(i), true).count, 0);
        EXPECT_EQ(InkIn(own, form.own->tabBar()->tabRect(i), false).count, 0);
    }
}

TEST(BaseFormTabs, ActiveCaptionFollowsTheCurrentTabAndTheColourChanges) {
    TabForm form;
    form.show();
    // Making tab 1 current should move the blue caption to it. Setting the colour to 0xFFFFFF,
    // white in either byte order, should repaint both the tabs and the window.
    form.top->setCurrentIndex(1);
    form.SetColor(0xFFFFFF);
    const QImage top = Shot(form.top);
    EXPECT_GT(InkIn(top, form.top->tabBar()->tabRect(1), true).count, 10);
    EXPECT_GT(InkIn(top, form.top->tabBar()->tabRect(0), false).count, 10);
    const QRect inside = form.top->tabBar()->tabRect(0).adjusted(3, 3, -3, -3);
    EXPECT_EQ(top.pixelColor(inside.right(), inside.bottom()), QColor(255, 255, 255));
    EXPECT_EQ(form.palette().color(QPalette::Window), QColor(255, 255, 255));
}

TEST(BaseFormColours, TextsStayReadableOnADarkScheme) {
    // Contrast comes from the test support; text is held to a ratio of 4.5 against its background,
    // tab captions to 3.0.
    const auto contrast = wdx::test::Contrast;
    TabForm form;
    form.show();
    // Navy, near black, dark red, and two light schemes ($00BBGGRR).
    for (const int scheme : {0x400000, 0x101010, 0x000080, 0xFFFFFF, kDefaultFormColor}) {
        form.SetColor(scheme);
        const QPalette pal = form.palette();
        const QColor back = pal.color(QPalette::Window);
        // Both the form's own text and the button text are checked against the window background,
        // because both are drawn on it.
        EXPECT_GE(contrast(pal.color(QPalette::WindowText), back), 4.5) << std::hex << scheme;
        EXPECT_GE(contrast(pal.color(QPalette::ButtonText), back), 4.5) << std::hex << scheme;
        // Push buttons and combo boxes draw their text on their face.
        EXPECT_GE(contrast(pal.color(QPalette::ButtonText), pal.color(QPalette::Button)), 4.5)
            << std::hex << scheme;
        // Both the active and the inactive caption colour are checked for each scheme.
        for (const bool active : {true, false})
            EXPECT_GE(contrast(TabCaptionColour(scheme, active), back), 3.0) << std::hex << scheme << active;
    }
    // Back on a light scheme the buttons are the toolkit's own again.
    form.SetColor(0xFFFFFF);
    EXPECT_EQ(form.palette().color(QPalette::Button), QApplication::palette().color(QPalette::Button));
    EXPECT_EQ(form.palette().color(QPalette::ButtonText),
              QApplication::palette().color(QPalette::ButtonText));
    // The light schemes keep the captions' own colours.
    EXPECT_EQ(TabCaptionColour(0xFFFFFF, true), QColor(0, 0, 255));
    EXPECT_EQ(TabCaptionColour(kDefaultFormColor, false), QColor(0, 128, 0));
    form.SetColor(0x400000);
    // WDX_BINARY_DIR is a string macro joined to the literal; the dark-scheme shot is saved under
    // the build folder for a person to look at.
    QDir().mkpath(WDX_BINARY_DIR "/screenshots");
    EXPECT_TRUE(form.grab().save(WDX_BINARY_DIR "/screenshots/dark-scheme-tabs.png"));
}

// Single & markers are dropped, "&&" becomes one "&", and text without "&" is returned as it is.
TEST(BaseFormTabs, CaptionsDropMnemonicMarkers) {
    EXPECT_EQ(TabCaption(QStringLiteral("&File")), QStringLiteral("File"));
    EXPECT_EQ(TabCaption(QStringLiteral("A && B")), QStringLiteral("A & B"));
    EXPECT_EQ(TabCaption(QStringLiteral("目录")), QStringLiteral("目录"));
}

// While the recorder lives, each box request is answered with its preset button and its caption,
// text, flags and owner are recorded, so no window opens. The caption is the program name even
// though only the text is passed.
TEST(BaseFormMessages, TheHookAnswersAndRecords) {
    Tfm_BaseForm form;
    form.FormCreate();
    MessageBoxRecorder recorder(IDOK);
    EXPECT_EQ(form.ShowMessageBox(QStringLiteral("文件已打开"), MB_OK | MB_ICONINFORMATION), IDOK);
    ASSERT_EQ(recorder.Requests().size(), 1u);
    EXPECT_EQ(recorder.Requests()[0].caption, QStringLiteral("WDXReader3"));
    EXPECT_EQ(recorder.Requests()[0].text, QStringLiteral("文件已打开"));
    EXPECT_EQ(recorder.Requests()[0].flags, MB_OK | MB_ICONINFORMATION);
    EXPECT_EQ(recorder.Requests()[0].owner, &form);

    // ConfirmBox is true only when the answer is IDOK: IDCANCEL and IDYES both give false.
    EXPECT_TRUE(form.ConfirmBox(QStringLiteral("确定要退出 WDXReader3？"), MB_OKCANCEL | MB_ICONQUESTION));
    recorder.setAnswer(IDCANCEL);
    EXPECT_FALSE(form.ConfirmBox(QStringLiteral("确定要退出 WDXReader3？"), MB_OKCANCEL | MB_ICONQUESTION));
    recorder.setAnswer(IDYES); // only OK confirms
    EXPECT_FALSE(form.ConfirmBox(QStringLiteral("x"), MB_YESNO));
    EXPECT_EQ(recorder.LastText(), QStringLiteral("x"));
}

// Recorders nest. "a" is answered IDNO by the inner one; once it is destroyed the outer hook is
// back and answers "b" with IDOK. That is why the outer one records only one request.
TEST(BaseFormMessages, TheRecorderPutsThePreviousHookBack) {
    // No hook may be installed before this test or left behind after it.
    EXPECT_FALSE(static_cast<bool>(MessageBoxHook()));
    {
        MessageBoxRecorder outer(IDOK);
        {
            MessageBoxRecorder inner(IDNO);
            EXPECT_EQ(ShowMessageBox(nullptr, QStringLiteral("a"), MB_YESNO), IDNO);
        }
        EXPECT_EQ(ShowMessageBox(nullptr, QStringLiteral("b"), MB_OK), IDOK);
        EXPECT_EQ(outer.Requests().size(), 1u);
    }
    EXPECT_FALSE(static_cast<bool>(MessageBoxHook()));
}

// The real box: caption, text, icon and Chinese buttons; the button pressed comes back.
TEST(BaseFormMessages, TheRealBoxShowsItsButtonsAndReturnsThePressedOne) {
    // buttons lists the expected button captions in any order, since both lists are sorted before
    // they are compared.
    struct Case {
        unsigned flags;
        QStringList buttons;
        QString press; // empty: close the box with Escape
        int expected;
        QMessageBox::Icon icon;
    };
    const Case cases[] = {
        {MB_OK | MB_ICONINFORMATION, {"确定"}, "确定", IDOK, QMessageBox::Information},
        {MB_OK | MB_ICONEXCLAMATION, {"确定"}, "", IDOK, QMessageBox::Warning},
        {MB_OKCANCEL | MB_ICONQUESTION, {"确定", "取消"}, "取消", IDCANCEL, QMessageBox::Question},
        {MB_OKCANCEL | MB_ICONQUESTION, {"确定", "取消"}, "", IDCANCEL, QMessageBox::Question},
        {MB_YESNO, {"是", "否"}, "否", IDNO, QMessageBox::NoIcon},
        {MB_YESNOCANCEL, {"是", "否", "取消"}, "是", IDYES, QMessageBox::NoIcon},
        {MB_RETRYCANCEL | MB_ICONERROR, {"重试", "取消"}, "重试", IDRETRY, QMessageBox::Critical},
    };
    Tfm_BaseForm form;
    for (const Case& c : cases) {
        QStringList seenButtons;
        QString seenTitle;
        QString seenText;
        QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
        // The callback runs when the modal box appears. It reads what the box shows, then clicks
        // the button whose text equals press, or sends Escape when none does.
        WhenModalShown([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            seenTitle = box->windowTitle();
            seenText = box->text();
            seenIcon = box->icon();
            QAbstractButton* target = nullptr;
            for (QAbstractButton* button : box->buttons()) {
                seenButtons << button->text();
                if (button->text() == c.press) target = button;
            }
            // Per the cases, Escape gives IDOK on a lone OK button and IDCANCEL when a Cancel
            // button is present.
            if (target)
                target->click();
            else
                wdx::test::PressKey(box, Qt::Key_Escape);
        });
        const int result = form.ShowMessageBox(QStringLiteral("<b>不能创建文件</b>"), c.flags);
        EXPECT_EQ(result, c.expected) << c.flags;
        EXPECT_EQ(seenTitle, QStringLiteral("WDXReader3"));
        // The markup in the text must reach the box unchanged.
        EXPECT_EQ(seenText, QStringLiteral("<b>不能创建文件</b>"));
        EXPECT_EQ(seenIcon, c.icon) << c.flags;
        seenButtons.sort();
        QStringList expectedButtons = c.buttons;
        expectedButtons.sort();
        EXPECT_EQ(seenButtons, expectedButtons) << c.flags;
    }
}

TEST(BaseFormSettings, RoundTripThroughTheStoreUnderTheProgramKey) {
    // The store of this test program lives in a private config folder, set before main().
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME"));
    // The current key is saved and restored at the end, so later tests see the original key.
    const QString saved = ProgramSettingsKey();
    SetProgramSettingsKey(QStringLiteral("Software\\WDXReader3"));
    Tfm_BaseForm form;
    ASSERT_TRUE(form.WriteSettingInteger(QStringLiteral("FackColor-WDXReader3"), 0x80FF80));
    ASSERT_TRUE(form.WriteSettingString(QStringLiteral("BaseFormText"), QStringLiteral("中文 a;b")));
    EXPECT_EQ(form.ReadSettingInteger(QStringLiteral("FackColor-WDXReader3"), 0), 0x80FF80);
    EXPECT_EQ(form.ReadSettingString(QStringLiteral("BaseFormText"), QString()), QStringLiteral("中文 a;b"));
    // The values really sit under the program key of the store.
    EXPECT_EQ(
        ReadRegInteger(QStringLiteral("Software\\WDXReader3"), QStringLiteral("FackColor-WDXReader3"), 0),
        0x80FF80);
    EXPECT_EQ(form.ReadSettingInteger(QStringLiteral("NoSuchValue"), 17), 17);
    // A text where a number is asked for gives the fallback, and the log names the value.
    std::vector<std::string> logged;
    // The sink collects log lines into a local vector; it is cleared straight after, so later
    // logging cannot write into the vector once it is gone.
    SetDebugLogSink([&](std::string_view, std::string_view line) { logged.emplace_back(line); });
    // BaseFormText holds text, so reading it as a number gives the fallback 5 and one log line.
    EXPECT_EQ(form.ReadSettingInteger(QStringLiteral("BaseFormText"), 5), 5);
    SetDebugLogSink(nullptr);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("BaseFormText"), std::string::npos) << logged[0];

    // Another key sees none of it.
    SetProgramSettingsKey(QStringLiteral("Software\\WDXReader3\\Elsewhere"));
    // Under the Elsewhere subkey the value is absent, so the fallback -1 comes back.
    EXPECT_EQ(form.ReadSettingInteger(QStringLiteral("FackColor-WDXReader3"), -1), -1);
    SetProgramSettingsKey(saved);
}

TEST(BaseFormPaths, AppDirIsTheHomeVariableOrTheXdgDataFolder) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    {
        const QString home = temp.path() + QStringLiteral("/程序/data");
        // The path includes Chinese folder names, passed through QFile::encodeName. AppDir must
        // return it with a trailing slash and create the folder.
        EnvGuard guard("WDXREADER3_HOME", QFile::encodeName(home));
        EXPECT_EQ(Tfm_BaseForm::AppDir(), home + QLatin1Char('/'));
        EXPECT_TRUE(QFileInfo(home).isDir());
        EXPECT_EQ(AppDir(), home + QLatin1Char('/'));
    }
    {
        // With the home variable unset, the folder becomes WDXReader3 under XDG_DATA_HOME, again
        // created and ending in a slash.
        EnvGuard home("WDXREADER3_HOME", std::nullopt);
        EnvGuard data("XDG_DATA_HOME", QFile::encodeName(temp.path() + QStringLiteral("/xdg")));
        EXPECT_EQ(AppDir(), temp.path() + QStringLiteral("/xdg/WDXReader3/"));
        EXPECT_TRUE(QFileInfo(temp.path() + QStringLiteral("/xdg/WDXReader3")).isDir());
    }
    {
        // With an empty home variable and a relative XDG_DATA_HOME, XdgDataHome ignores the
        // relative value and falls back to ~/.local/share.
        EnvGuard home("WDXREADER3_HOME", QByteArray());
        EnvGuard data("XDG_DATA_HOME", QByteArray("relative/ignored"));
        EXPECT_EQ(XdgDataHome(), QDir::homePath() + QStringLiteral("/.local/share"));
    }
}

TEST(BaseFormPaths, TheHelpBookIsFoundInTheDataFolderBuildFolderOrInstalledTree) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString root = temp.path();
    EnvGuard home("WDXREADER3_HOME", QFile::encodeName(root + QStringLiteral("/data")));
    // put creates the parent folders and an empty file, returning whether the file could be
    // opened.
    const auto put = [&](const QString& relative) {
        QDir().mkpath(QFileInfo(root + relative).absolutePath());
        QFile file(root + relative);
        return file.open(QIODevice::WriteOnly);
    };
    // Where the program lies, where its book lies, and where it is found.
    struct Case {
        QString program, book, found;
    };
    // An installed program in /usr/bin finds the book in share/WDXReader3, a build in /build/app
    // finds it one level up, and a portable copy finds it next to itself. In the last case no help
    // book exists anywhere, because other.wdx does not count, and the data folder's path is still
    // returned.
    const Case cases[] = {
        {"/usr/bin", "/usr/share/WDXReader3/WDXReader3.wdx", "/usr/share/WDXReader3/WDXReader3.wdx"},
        {"/build/app", "/build/WDXReader3.wdx", "/build/WDXReader3.wdx"},
        {"/portable", "/portable/WDXReader3.wdx", "/portable/WDXReader3.wdx"},
        {"/usr/bin", "/data/WDXReader3.wdx", "/data/WDXReader3.wdx"},
        {"/usr/bin", "/usr/bin/other.wdx", "/data/WDXReader3.wdx"},
    };
    for (const Case& c : cases) {
        // The tree is cleared on each pass, so only the current case's book exists.
        QDir(root).removeRecursively();
        QDir().mkpath(root + c.program);
        ASSERT_TRUE(put(c.book));
        EXPECT_EQ(FindHelpBook(root + c.program), root + c.found) << c.book.toStdString();
    }
    // The data folder's copy wins over the installed one.
    ASSERT_TRUE(put(QStringLiteral("/usr/share/WDXReader3/WDXReader3.wdx")));
    ASSERT_TRUE(put(QStringLiteral("/data/WDXReader3.wdx")));
    EXPECT_EQ(FindHelpBook(root + QStringLiteral("/usr/bin")), root + QStringLiteral("/data/WDXReader3.wdx"));
}

TEST(BaseFormPaths, FileNameWithoutExtKeepsChineseNames) {
    // The Qt form accepts both slash kinds and keeps the dots inside the name, giving "表.v1" for
    // "表.v1.wdx".
    EXPECT_EQ(Tfm_BaseForm::FileNameWithoutExt(QStringLiteral("/home/user/书/中文名.wdx")),
              QStringLiteral("中文名"));
    EXPECT_EQ(Tfm_BaseForm::FileNameWithoutExt(QStringLiteral("C:\\书\\表.v1.wdx")), QStringLiteral("表.v1"));
    EXPECT_EQ(Tfm_BaseForm::FileNameWithoutExt(QStringLiteral("noext")), QStringLiteral("noext"));
    // GBK writes 淺 as 9C 5C: its second byte must not count as a "\\".
    EXPECT_EQ(Tfm_BaseForm::FileNameWithoutExt(QStringLiteral("D:\\书\\淺談.wdx")), QStringLiteral("淺談"));
}

} // namespace
