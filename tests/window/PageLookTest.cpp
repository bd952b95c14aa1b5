// Page themes in the real window: the "页面主题" items reach every tab (the home tab, a tab the user opens, a
// tab a page's script opens) through one path, the choice is remembered, and the help book and a page with
// its own dark style are shown in each theme (screenshots in the build tree's screenshots folder).
#include "WindowFixture.h"

#include "book/BookWriter.h"
#include "common/AnsiCodec.h"
#include "common/Registry.h"
#include "library/NoteStore.h"
#include "support/Contrast.h"
#include "support/FrameSampler.h"
#include "window/PageLook.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>
#include <QTimer>

#include <filesystem>

using namespace wdx;
using namespace wdx::test;

namespace {

const char kOwnDarkPage[] = R"(<html><head><title>own dark</title><style>
body { background: #fff; color: #111; font-size: 18px; }
@media (prefers-color-scheme: dark) { body { background: #0d2b1f; color: #e8f5e9; } a { color: #ffd54f; } }
</style></head><body><h1 id="title">自带夜间样式的页面</h1><p>这一页写了自己的深色样式。<a href="two.htm">下一页</a></p>
<p style="background:#eee;padding:8px">一段浅色底的说明。</p></body></html>)";

std::string PackLookBook(const std::string& file) {
    TBookWriter w(TBookFields{});
    w.Contents().push_back(
        {Utf8ToGbk("一"),
         "one.htm",
         w.AddRecord("<html><body style=\"background:#fff;color:#222\"><p id=\"p\">BOOK-PAGE "
                     "书中的一页</p></body></html>"),
         {}});
    w.Contents().push_back({Utf8ToGbk("二"), "dark.htm", w.AddRecord(Utf8ToGbk(kOwnDarkPage)), {}});
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    EXPECT_TRUE(w.WriteFile(file));
    return file;
}

QColor ColourOf(const QString& css) {
    const QStringList parts = css.section('(', 1).section(')', 0, 0).split(',');
    return parts.size() < 3
               ? QColor()
               : QColor(parts[0].trimmed().toInt(), parts[1].trimmed().toInt(), parts[2].trimmed().toInt());
}

} // namespace

class PageLook : public WindowFixture {
protected:
    QAction* ThemeItem(const QString& caption) {
        auto* menu = window->findChild<QMenu*>("mniPageTheme");
        if (!menu) return nullptr;
        for (QAction* item : menu->actions())
            if (item->text() == caption) return item;
        return nullptr;
    }
    // The ground the body of `browser`'s page paints on (the root's when the body has none, white when
    // neither has one).
    QColor BodyGround(TWebBrowser* browser = nullptr) {
        return ColourOf(RunJs(Page(browser),
                              "(function () {"
                              "  var b = getComputedStyle(document.body).backgroundColor;"
                              "  if (/, 0\\)$/.test(b))"
                              "    b = getComputedStyle(document.documentElement).backgroundColor;"
                              "  return /, 0\\)$/.test(b) ? 'rgb(255, 255, 255)' : b;"
                              "})()")
                            .toString());
    }
    QColor BodyText(TWebBrowser* browser = nullptr) {
        return ColourOf(RunJs(Page(browser), "getComputedStyle(document.body).color").toString());
    }
    bool Dark(TWebBrowser* browser = nullptr) {
        return WaitUntil([&] { return BodyGround(browser).lightnessF() < 0.2; });
    }
    // The font size of the book page's paragraph in `browser`, in pixels.
    double ParagraphSize(TWebBrowser* browser = nullptr) {
        return RunJs(Page(browser), "parseFloat(getComputedStyle(document.getElementById('p')).fontSize)")
            .toDouble();
    }
    bool WaitSize(double px, TWebBrowser* browser = nullptr) {
        return WaitUntil([&] { return ParagraphSize(browser) == px; });
    }
    // "字体与版式…" from the menu, the dialog filled in by `fill` as the user does, which ends it.
    void EditText(const std::function<void(QDialog&)>& fill) {
        auto* control = window->findChild<TPageLookControl*>();
        ASSERT_TRUE(control);
        bool filled = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (filled || !dialog || dialog->objectName() != QLatin1String("fm_PageText")) return;
            filled = true;
            fill(*dialog);
            if (dialog->isVisible()) dialog->reject(); // a fill that failed leaves no dialog behind
        });
        poll.start(20);
        control->TextAction()->trigger();
        EXPECT_TRUE(filled);
    }
    void Shot(QWidget& widget, const QString& name) {
        const QString folder = QStringLiteral(WDX_BINARY_DIR "/screenshots");
        QDir().mkpath(folder);
        const QString scale = QString::number(qRound(widget.devicePixelRatioF())) + "x";
        EXPECT_TRUE(widget.grab().save(folder + "/" + name + "-" + scale + ".png"));
    }
};

TEST_F(PageLook, NightReachesEveryTabAndIsRemembered) {
    const std::string book = PackLookBook(dir.File("books/look.wdx"));
    Start();
    ASSERT_TRUE(WaitUntil([&] { return !Text().isEmpty(); })); // the home page
    QAction* night = ThemeItem(QStringLiteral("夜间"));
    ASSERT_TRUE(night);
    night->trigger();
    EXPECT_TRUE(Dark()) << BodyGround().name().toStdString(); // the home tab, at once
    EXPECT_GE(Contrast(BodyText(), BodyGround()), 7.0);

    // A book page in a tab the user opens.
    TWebBrowser* tab = window->NewBrowserTab();
    window->OpenWdx(Utf8ToGbk(book));
    ASSERT_TRUE(WaitText("BOOK-PAGE", tab));
    EXPECT_TRUE(Dark(tab)) << BodyGround(tab).name().toStdString();
    EXPECT_GE(Contrast(BodyText(tab), BodyGround(tab)), 7.0);

    // A tab a page's script opens comes through the browser's new-window event.
    auto* opened = dynamic_cast<TWebBrowser*>(tab->OnNewWindow(*tab));
    ASSERT_TRUE(opened);
    opened->Navigate(std::string(Tdm_wdxServer::kBaseURL) + "one.htm");
    ASSERT_TRUE(WaitText("BOOK-PAGE", opened));
    EXPECT_TRUE(Dark(opened)) << BodyGround(opened).name().toStdString();

    // The next start is at night from its first page.
    window.reset();
    Start();
    ASSERT_TRUE(ThemeItem(QStringLiteral("夜间")));
    EXPECT_TRUE(ThemeItem(QStringLiteral("夜间"))->isChecked());
    ASSERT_TRUE(WaitUntil([&] { return !Text().isEmpty(); }));
    EXPECT_TRUE(Dark()) << BodyGround().name().toStdString();

    // Back to the default: the page's own white.
    ThemeItem(QStringLiteral("默认"))->trigger();
    EXPECT_TRUE(WaitUntil([&] { return BodyGround().lightnessF() > 0.9; }))
        << BodyGround().name().toStdString();
}

// Screenshots of the help book and of a page with its own dark style in every theme (run once more with
// QT_SCALE_FACTOR=2 for the 2x ones); each shot is also checked for its ground and text.
TEST_F(PageLook, HelpBookAndOwnDarkPageInEveryTheme) {
    const std::string book = PackLookBook(dir.File("books/look.wdx"));
    Start();
    window->resize(1000, 700);
    const QString names[] = {QStringLiteral("默认"), QStringLiteral("护眼"), QStringLiteral("羊皮纸"),
                             QStringLiteral("夜间")};
    for (int theme = 0; theme < 4; ++theme) {
        SCOPED_TRACE(theme);
        ThemeItem(names[theme])->trigger();
        window->OpenWdx(Tfm_WDXReader3::HelpBookPath());
        ASSERT_TRUE(WaitText(QStringLiteral("WDXReader3 帮助")));
        RunJs(Page(), "1");
        const QColor ground = BodyGround();
        if (theme > 0) {
            EXPECT_LE(std::abs(ground.lightness() -
                               ThemeColours(static_cast<TPageTheme>(theme)).Ground.lightness()),
                      40)
                << ground.name().toStdString();
        }
        EXPECT_GE(Contrast(BodyText(), ground), 7.0) << BodyText().name().toStdString();
        Shot(*window, QStringLiteral("theme%1-help").arg(theme));

        window->OpenWdx(Utf8ToGbk(book));
        window->wb_home->Navigate(std::string(Tdm_wdxServer::kBaseURL) + "dark.htm");
        ASSERT_TRUE(WaitText(QStringLiteral("自带夜间样式")));
        RunJs(Page(), "1");
        if (theme == 3) {
            // The page's own dark style, not a recolouring of its light one.
            EXPECT_EQ(BodyGround(), QColor(0x0d, 0x2b, 0x1f));
            EXPECT_EQ(BodyText(), QColor(0xe8, 0xf5, 0xe9));
        }
        Shot(*window, QStringLiteral("theme%1-own-dark").arg(theme));
    }
}

// Real books named in WDX_LOOK_BOOKS ("name=path.wdx;..."), run by hand: each in every theme with its text
// contrast measured on its first paragraph and a screenshot, then with the reader's own text settings, where
// the page must not grow wider than the view.
TEST_F(PageLook, DISABLED_BooksFromTheEnvironmentInEveryTheme) {
    const QStringList books = qEnvironmentVariable("WDX_LOOK_BOOKS").split(';', Qt::SkipEmptyParts);
    if (books.isEmpty()) GTEST_SKIP() << "WDX_LOOK_BOOKS names no book";
    Start();
    window->resize(1000, 700);
    auto* control = window->findChild<TPageLookControl*>();
    ASSERT_TRUE(control);
    const char* paragraphGround = "(function (e) {"
                                  "  for (; e; e = e.parentElement) {"
                                  "    var c = getComputedStyle(e).backgroundColor;"
                                  "    if (!/, 0\\)$/.test(c)) return c;"
                                  "  }"
                                  "  return 'rgb(255, 255, 255)';"
                                  "})(Array.from(document.querySelectorAll('p')).find(function (p) {"
                                  "  return p.offsetParent && p.textContent.trim(); }))";
    for (const QString& entry : books) {
        const QString name = entry.section('=', 0, 0), path = entry.section('=', 1);
        for (int theme = 0; theme < 5; ++theme) {
            SCOPED_TRACE((name + QString::number(theme)).toStdString());
            TPageLook look;
            look.Theme = static_cast<TPageTheme>(std::min(theme, 3));
            if (theme == 4) { // the reader's own text settings, at night
                look.Text.SizePx = 20;
                look.Text.LineSpacingPercent = 180;
                look.Text.MaxWidthEm = 40;
                look.Text.Family = QStringLiteral("Noto Sans CJK SC");
            }
            control->SetLook(look);
            window->OpenWdx(Utf8ToGbk(path.toStdString()));
            // The book's first page, loaded (the page before was the help book's).
            ASSERT_TRUE(WaitUntil(
                [&] {
                    return !window->wb_home->Busy() &&
                           window->wb_home->LocationURL().find("01-index") == std::string::npos &&
                           RunJs(Page(), "document.querySelector('p') !== null").toBool();
                },
                60000));
            RunJs(Page(), "1");
            const QColor text = ColourOf(
                RunJs(Page(),
                      "getComputedStyle(Array.from(document.querySelectorAll('p')).find(function (p) {"
                      "  return p.offsetParent && p.textContent.trim(); })).color")
                    .toString());
            const QColor ground = ColourOf(RunJs(Page(), paragraphGround).toString());
            const double contrast = Contrast(text, ground);
            std::printf("%s theme %d: text %s on %s, contrast %.1f\n", qPrintable(name), theme,
                        qPrintable(text.name()), qPrintable(ground.name()), contrast);
            if (theme > 0) {
                EXPECT_GE(contrast, 7.0);
            }
            if (theme == 4) {
                EXPECT_LE(RunJs(Page(), "document.documentElement.scrollWidth - window.innerWidth").toInt(),
                          0);
            }
            Shot(*window, QStringLiteral("theme%1-%2").arg(theme).arg(name));
            window->OpenWdx(Tfm_WDXReader3::HelpBookPath()); // another book between, so the next open is one
        }
    }
}

// A book's own text settings: "仅用于本书" in the dialog gives book A settings of its own, which reach every
// tab showing A at once and never book B; they outlive a restart, and unchecking it gives A the reader's
// settings back for good. They are kept under a digest, never under the book's name.
TEST_F(PageLook, ABooksOwnTextSettingsWinForThatBookAlone) {
    const std::string bookA = PackLookBook(dir.File("books/甲 [A]=1;.wdx"));
    const std::string bookB = PackLookBook(dir.File("books/b.wdx"));
    ASSERT_TRUE(WriteRegInteger("Software\\WDXReader3", "RestoreSession", 0)); // each start opens its books
    Start();
    auto* control = window->findChild<TPageLookControl*>();
    ASSERT_TRUE(control);
    TPageLook look = control->Look();
    look.Text.SizePx = 18; // the reader's own size, for every book
    control->SetLook(look);
    window->OpenWdx(Utf8ToGbk(bookA));
    ASSERT_TRUE(WaitText("BOOK-PAGE"));
    EXPECT_TRUE(WaitSize(18)) << ParagraphSize();
    TWebBrowser* second = window->NewBrowserTab();
    second->Navigate(std::string(Tdm_wdxServer::kBaseURL) + "one.htm");
    ASSERT_TRUE(WaitText("BOOK-PAGE", second));

    EditText([this](QDialog& dialog) {
        auto* only = dialog.findChild<QCheckBox*>("chk_BookOnly");
        auto* size = dialog.findChild<QSpinBox*>("spn_Size");
        ASSERT_TRUE(only && size);
        EXPECT_TRUE(only->isEnabled());
        EXPECT_FALSE(only->isChecked());
        EXPECT_EQ(size->value(), 18);
        only->click();
        size->setValue(26);
        Shot(dialog, QStringLiteral("page-text-book-only"));
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    EXPECT_TRUE(WaitSize(26)) << ParagraphSize(); // both tabs of A, at once
    EXPECT_TRUE(WaitSize(26, second)) << ParagraphSize(second);
    EXPECT_EQ(control->Look().Text.SizePx, 18);
    const QString key = TPageLookControl::BookTextKey(BookKey(
        QFile::encodeName(QFileInfo(QString::fromStdString(bookA)).absoluteFilePath()).toStdString()));
    EXPECT_EQ(ReadRegInteger(key, TPageLookControl::kSizeSetting, 0), 26);
    {
        QSettings store(QString::fromStdString(dir.File("config/WDXReader3/WDXReader3.ini")),
                        QSettings::IniFormat);
        store.beginGroup("Software/WDXReader3/PageText");
        const QStringList books = store.childGroups();
        ASSERT_EQ(books.size(), 1);
        EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(books[0]).hasMatch())
            << books[0].toStdString();
    }

    // Book B, opened in a tab of its own, has the reader's size; A's pages, still in their tabs, keep A's.
    TWebBrowser* third = window->NewBrowserTab();
    window->OpenWdx(Utf8ToGbk(bookB));
    ASSERT_TRUE(WaitText("BOOK-PAGE", third));
    EXPECT_TRUE(WaitSize(18, third)) << ParagraphSize(third);
    EXPECT_EQ(ParagraphSize(), 26);
    EXPECT_EQ(ParagraphSize(second), 26);
    EXPECT_FALSE(control->BookText().has_value());

    // The next start: B with the reader's size, A with its own, the check set for it.
    window.reset();
    Start();
    window->OpenWdx(Utf8ToGbk(bookB));
    ASSERT_TRUE(WaitText("BOOK-PAGE"));
    EXPECT_TRUE(WaitSize(18)) << ParagraphSize();
    window->OpenWdx(Utf8ToGbk(bookA));
    ASSERT_TRUE(WaitUntil([&] { return window->Server().Book() && Text().contains("BOOK-PAGE"); }));
    EXPECT_TRUE(WaitSize(26)) << ParagraphSize();

    // Unchecked: the fields show the reader's settings, and A follows them, also after the next start.
    EditText([](QDialog& dialog) {
        auto* only = dialog.findChild<QCheckBox*>("chk_BookOnly");
        auto* size = dialog.findChild<QSpinBox*>("spn_Size");
        ASSERT_TRUE(only && size);
        EXPECT_TRUE(only->isChecked());
        EXPECT_EQ(size->value(), 26);
        only->click();
        EXPECT_EQ(size->value(), 18);
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    EXPECT_TRUE(WaitSize(18)) << ParagraphSize();
    EXPECT_TRUE(RegValueNames(key).isEmpty());
    window.reset();
    Start();
    window->OpenWdx(Utf8ToGbk(bookA));
    ASSERT_TRUE(WaitText("BOOK-PAGE"));
    control = window->findChild<TPageLookControl*>();
    ASSERT_TRUE(control);
    EXPECT_FALSE(control->BookText().has_value());
    look = control->Look();
    look.Text.SizePx = 21;
    control->SetLook(look); // the reader's size changes: A's page follows it
    EXPECT_TRUE(WaitSize(21)) << ParagraphSize();
}

// The very first page of a start at night: with the night theme saved, a window made fresh on the help book
// paints no frame of that page's load with a white ground, sampled from the moment the window is shown until
// the page is there; the same start in the default theme does show white frames to the same sampling.
TEST_F(PageLook, TheFirstPageOfAStartAtNightIsNeverWhite) {
    const QString help = QString::fromLocal8Bit(Tfm_WDXReader3::HelpBookPath());
    const auto firstStart = [&](TPageTheme theme, int& frames) {
        EXPECT_TRUE(WriteRegInteger("Software\\WDXReader3", TPageLookControl::kThemeSetting, int(theme)));
        // The window's page from the moment the window is there and shown, before Start returns.
        FrameSampler sampler([]() -> QWidget* {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* reader = qobject_cast<Tfm_WDXReader3*>(top); reader && reader->isVisible())
                    return reader->findChild<TWebBrowser*>("wb_home");
            return nullptr;
        });
        Start({help});
        EXPECT_TRUE(WaitUntil(
            [&] { return Text().contains(QStringLiteral("WDXReader3 帮助")) && !window->wb_home->Busy(); }));
        // The recolouring comes a moment after the document is parsed: frames are taken on past it.
        RunJs(Page(), "1");
        const int seen = sampler.Frames();
        EXPECT_TRUE(WaitUntil([&] { return sampler.Frames() >= seen + 10; }));
        sampler.Stop();
        if (theme == TPageTheme::Night) Shot(*window, QStringLiteral("night-first-start"));
        frames = sampler.Frames();
        window.reset();
        return sampler.WhiteFrames();
    };
    int frames = 0;
    EXPECT_EQ(firstStart(TPageTheme::Night, frames), 0) << frames << " frames";
    EXPECT_GE(frames, 10);
    EXPECT_GT(firstStart(TPageTheme::Default, frames), 0) << frames << " frames";
}
