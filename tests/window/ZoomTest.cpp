// Zoom in the real window: one zoom, the reader's, whatever the user turns or presses; the page shows what
// the menu says, and a tab keeps its zoom for the pages it shows.
#include "WindowFixture.h"
#include "support/PageInput.h"

#include "book/BookWriter.h"
#include "common/AnsiCodec.h"
#include "common/PageControl.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QStatusBar>

using namespace wdx;
using namespace wdx::test;

class Zoom : public WindowFixture {
protected:
    void OpenBook() {
        TBookWriter w(TBookFields{});
        for (const char* name : {"one", "two"}) {
            const int32_t record = w.AddRecord(
                std::string("<html><body style=\"margin:0\">"
                            "<div id=\"box\" style=\"width:100px;height:40px;background:#f00\"></div>") +
                name + "-TEXT</body></html>");
            w.Contents().push_back({name, std::string(name) + ".htm", record, {}});
        }
        const std::string file = dir.File("zoom.wdx");
        ASSERT_TRUE(w.WriteFile(file));
        window->OpenWdx(Utf8ToGbk(file));
        ASSERT_TRUE(WaitText("one-TEXT"));
    }
    // How large the page really draws a red box of 100 CSS pixels, in the view's pixels, read off what the
    // view shows: the reader's zoom and the engine's own together.
    double Scale(TWebBrowser* browser = nullptr) {
        const QImage shot = (browser ? browser : window->wb_home)->grab().toImage();
        int red = 0;
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, 10);
            red += c.red() > 200 && c.green() < 60 && c.blue() < 60;
        }
        return red / 100.0;
    }
    bool WaitScale(double scale, TWebBrowser* browser = nullptr) {
        return WaitUntil([&] { return std::abs(Scale(browser) - scale) < 0.015; });
    }
    QLabel* ZoomPanel() { return window->stat1->findChild<QLabel*>("stat1Zoom"); }
};

TEST_F(Zoom, CtrlWheelZoomsOnceAStepPerNotch) {
    Start();
    OpenBook();
    WheelInPage(*window->wb_home, QPoint(50, 50), -120, Qt::ControlModifier);
    EXPECT_EQ(window->ZoomPercent(), 110);
    EXPECT_TRUE(WaitScale(1.1)) << Scale();
    // A fine wheel: four small steps make one notch.
    for (int i = 0; i < 4; ++i)
        WheelInPage(*window->wb_home, QPoint(50, 50), -30, Qt::ControlModifier);
    EXPECT_EQ(window->ZoomPercent(), 120);
    EXPECT_TRUE(WaitScale(1.2)) << Scale();
    for (int i = 0; i < 3; ++i)
        WheelInPage(*window->wb_home, QPoint(50, 50), 120, Qt::ControlModifier);
    EXPECT_EQ(window->ZoomPercent(), 90);
    EXPECT_TRUE(WaitScale(0.9)) << Scale();
    EXPECT_DOUBLE_EQ(Page()->zoomFactor(), 1.0) << "the engine's own zoom stays out";
}

TEST_F(Zoom, KeysDoWhatTheItemsDo) {
    Start();
    OpenBook();
    TypeKeyInPage(*window->wb_home, Qt::Key_Equal, Qt::ControlModifier);
    TypeKeyInPage(*window->wb_home, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(window->ZoomPercent(), 120);
    TypeKeyInPage(*window->wb_home, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(window->ZoomPercent(), 110);
    EXPECT_TRUE(WaitScale(1.1)) << Scale();
    TypeKeyInPage(*window->wb_home, Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(window->ZoomPercent(), 100);
    EXPECT_TRUE(WaitScale(1.0)) << Scale();
}

TEST_F(Zoom, ATabKeepsItsZoomForItsPages) {
    Start();
    OpenBook();
    for (int i = 0; i < 3; ++i)
        window->N_WebZoomMax->trigger();
    ASSERT_TRUE(WaitScale(1.3));
    ASSERT_NE(ZoomPanel(), nullptr);
    EXPECT_TRUE(ZoomPanel()->isVisible());
    EXPECT_EQ(ZoomPanel()->text(), "显示比例：130%");
    // The next page of the same tab.
    window->act_WDXNavNext->trigger();
    ASSERT_TRUE(WaitText("two-TEXT"));
    EXPECT_TRUE(WaitScale(1.3)) << Scale();
    // Another tab has its own.
    TWebBrowser* second = window->NewBrowserTab();
    window->ShowEntry(window->Server().FindItem("one.htm"), "");
    ASSERT_TRUE(WaitText("one-TEXT", second));
    EXPECT_EQ(window->ZoomPercent(), 100);
    EXPECT_TRUE(WaitScale(1.0, second)) << Scale(second);
    EXPECT_FALSE(ZoomPanel()->isVisible());
    window->pgc_Main->setCurrentIndex(0);
    EXPECT_EQ(window->ZoomPercent(), 130);
    EXPECT_TRUE(ZoomPanel()->isVisible());
    // "还原" always returns to 100.
    window->N_WebZoomNormal->trigger();
    EXPECT_TRUE(WaitScale(1.0)) << Scale();
    EXPECT_FALSE(ZoomPanel()->isVisible());
    window->act_WDXNavPrev->trigger();
    ASSERT_TRUE(WaitText("one-TEXT"));
    EXPECT_TRUE(WaitScale(1.0)) << Scale();
}
