// Page themes in the real engine: what the page's computed styles and the view's pixels show.
#include "WebTestSupport.h"
#include "support/Contrast.h"
#include "support/FrameSampler.h"
#include "support/HttpTestServer.h"

#include "webview/PageTheme.h"

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

using namespace wdx;
using namespace wdx::test;

namespace {

const QColor kImageBlue(0x33, 0x66, 0xcc);

// A page as books have them: its own white ground and grey text, a code block on a light ground, a link,
// a coloured warning and an image that is white on its left half and blue on its right.
const char kBookLikePage[] = R"(<html><head><style>
body { background: #fff; color: #333; margin: 8px; font-size: 16px; }
pre { background: #f5f5f5; color: #222; padding: 8px; border: 1px solid #ddd; }
.warn { color: #c00; }
</style></head><body>
<p id="text">正文的一段文字。Body text of the page.</p>
<pre id="code">int main() { return 0; }</pre>
<p><a id="link" href="http://127.0.0.1:9/">一个链接</a> <span id="warn" class="warn">注意</span></p>
<img id="img" src="img.png" width="40" height="20">
</body></html>)";

QColor ColourOf(const QString& css) {
    // rgb(r, g, b) or rgba(r, g, b, a), as computed styles give them.
    const QString inner = css.section('(', 1).section(')', 0, 0);
    const QStringList parts = inner.split(',');
    if (parts.size() < 3) return {};
    QColor c(parts[0].trimmed().toInt(), parts[1].trimmed().toInt(), parts[2].trimmed().toInt());
    if (parts.size() > 3) c.setAlphaF(parts[3].trimmed().toDouble());
    return c;
}

class PageTheme : public BrowserTest {
protected:
    void SetUp() override {
        BrowserTest::SetUp();
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        for (int y = 0; y < 20; ++y)
            for (int x = 20; x < 40; ++x)
                image.setPixelColor(x, y, kImageBlue);
        ASSERT_TRUE(image.save(QString::fromStdString(dir.File("img.png"))));
    }

    void Look(TPageTheme theme, bool web = true) {
        TPageLook look;
        look.Theme = theme;
        look.WebPages = web;
        ApplyPageLook(*browser->page(), look);
    }

    // The computed colour `property` of the element `id`.
    QColor Computed(const char* id, const char* property) {
        return ColourOf(Js(QStringLiteral("getComputedStyle(document.getElementById('%1'))['%2']")
                               .arg(QLatin1String(id), QLatin1String(property)))
                            .toString());
    }
    // The ground painted under the element `id`: its own, else the nearest one above it.
    QColor Ground(const char* id) {
        return ColourOf(Js(QStringLiteral("(function (e) {"
                                          "  for (; e; e = e.parentElement) {"
                                          "    var c = getComputedStyle(e).backgroundColor;"
                                          "    if (!/rgba\\(.*, 0\\)$/.test(c)) return c;"
                                          "  }"
                                          "  return 'rgb(255, 255, 255)';"
                                          "})(document.getElementById('%1'))")
                               .arg(QLatin1String(id)))
                            .toString());
    }
    // The view's pixel in the middle of the left and right halves of the image.
    std::pair<QColor, QColor> ImagePixels() {
        const QVariantList box = Js("(function (r) { return [r.left, r.top, r.width, r.height]; })"
                                    "(document.getElementById('img').getBoundingClientRect())")
                                     .toList();
        const QImage shot = browser->grab().toImage();
        const double ratio = shot.devicePixelRatio();
        const int y = int((box[1].toDouble() + box[3].toDouble() / 2) * ratio);
        const int left = int((box[0].toDouble() + box[2].toDouble() / 4) * ratio);
        const int right = int((box[0].toDouble() + box[2].toDouble() * 3 / 4) * ratio);
        return {shot.pixelColor(left, y), shot.pixelColor(right, y)};
    }
    // Waits until the recolouring (a moment after the document is parsed) has reached the page.
    void Settle() {
        Js("1");
        Js("1");
    }
};

int Distance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

} // namespace

TEST_F(PageTheme, EveryThemeMeetsTheContrastGoalAndLeavesImagesAlone) {
    for (TPageTheme theme : {TPageTheme::EyeCare, TPageTheme::Parchment, TPageTheme::Night}) {
        SCOPED_TRACE(static_cast<int>(theme));
        Look(theme);
        LoadPage("book.html", kBookLikePage);
        ASSERT_TRUE(WaitUntil([&] { return Js("document.getElementById('img').complete").toBool(); }));
        Settle();
        const QColor ground = Ground("text");
        const QColor theirs = ThemeColours(theme).Ground;
        // The page's own white ground became the theme's.
        EXPECT_LE(Distance(ground, theirs), 6) << ground.name().toStdString();
        EXPECT_GE(Contrast(Computed("text", "color"), ground), 7.0);
        // The code block stays a block on a ground of its own, its text as readable.
        const QColor codeGround = Ground("code");
        EXPECT_GE(Distance(codeGround, ground), 6) << codeGround.name().toStdString();
        EXPECT_GE(Distance(codeGround, QColor(0xf5, 0xf5, 0xf5)), 20) << codeGround.name().toStdString();
        EXPECT_GE(Contrast(Computed("code", "color"), codeGround), 7.0);
        // Links and the warning keep colours of their own.
        EXPECT_GE(Distance(Computed("link", "color"), Computed("text", "color")), 60);
        const QColor warn = Computed("warn", "color");
        EXPECT_GT(warn.red(), warn.green() + 40) << warn.name().toStdString();
        if (theme == TPageTheme::Night) {
            EXPECT_LT(ground.lightnessF(), 0.2);
            EXPECT_GT(Computed("text", "color").lightnessF(), 0.7);
        }
        // The image's pixels are the image's: white stays white, blue stays blue (once the view has painted
        // the image at all).
        std::pair<QColor, QColor> pixels;
        WaitUntil(
            [&] {
                pixels = ImagePixels();
                return Distance(pixels.second, theirs) > 30;
            },
            10000);
        const auto [left, right] = pixels;
        EXPECT_LE(Distance(left, Qt::white), 6) << left.name().toStdString();
        EXPECT_LE(Distance(right, kImageBlue), 6) << right.name().toStdString();
    }
}

TEST_F(PageTheme, ChangingTheThemeBackTakesEveryChangeBack) {
    Look(TPageTheme::Night);
    LoadPage("book.html", kBookLikePage);
    Settle();
    ASSERT_LT(Ground("text").lightnessF(), 0.2);
    Look(TPageTheme::Default);
    Settle();
    EXPECT_EQ(Ground("text"), QColor(Qt::white));
    EXPECT_EQ(Computed("text", "color"), QColor(0x33, 0x33, 0x33));
    EXPECT_EQ(Ground("code"), QColor(0xf5, 0xf5, 0xf5));
    EXPECT_EQ(Js("document.getElementById('__wdxLook') === null").toBool(), true);
}

TEST_F(PageTheme, WebPagesKeepTheirLookUnlessAsked) {
    Look(TPageTheme::Night, false);
    LoadPage("web.html", kBookLikePage); // a file: page counts as a web page
    Settle();
    EXPECT_EQ(Ground("text"), QColor(Qt::white));
    EXPECT_EQ(Computed("text", "color"), QColor(0x33, 0x33, 0x33));
}

// A page with a dark style of its own is shown in it at night, not recoloured; its light rules stop
// matching.
TEST_F(PageTheme, NightGivesAPageItsOwnDarkStyle) {
    Look(TPageTheme::Night);
    LoadPage("own-dark.html", R"(<html><head><style>
body { background: #fff; color: #000; }
#text { color: #444; }
@media (prefers-color-scheme: dark) { body { background: #102030; color: #f0e0d0; } #text { color: #ffeecc; } }
@media screen and (prefers-color-scheme: light) { #text { border-left: 3px solid rgb(1, 2, 3); } }
</style></head><body><p id="text">自带夜间样式的页面</p></body></html>)");
    Settle();
    EXPECT_EQ(Ground("text"), QColor(0x10, 0x20, 0x30));
    EXPECT_EQ(Computed("text", "color"), QColor(0xff, 0xee, 0xcc));
    EXPECT_NE(Computed("text", "borderLeftColor"), QColor(1, 2, 3));
    // Back to the day: the page's rules are as the page wrote them.
    Look(TPageTheme::Default);
    Settle();
    EXPECT_EQ(Ground("text"), QColor(Qt::white));
    EXPECT_EQ(Computed("text", "color"), QColor(0x44, 0x44, 0x44));
}

// Content a script adds later is recoloured as well.
TEST_F(PageTheme, NightRecoloursWhatAScriptAddsLater) {
    Look(TPageTheme::Night);
    LoadPage("late.html", "<html><body style=\"background:#fff\"><p>早</p></body></html>");
    Settle();
    RunJs(
        *browser,
        QStringLiteral("var d = document.createElement('div'); d.id = 'late';"
                       "d.style.background = '#ffffe0'; d.style.color = '#111'; d.textContent = '晚到的文字';"
                       "document.body.appendChild(d); 1"),
        TScriptWorld::Page);
    Settle();
    const QColor ground = Ground("late");
    EXPECT_LT(ground.lightnessF(), 0.35) << ground.name().toStdString();
    EXPECT_GE(Contrast(Computed("late", "color"), ground), 7.0);
}

// Every frame the view shows while a page loads at night, from the moment it is asked for until its last
// image arrives, is dark; the same sampling sees the white frames of the default theme.
TEST_F(PageTheme, NoWhiteFrameWhileAPageLoadsAtNight) {
    HttpTestServer server;
    const std::string page =
        "<html><body style=\"background:#fff;color:#000;margin:0\">"
        "<p>慢慢载入的页面</p><img src=\"/slow.png\" width=\"10\" height=\"10\"></body></html>";
    server.Route("/",
                 HttpTestServer::Reply::Of(page, "Content-Type: text/html; charset=utf-8\r\n", 200, 400));
    server.Route("/slow.png", HttpTestServer::Reply::Of("", "Content-Type: image/png\r\n", 404, 1200));

    const auto whiteFrames = [&](TPageTheme theme, int& frames) {
        auto view = std::make_unique<TWebBrowser>();
        view->SetSilent(true);
        view->resize(400, 300);
        TPageLook look;
        look.Theme = theme;
        look.WebPages = true;
        ApplyPageLook(*view->page(), look);
        view->show();
        bool finished = false;
        QObject::connect(view->page(), &QWebEnginePage::loadFinished, [&] { finished = true; });
        FrameSampler sampler([&view]() -> QWidget* { return view.get(); });
        view->Navigate(server.Url("/").toStdString());
        EXPECT_TRUE(WaitUntil([&] { return finished; }));
        sampler.Stop();
        frames = sampler.Frames();
        return sampler.WhiteFrames();
    };
    int frames = 0;
    EXPECT_EQ(whiteFrames(TPageTheme::Night, frames), 0);
    EXPECT_GE(frames, 10);
    EXPECT_GT(whiteFrames(TPageTheme::Default, frames), 0);
}

// The reader's own text settings: font, size, line spacing and text width reach the page's text, code keeps
// its own face, and "the book's own" (all empty) takes them back.
TEST_F(PageTheme, TextSettingsReachTheTextAndLeaveCodeAlone) {
    const QString family = QStringLiteral("Noto Serif CJK SC");
    TPageLook look;
    look.Text.Family = family;
    look.Text.SizePx = 22;
    look.Text.LineSpacingPercent = 180;
    look.Text.MaxWidthEm = 30;
    ApplyPageLook(*browser->page(), look);
    LoadPage("book.html", kBookLikePage); // a file: page: text settings are not a theme, but web pages
    Settle();
    const auto style = [&](const char* selector, const char* property) {
        return Js(QStringLiteral("getComputedStyle(document.querySelector('%1'))['%2']")
                      .arg(QLatin1String(selector), QLatin1String(property)))
            .toString();
    };
    // Text settings go with the look, which a file: page (a web page) gets only when asked.
    EXPECT_NE(style("#text", "fontSize"), QStringLiteral("22px"));
    look.WebPages = true;
    ApplyPageLook(*browser->page(), look);
    Settle();
    EXPECT_EQ(style("#text", "fontSize"), QStringLiteral("22px"));
    EXPECT_EQ(style("#text", "lineHeight"), QStringLiteral("39.6px"));
    EXPECT_TRUE(style("#text", "fontFamily").contains(family)) << style("#text", "fontFamily").toStdString();
    EXPECT_FALSE(style("#code", "fontFamily").contains(family));
    EXPECT_EQ(style("body", "maxWidth"), QStringLiteral("660px"));
    ApplyPageLook(*browser->page(), TPageLook{});
    Settle();
    EXPECT_EQ(style("#text", "fontSize"), QStringLiteral("16px"));
    EXPECT_EQ(style("body", "maxWidth"), QStringLiteral("none"));
}
