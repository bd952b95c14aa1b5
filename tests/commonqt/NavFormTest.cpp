/*
 * Tests the base form's show notification and the navigation bar window that borrows the main
 * window's actions. MainWindowPart builds a shown main window that owns the home, next and
 * previous actions plus a checkable menu action, and each bar is built over those actions with
 * that window as parent. The test wires the bar's closed signal to clear the menu check.
 * ShowBeside places the bar against the main window's right edge, below a given tool-bar height,
 * and paints it with the colour passed in.
 */
#include "common/NavForm.h"

#include <QAction>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using namespace wdx;

// The part of the main window the navigation bar deals with.
struct MainWindowPart {
    // Declared first, so it exists before the actions below are parented to it and deletes them
    // when it is destroyed.
    Tfm_BaseForm window;
    QAction* home = new QAction(QStringLiteral("主页"), &window);
    QAction* next = new QAction(QStringLiteral("下一页"), &window);
    QAction* prev = new QAction(QStringLiteral("上一页"), &window);
    QAction* mniN_NavForm = new QAction(QStringLiteral("导航条"), &window);
    // Created and shown at a fixed place so the bar's position can be derived from its frame.
    MainWindowPart() {
        window.FormCreate();
        window.setGeometry(100, 120, 800, 600);
        window.show();
        mniN_NavForm->setCheckable(true);
    }
};

class ShowCounter : public Tfm_BaseForm {
public:
    int shows = 0;
    // Overrides the hook the base form calls on show; the count tells whether it fires on every
    // show.
    void FormShow() override { ++shows; }
};

TEST(BaseFormEvents, FormShowRunsEachTimeTheFormIsShown) {
    ShowCounter form;
    form.FormCreate();
    EXPECT_EQ(form.shows, 0);
    form.show();
    EXPECT_EQ(form.shows, 1);
    // After close, the second show must call FormShow again, not only the first show.
    form.close();
    form.show();
    EXPECT_EQ(form.shows, 2);
}

TEST(NavForm, BuiltWithTheMainWindowsActions) {
    MainWindowPart main;
    // The constructor only builds the bar; it stays hidden until show or ShowBeside.
    Tfm_NavForm nav(main.home, main.next, main.prev, &main.window);
    EXPECT_EQ(nav.windowTitle(), QStringLiteral("导航条"));
    EXPECT_FALSE(nav.isVisible()); // created hidden
    EXPECT_TRUE(nav.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(nav.windowType(), Qt::Tool);
    nav.show(); // laid out
    // 147 x 65 at the least, and wide enough for its tool bar: no button is cut off or squeezed.
    EXPECT_GE(nav.width(), 147);
    EXPECT_GE(nav.height(), 65);
    // Checked against the tool bar's own size hint, so a wider font or longer caption still has to
    // fit every button.
    EXPECT_GE(nav.width(), nav.tlb_Nav->sizeHint().width());
    const QList<QAction*> actions = nav.tlb_Nav->actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0], main.home);
    // A separator follows the home button, then come next and previous, in that order.
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2], main.next);
    EXPECT_EQ(actions[3], main.prev);
    EXPECT_EQ(nav.tlb_Nav->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);

    // Its buttons run the main window's actions.
    int homes = 0;
    // Counting triggers of the main window's own action proves the bar's button runs that very
    // QAction.
    QObject::connect(main.home, &QAction::triggered, [&] { ++homes; });
    auto* button = qobject_cast<QToolButton*>(nav.tlb_Nav->widgetForAction(main.home));
    ASSERT_NE(button, nullptr);
    for (QAction* action : {main.home, main.next, main.prev}) {
        QWidget* b = nav.tlb_Nav->widgetForAction(action);
        ASSERT_NE(b, nullptr);
        EXPECT_GE(b->width(), 43);
        EXPECT_GE(b->height(), 35);
        // Its caption under the image shows whole.
        EXPECT_GE(b->width(), b->sizeHint().width()) << action->text().toStdString();
        EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(action->text()));
    }
    button->click();
    EXPECT_EQ(homes, 1);
}

TEST(NavForm, CloseClearsTheMenuCheckAndShowingAgainPlacesItWithTheCurrentColour) {
    MainWindowPart main;
    Tfm_NavForm nav(main.home, main.next, main.prev, &main.window);
    QObject::connect(&nav, &Tfm_BaseForm::closed, main.mniN_NavForm,
                     [&] { main.mniN_NavForm->setChecked(false); });
    // Height of the main window's tool bars: with the window's client top at 120, ShowBeside puts
    // the bar's frame top at 120 + 61 = 181.
    const int toolBars = 22 + 39;

    main.mniN_NavForm->setChecked(true);
    // The first showing takes the main window's colour, still the default here.
    nav.ShowBeside(&main.window, toolBars, main.window.Color());
    EXPECT_TRUE(nav.isVisible());
    EXPECT_EQ(nav.Color(), kDefaultFormColor);
    // The right edges of both frames line up, so the bar sits flush with the main window's right
    // side.
    EXPECT_EQ(nav.frameGeometry().right(), main.window.frameGeometry().right());
    EXPECT_EQ(nav.frameGeometry().top(), main.window.geometry().top() + toolBars);

    // close emits closed, and the connected lambda clears the menu check.
    nav.close();
    EXPECT_FALSE(nav.isVisible());
    EXPECT_FALSE(main.mniN_NavForm->isChecked());

    // The user picked another colour and moved the main window; "导航条" again.
    main.window.SetColor(0x80FF80);
    main.window.move(300, 200);
    main.mniN_NavForm->setChecked(true);
    // Showing again recomputes the place from the moved window and uses the colour passed, not the
    // one the bar already had.
    nav.ShowBeside(&main.window, toolBars, main.window.Color());
    EXPECT_TRUE(nav.isVisible());
    EXPECT_EQ(nav.Color(), 0x80FF80);
    EXPECT_EQ(nav.palette().color(QPalette::Window), QColor(0x80, 0xFF, 0x80));
    EXPECT_EQ(nav.frameGeometry().right(), main.window.frameGeometry().right());
    EXPECT_EQ(nav.frameGeometry().top(), main.window.geometry().top() + toolBars);
    EXPECT_TRUE(main.mniN_NavForm->isChecked());
}

} // namespace
