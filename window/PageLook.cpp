#include "window/PageLook.h"

#include "common/BaseForm.h"
#include "webview/WebBrowser.h"
#include "window/PageTextDialog.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include <algorithm>

namespace wdx {

TPageLookControl::TPageLookControl(Tfm_BaseForm& window, QMenu& viewMenu)
    : QObject(&window), FWindow(window) {
    FLook.Theme = PageThemeOf(FWindow.ReadSettingInteger(kThemeSetting, 0));
    FLook.WebPages = FWindow.ReadSettingInteger(kWebSetting, 0) != 0;
    FLook.Text.Family = FWindow.ReadSettingString(kFamilySetting, QString());
    FLook.Text.SizePx = std::clamp(FWindow.ReadSettingInteger(kSizeSetting, 0), 0, 72);
    FLook.Text.LineSpacingPercent = std::clamp(FWindow.ReadSettingInteger(kLineSetting, 0), 0, 400);
    FLook.Text.MaxWidthEm = std::clamp(FWindow.ReadSettingInteger(kWidthSetting, 0), 0, 400);

    viewMenu.addSeparator();
    FThemeMenu = viewMenu.addMenu(QStringLiteral("页面主题"));
    FThemeMenu->setObjectName(QStringLiteral("mniPageTheme"));
    auto* group = new QActionGroup(FThemeMenu);
    const QString names[4] = {QStringLiteral("默认"), QStringLiteral("护眼"), QStringLiteral("羊皮纸"),
                              QStringLiteral("夜间")};
    for (int i = 0; i < 4; ++i) {
        QAction* item = FThemeMenu->addAction(names[i]);
        item->setCheckable(true);
        group->addAction(item);
        FThemeItems[i] = item;
        connect(item, &QAction::triggered, this, [this, i] {
            TPageLook look = FLook;
            look.Theme = static_cast<TPageTheme>(i);
            SetLook(look);
        });
    }
    FThemeMenu->addSeparator();
    FWebItem = FThemeMenu->addAction(QStringLiteral("网页也使用页面主题"));
    FWebItem->setCheckable(true);
    connect(FWebItem, &QAction::triggered, this, [this](bool on) {
        TPageLook look = FLook;
        look.WebPages = on;
        SetLook(look);
    });
    FTextItem = viewMenu.addAction(QStringLiteral("字体与版式…"));
    FTextItem->setObjectName(QStringLiteral("mniPageText"));
    connect(FTextItem, &QAction::triggered, this, [this] { EditText(); });
    ShowChecks();
}

void TPageLookControl::Attach(TWebBrowser* browser) {
    if (!browser) return;
    FBrowsers.erase(std::remove(FBrowsers.begin(), FBrowsers.end(), nullptr), FBrowsers.end());
    if (std::find(FBrowsers.begin(), FBrowsers.end(), browser) != FBrowsers.end()) return;
    FBrowsers.emplace_back(browser);
    ApplyPageLook(*browser->page(), FLook);
}

void TPageLookControl::SetLook(const TPageLook& look) {
    const TPageLook before = FLook;
    FLook = look;
    ShowChecks();
    if (look == before) return;
    for (const QPointer<TWebBrowser>& browser : FBrowsers)
        if (browser) ApplyPageLook(*browser->page(), FLook);
    FWindow.WriteSettingInteger(kThemeSetting, static_cast<int>(FLook.Theme));
    FWindow.WriteSettingInteger(kWebSetting, FLook.WebPages ? 1 : 0);
    if (!(FLook.Text == before.Text)) {
        FWindow.WriteSettingString(kFamilySetting, FLook.Text.Family);
        FWindow.WriteSettingInteger(kSizeSetting, FLook.Text.SizePx);
        FWindow.WriteSettingInteger(kLineSetting, FLook.Text.LineSpacingPercent);
        FWindow.WriteSettingInteger(kWidthSetting, FLook.Text.MaxWidthEm);
    }
}

void TPageLookControl::ShowChecks() {
    FThemeItems[static_cast<int>(FLook.Theme)]->setChecked(true);
    FWebItem->setChecked(FLook.WebPages);
}

void TPageLookControl::EditText() {
    const TPageText before = FLook.Text;
    // Applied live while the dialog is open; a cancel takes the change back.
    const auto preview = [this](const TPageText& text) {
        TPageLook look = FLook;
        look.Text = text;
        SetLook(look);
    };
    if (!EditPageText(&FWindow, before, preview)) preview(before);
}

} // namespace wdx
