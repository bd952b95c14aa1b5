#pragma once
// The window's side of the page look: the "页面主题" menu and the text settings, kept in the settings, put on
// every browser of a tab through Attach (the home tab, tabs the user opens and tabs a page's script opens).
#include "webview/PageTheme.h"

#include <QObject>
#include <QPointer>

#include <vector>

class QAction;
class QMenu;

namespace wdx {

class Tfm_BaseForm;
class TWebBrowser;

class TPageLookControl : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kThemeSetting = "PageTheme";
    static constexpr const char* kWebSetting = "PageThemeWeb";
    static constexpr const char* kFamilySetting = "PageFontFamily";
    static constexpr const char* kSizeSetting = "PageFontSize";
    static constexpr const char* kLineSetting = "PageLineSpacing";
    static constexpr const char* kWidthSetting = "PageTextWidth";

    // Reads the look from the window's settings and puts its items into `viewMenu`.
    TPageLookControl(Tfm_BaseForm& window, QMenu& viewMenu);

    // From now on `browser` shows its pages in the look; a browser attached twice is attached once.
    void Attach(TWebBrowser* browser);
    const TPageLook& Look() const { return FLook; }
    // The look of every attached browser becomes `look`, and is stored.
    void SetLook(const TPageLook& look);

    QMenu* ThemeMenu() const { return FThemeMenu; }
    QAction* ThemeAction(TPageTheme theme) const { return FThemeItems[static_cast<int>(theme)]; }
    QAction* WebPagesAction() const { return FWebItem; }
    QAction* TextAction() const { return FTextItem; }

private:
    void ShowChecks();
    void EditText();

    Tfm_BaseForm& FWindow;
    TPageLook FLook;
    std::vector<QPointer<TWebBrowser>> FBrowsers;
    QMenu* FThemeMenu = nullptr;
    QAction* FThemeItems[4] = {};
    QAction* FWebItem = nullptr;
    QAction* FTextItem = nullptr;
};

} // namespace wdx
