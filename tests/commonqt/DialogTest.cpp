/*
 * Tests the text-input dialog both through its replaceable hook and as a real modal window, then
 * the server-address lookup driven by environment variables, then the about box. Tests on real
 * windows queue a callback with WhenModalShown before the blocking call. The callback runs inside
 * the modal loop, inspects and closes the window, and copies what it saw into locals that the
 * assertions check after the call returns. Environment changes are scoped with EnvGuard, and the
 * hook and URL handlers are reset by the tests that set them.
 */
#include "common/About.h"
#include "common/InputDialog.h"
#include "common/ServerAddress.h"

#include <QDesktopServices>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>

#include <gtest/gtest.h>

#include "CommonQtTestSupport.h"

namespace {

using namespace wdx;
using wdx::test::EnvGuard;
using wdx::test::PressKey;
using wdx::test::TypeText;
using wdx::test::WhenModalShown;

// ---- InputDialog through its hook

TEST(InputDialogHook, AnswersWithoutShowingAnything) {
    // Every request the hook receives is kept so the test can check that the caption, prompt,
    // starting value and masked flag reach it unchanged.
    std::vector<InputDialogRequest> seen;
    // Captured by reference, so each later assignment changes what the next InputDialog call gets
    // back.
    std::optional<QString> answer = QStringLiteral("secret");
    // InputDialogHook returns a reference to a stored callable; assigning to it routes InputDialog
    // to this lambda and no window is shown.
    InputDialogHook() = [&](const InputDialogRequest& request) {
        seen.push_back(request);
        return answer;
    };
    QString value = QStringLiteral("old");
    // The hook's answer replaces value and the call returns true, while the recorded request still
    // carries the old value.
    EXPECT_TRUE(InputDialog(QStringLiteral("输入密码"), QStringLiteral("请输入密码：   "), value, true));
    EXPECT_EQ(value, QStringLiteral("secret"));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, QStringLiteral("输入密码"));
    EXPECT_EQ(seen[0].prompt, QStringLiteral("请输入密码：   "));
    EXPECT_EQ(seen[0].value, QStringLiteral("old"));
    EXPECT_TRUE(seen[0].masked);

    // A nullopt answer acts as a cancel: the call returns false and value keeps its previous
    // content.
    answer = std::nullopt;
    EXPECT_FALSE(InputDialog(QStringLiteral("c"), QStringLiteral("p"), value, false));
    EXPECT_EQ(value, QStringLiteral("secret"));

    // A 300-character answer is cut to its first 255 characters, the same limit the real dialog
    // keeps below.
    answer = QString(300, QLatin1Char('x'));
    EXPECT_TRUE(InputDialog(QStringLiteral("c"), QStringLiteral("p"), value, false));
    EXPECT_EQ(value.size(), 255);
    // Clearing the hook matters: the real-dialog test asserts it is empty before it shows the
    // window.
    InputDialogHook() = nullptr;
}

// ---- The real dialog, found as the active modal window

struct DialogParts {
    QWidget* dialog = nullptr;
    QLineEdit* edit = nullptr;
    QLabel* prompt = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
};

// Children are found by the object names the dialog exports as constants; any that is missing
// comes back null, which the first real test asserts against.
DialogParts PartsOf(QWidget* dialog) {
    return {dialog, dialog->findChild<QLineEdit*>(QString::fromLatin1(kInputDialogEditName)),
            dialog->findChild<QLabel*>(QString::fromLatin1(kInputDialogPromptName)),
            dialog->findChild<QPushButton*>(QString::fromLatin1(kInputDialogOkName)),
            dialog->findChild<QPushButton*>(QString::fromLatin1(kInputDialogCancelName))};
}

TEST(InputDialogReal, MaskedTypingShowsStarsAndOkReturnsTheText) {
    ASSERT_FALSE(static_cast<bool>(InputDialogHook()));
    QString shown;
    QString title;
    QString promptText;
    QString okText;
    QString cancelText;
    bool fixedPitch = false;
    bool allInside = true;
    // Queued before InputDialog blocks, so it runs inside the dialog's modal loop; every value it
    // reads is copied out for the checks after the call.
    WhenModalShown([&](QWidget* modal) {
        const DialogParts parts = PartsOf(modal);
        ASSERT_TRUE(parts.edit && parts.prompt && parts.ok && parts.cancel);
        title = modal->windowTitle();
        promptText = parts.prompt->text();
        okText = parts.ok->text();
        cancelText = parts.cancel->text();
        fixedPitch = QFontInfo(parts.edit->font()).fixedPitch();
        // Child geometries are in the dialog's own coordinates, so containment in modal->rect()
        // means no control is laid out past the window's edge.
        for (QWidget* child : {static_cast<QWidget*>(parts.prompt), static_cast<QWidget*>(parts.edit),
                               static_cast<QWidget*>(parts.ok), static_cast<QWidget*>(parts.cancel)})
            allInside = allInside && modal->rect().contains(child->geometry());
        // The initial value is selected whole: typing replaces it.
        TypeText(parts.edit, QStringLiteral("ab1"));
        // With masking on, displayText shows one star per character: the three typed characters
        // read as three stars while the edit's text keeps them.
        shown = parts.edit->displayText();
        // Clicking OK ends the modal loop; InputDialog then returns true and writes the edit's
        // text into value.
        parts.ok->click();
    });
    QString value = QStringLiteral("old");
    EXPECT_TRUE(InputDialog(QStringLiteral("输入密码"), QStringLiteral("请输入密码：   "), value, true));
    EXPECT_EQ(value, QStringLiteral("ab1"));
    EXPECT_EQ(shown, QStringLiteral("***"));
    EXPECT_EQ(title, QStringLiteral("输入密码"));
    EXPECT_EQ(promptText, QStringLiteral("请输入密码：   "));
    EXPECT_EQ(okText, QStringLiteral("确定"));
    EXPECT_EQ(cancelText, QStringLiteral("取消"));
    EXPECT_TRUE(fixedPitch);
    EXPECT_TRUE(allInside);
}

TEST(InputDialogReal, AcceptsAtMost255Characters) {
    QString value;
    WhenModalShown([](QWidget* modal) {
        const DialogParts parts = PartsOf(modal);
        // Typing 300 characters key by key checks that the edit itself stops taking input after
        // 255.
        TypeText(parts.edit, QString(300, QLatin1Char('k')));
        PressKey(parts.edit, Qt::Key_Return); // the default button
    });
    EXPECT_TRUE(InputDialog(QStringLiteral("c"), QStringLiteral("p"), value, false));
    EXPECT_EQ(value, QString(255, QLatin1Char('k')));

    // A longer initial value is cut too.
    QString longValue(400, QLatin1Char('v'));
    // OK is clicked without typing, so the result is only the 400-character initial value after
    // the dialog cut it to 255.
    WhenModalShown([](QWidget* modal) { PartsOf(modal).ok->click(); });
    EXPECT_TRUE(InputDialog(QStringLiteral("c"), QStringLiteral("p"), longValue, false));
    EXPECT_EQ(longValue.size(), 255);
}

TEST(InputDialogReal, CancelAndEscapeLeaveTheValue) {
    QString unmaskedShown;
    WhenModalShown([&](QWidget* modal) {
        const DialogParts parts = PartsOf(modal);
        TypeText(parts.edit, QStringLiteral("zzz"));
        // Read before cancelling: with masking off the edit shows the typed characters as they
        // are.
        unmaskedShown = parts.edit->displayText();
        parts.cancel->click();
    });
    QString value = QStringLiteral("keep");
    EXPECT_FALSE(InputDialog(QStringLiteral("c"), QStringLiteral("p"), value, false));
    EXPECT_EQ(value, QStringLiteral("keep"));
    EXPECT_EQ(unmaskedShown, QStringLiteral("zzz"));

    WhenModalShown([](QWidget* modal) {
        TypeText(PartsOf(modal).edit, QStringLiteral("yyy"));
        // Escape rejects the dialog, so the typed text is dropped here too, with masking on.
        PressKey(PartsOf(modal).edit, Qt::Key_Escape);
    });
    EXPECT_FALSE(InputDialog(QStringLiteral("c"), QStringLiteral("p"), value, true));
    EXPECT_EQ(value, QStringLiteral("keep"));
}

// ---- Server address

TEST(ServerAddress, PlaceholdersAndConfiguration) {
    // All three variables are removed so the built-in placeholders show; each guard puts back the
    // state it recorded, which also undoes the qputenv calls below.
    EnvGuard shared("WDXREADER3_SERVER", std::nullopt);
    EnvGuard one("WDXREADER3_SERVER1", std::nullopt);
    EnvGuard three("WDXREADER3_SERVER3", std::nullopt);
    EXPECT_EQ(GetServerAddress(1), QStringLiteral("http://www.example.com"));
    EXPECT_EQ(GetServerAddress(3), QStringLiteral("http://news.example.com"));
    // Selectors other than the known ones give only the bare scheme prefix.
    for (int other : {0, 6, -1})
        EXPECT_EQ(GetServerAddress(other), QStringLiteral("http://")) << other;

    qputenv("WDXREADER3_SERVER", "127.0.0.1:8080/");
    for (int selector = 1; selector <= 5; ++selector)
        EXPECT_EQ(GetServerAddress(selector), QStringLiteral("http://127.0.0.1:8080")) << selector;
    EXPECT_EQ(GetServerAddress(6), QStringLiteral("http://"));
    // A numbered variable overrides the shared one for its own selector only, and a value that
    // already has a scheme is kept as given.
    qputenv("WDXREADER3_SERVER3", "https://news.test");
    EXPECT_EQ(GetServerAddress(3), QStringLiteral("https://news.test"));
    EXPECT_EQ(GetServerAddress(1), QStringLiteral("http://127.0.0.1:8080"));
}

// ---- About box

// Catches what the about box hands to the desktop's open action.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Each URL the about box asks to open, in click order.
    QList<QUrl> urls;
public slots:
    // Must stay a slot: setUrlHandler names it as a string, and the call is looked up by that
    // name.
    void open(const QUrl& url) { urls << url; }
};

// Sends a left-button press and release at (2, 2) inside the widget, the way labels with no
// click() of their own are clicked; the global position is mapped from the same point.
void Click(QWidget* widget) {
    const QPointF at(2, 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

TEST(AboutBox, CaptionVersionNameColourAndLinks) {
    // The home address in the box comes from this selector-1 variable, so its text, tool tips and
    // the opened link can be checked against a known value.
    EnvGuard server("WDXREADER3_SERVER1", QByteArray("http://127.0.0.1:9/home"));
    UrlCatcher catcher;
    // Routing http and mailto to the catcher keeps the clicks from starting a browser or mail
    // program and records what would have been opened.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &catcher, "open");

    QString caption, version, name, shadow, home, homeHint, logoHint, closeText, licence;
    QRect licenceBox, closeBox;
    QSize size;
    QColor background;
    bool isAbout = false;
    WhenModalShown([&](QWidget* modal) {
        auto* about = qobject_cast<Tfm_about*>(modal);
        isAbout = about != nullptr;
        // isAbout is set before the assertion so a wrong window type still shows in the checks
        // after ShowAbout returns.
        ASSERT_NE(about, nullptr);
        caption = about->windowTitle();
        version = about->lbl_Version->text();
        name = about->lab_AppName->text();
        shadow = about->lab_AppName1->text();
        home = about->lbl_Home->text();
        homeHint = about->lbl_Home->toolTip();
        logoHint = about->img_log->toolTip();
        closeText = about->btn_Close->text();
        licence = about->lbl_License->text();
        licenceBox = about->lbl_License->geometry();
        closeBox = about->btn_Close->geometry();
        size = about->size();
        background = about->palette().color(QPalette::Window);
        Click(about->lbl_Home);
        Click(about->img_log);
        Click(about->lbl_Email);
        about->btn_Close->click();
    });
    // The colour 0x0000FF comes back below as the window colour QColor(255, 0, 0): its low byte
    // lands in the red channel.
    ShowAbout(QStringLiteral("WDXReader3"), 0x0000FF);
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));

    EXPECT_TRUE(isAbout);
    EXPECT_EQ(caption, QStringLiteral("关于-(WDXReader3)"));
    EXPECT_EQ(version, QStringLiteral("版本：V4.0(20100208) Bate"));
    EXPECT_EQ(name, QStringLiteral("WDXReader3"));
    EXPECT_EQ(shadow, QStringLiteral("WDXReader3"));
    EXPECT_EQ(home, QStringLiteral("http://127.0.0.1:9/home"));
    EXPECT_EQ(homeHint, home);
    EXPECT_EQ(logoHint, home);
    EXPECT_EQ(closeText, QStringLiteral("关闭"));
    EXPECT_TRUE(licence.contains(QStringLiteral("GPL-3.0-or-later"))) << licence.toStdString();
    // The licence line sits inside the box and clear of the close button.
    EXPECT_TRUE(QRect(QPoint(0, 0), size).contains(licenceBox));
    EXPECT_FALSE(licenceBox.intersects(closeBox));
    EXPECT_EQ(size, QSize(407, 251));
    EXPECT_EQ(background, QColor(255, 0, 0));
    // Three clicks give three URLs: the home label and the logo both open the home address, and
    // the e-mail label opens a mailto link.
    ASSERT_EQ(catcher.urls.size(), 3);
    EXPECT_EQ(catcher.urls[0], QUrl(QStringLiteral("http://127.0.0.1:9/home")));
    EXPECT_EQ(catcher.urls[1], QUrl(QStringLiteral("http://127.0.0.1:9/home")));
    EXPECT_EQ(catcher.urls[2].scheme(), QStringLiteral("mailto"));
    // The close button ended the modal loop, so no modal window is left for a later WhenModalShown
    // to find.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(AboutBox, OnItsOwnTheCaptionIsAbout) {
    // Built directly instead of through ShowAbout, the box has no application name in its caption
    // and starts with the default form colour.
    Tfm_about about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("关于"));
    EXPECT_EQ(about.Color(), kDefaultFormColor);
    // The close box ends the modal loop as the button does.
    WhenModalShown([](QWidget* modal) { modal->close(); });
    // ShowModal reports a close-box close as IDCANCEL, and the box is hidden afterwards.
    EXPECT_EQ(about.ShowModal(), IDCANCEL);
    EXPECT_FALSE(about.isVisible());
}

} // namespace

#include "DialogTest.moc"
