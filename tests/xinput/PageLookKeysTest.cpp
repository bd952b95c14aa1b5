// The page look from the keyboard, through the X server as a person types it: 视图 opened by its key,
// 页面主题 > 夜间 reached with the arrow keys turns the page dark on the screen, and 字体与版式… reached the
// same way, with a size typed into its box and Enter, makes the page's text larger on the screen.
#include "XInputFixture.h"

#include "commonqt/CommonQtTestSupport.h"
#include "window/PageLook.h"

#include <QMenu>
#include <QMenuBar>

using namespace wdx;
using namespace wdx::test;

namespace {

double MeanLightness(const QImage& shot) {
    double sum = 0;
    int n = 0;
    for (int y = 0; y < shot.height(); y += 4)
        for (int x = 0; x < shot.width(); x += 4, ++n)
            sum += shot.pixelColor(x, y).lightnessF();
    return n ? sum / n : 0;
}

// The rows of `shot` that hold text: a pixel far from the row's ground (its leftmost pixel, the page's
// margin) in lightness.
int TextRows(const QImage& shot) {
    int rows = 0;
    for (int y = 0; y < shot.height(); ++y) {
        const double ground = shot.pixelColor(0, y).lightnessF();
        for (int x = 1; x < shot.width(); ++x)
            if (std::abs(shot.pixelColor(x, y).lightnessF() - ground) > 0.3) {
                ++rows;
                break;
            }
    }
    return rows;
}

} // namespace

TEST_F(XInput, TheViewMenuByKeysTurnsThePageToNightAndItsTextLarger) {
    Tfm_WDXReader3& w = StartOnScreen();
    OpenBook(WriteXBook(dir.File("books/look.wdx"), "夜读", {{"Alpha", "夜读第一页 The first page"}}),
             "夜读第一页");
    auto* control = w.findChild<TPageLookControl*>();
    ASSERT_TRUE(control);
    // The tests of this program share one settings store: the look chosen here is taken back at the end.
    struct LookBack {
        TPageLookControl* control;
        TPageLook look;
        ~LookBack() { control->SetLook(look); }
    } lookBack{control, control->Look()};
    TWebBrowser* page = Front();
    ASSERT_TRUE(ClickIntoPage());
    EXPECT_GT(MeanLightness(XScreenPixels(page)), 0.8);

    // 视图 by its key; from its first item Up goes round to the last, 字体与版式…, and once more to 页面主题,
    // which Right opens on its first item, 默认; 夜间 is three below.
    ASSERT_TRUE(XKey("alt+v"));
    ASSERT_TRUE(WaitUntil([&] { return w.mm1View->isVisible(); }, 5000));
    ASSERT_TRUE(XKey("Up Up Right"));
    ASSERT_TRUE(WaitUntil([&] { return control->ThemeMenu()->isVisible(); }, 5000));
    ASSERT_TRUE(XKey("Down Down Down Return"));
    EXPECT_TRUE(control->ThemeAction(TPageTheme::Night)->isChecked());
    EXPECT_TRUE(WaitUntil([&] { return MeanLightness(XScreenPixels(page)) < 0.25; }))
        << MeanLightness(XScreenPixels(page));
    // The height of the first paragraph's text on the screen, in the paragraph's box.
    const auto paragraphRows = [&] {
        const QVariantList box = RunJs(page->page(), "(function (r) { return [r.top, r.height]; })"
                                                     "(document.querySelector('p').getBoundingClientRect())")
                                     .toList();
        if (box.size() != 2) return -1;
        const double ratio = page->devicePixelRatioF();
        return TextRows(XScreenPixels(page).copy(0, int(box[0].toDouble() * ratio), page->width() * ratio,
                                                 int(box[1].toDouble() * ratio) + 1));
    };
    const int before = paragraphRows();
    ASSERT_GT(before, 0);

    // 字体与版式…: the dialog opens on its first box (the face); Tab goes on to the size, where the number
    // typed replaces what is there, and Enter is the dialog's OK.
    bool typed = false;
    WhenModalShown([&](QWidget* dialog) {
        typed = dialog->objectName() == QLatin1String("fm_PageText");
        XFocusWindow(dialog);
        XKey("Tab ctrl+a");
        XType("30");
        XKey("Return");
    });
    ASSERT_TRUE(XKey("alt+v"));
    ASSERT_TRUE(WaitUntil([&] { return w.mm1View->isVisible(); }, 5000));
    ASSERT_TRUE(XKey("Up Return"));
    ASSERT_TRUE(typed);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(control->Look().Text.SizePx, 30);
    EXPECT_TRUE(WaitUntil([&] { return paragraphRows() > before * 3 / 2; }))
        << before << " rows, then " << paragraphRows();
}
