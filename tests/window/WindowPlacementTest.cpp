// Where the main window opens: a share of the screen on the first start, then where the user left it, and
// always on a screen that exists, never larger than it.
#include "WindowFixture.h"

#include "common/Registry.h"
#include "window/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>

using namespace wdx;
using namespace wdx::test;

namespace {

bool Inside(const QRect& inner, const QRect& outer) {
    return outer.contains(inner);
}

} // namespace

TEST(WindowPlacement, FirstStartTakesAShareOfTheScreenAndFitsIt) {
    struct Case {
        QRect available;
        QSize expected;
    } cases[] = {
        {QRect(0, 0, 1920, 1040), QSize(1280, 884)}, // a roomy screen: the preferred width, 85% of the height
        {QRect(0, 0, 1366, 728), QSize(1161, 618)},  // a laptop: 85%
        {QRect(0, 0, 1024, 728), QSize(1016, 618)},  // narrow: the least width that keeps the page readable
        {QRect(0, 0, 960, 510), QSize(960, 510)},    // a 1920x1080 screen at scale 2: all of it, no more
        {QRect(0, 0, 800, 600), QSize(800, 600)},
        {QRect(3840, 100, 3840, 2100), QSize(1280, 900)}, // a second, large screen
    };
    for (const Case& c : cases) {
        const QRect r = FirstStartGeometry(c.available);
        EXPECT_EQ(r.size(), c.expected) << c.available.width() << "x" << c.available.height();
        EXPECT_TRUE(Inside(r, c.available));
        // Centred, to the pixel.
        EXPECT_LE(std::abs(r.center().x() - c.available.center().x()), 1);
        EXPECT_LE(std::abs(r.center().y() - c.available.center().y()), 1);
    }
}

TEST(WindowPlacement, ASavedPlaceIsKeptOrBroughtOntoAScreenThereIs) {
    const QRect left(0, 0, 1920, 1040), right(1920, 0, 1280, 984);
    struct Case {
        const char* name;
        QRect saved;
        QList<QRect> screens;
        QRect expected;
    } cases[] = {
        {"kept", QRect(100, 50, 900, 700), {left, right}, QRect(100, 50, 900, 700)},
        {"kept on the second screen", QRect(2000, 40, 1000, 800), {left, right}, QRect(2000, 40, 1000, 800)},
        {"the second screen is gone", QRect(2000, 40, 1000, 800), {left}, QRect(920, 40, 1000, 800)},
        {"larger than the screen now", QRect(0, 0, 2500, 1400), {left}, QRect(0, 0, 1920, 1040)},
        {"half off the bottom", QRect(100, 900, 800, 600), {left}, QRect(100, 440, 800, 600)},
        {"mostly on the second", QRect(1800, 100, 1000, 600), {left, right}, QRect(1920, 100, 1000, 600)},
        {"above every screen", QRect(100, -900, 800, 600), {left, right}, QRect(100, 0, 800, 600)},
        {"never saved", QRect(), {left, right}, FirstStartGeometry(left)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlacedGeometry(c.saved, c.screens), c.expected) << c.name;
        bool onAScreen = false;
        for (const QRect& screen : c.screens)
            onAScreen = onAScreen || Inside(PlacedGeometry(c.saved, c.screens), screen);
        EXPECT_TRUE(onAScreen) << c.name;
    }
}

class WindowPlacementWindow : public WindowFixture {};

TEST_F(WindowPlacementWindow, TheFirstStartFitsTheScreenAndLaterStartsKeepSizeAndPlace) {
    Tfm_WDXReader3& w = Start();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(QRect(w.pos(), w.size()), FirstStartGeometry(screen));
    // The user makes it smaller and moves it; it closes (the quit question answered) and starts again.
    const QRect chosen(screen.left() + 20, screen.top() + 30, screen.width() - 100, screen.height() - 120);
    w.resize(chosen.size());
    w.move(chosen.topLeft());
    ASSERT_TRUE(WaitUntil([&] { return QRect(w.pos(), w.size()) == chosen; }));
    EXPECT_TRUE(w.close());
    window.reset();
    EXPECT_EQ(ReadRegInteger("Software\\WDXReader3", "WindowWidth", 0), chosen.width());
    Tfm_WDXReader3& again = Start();
    EXPECT_EQ(QRect(again.pos(), again.size()), chosen);

    // A place from a larger screen that is no longer there: on this screen, no larger than it.
    window.reset();
    ASSERT_TRUE(WriteRegValues("Software\\WDXReader3", {{"WindowLeft", 5000},
                                                        {"WindowTop", 3000},
                                                        {"WindowWidth", 4000},
                                                        {"WindowHeight", 3000},
                                                        {"WindowMaximized", 0}}));
    Tfm_WDXReader3& moved = Start();
    EXPECT_EQ(QRect(moved.pos(), moved.size()), screen);

    // Damaged values are a first start.
    window.reset();
    ASSERT_TRUE(WriteRegString("Software\\WDXReader3", "WindowWidth", "wide"));
    Tfm_WDXReader3& fresh = Start();
    EXPECT_EQ(QRect(fresh.pos(), fresh.size()), FirstStartGeometry(screen));
}
