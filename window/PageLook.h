#pragma once
// The window's side of the page look: the "页面主题" menu and the text settings, kept in the settings, put on
// every browser of a tab through Attach (the home tab, tabs the user opens and tabs a page's script opens).
// A book may have text settings of its own ("仅用于本书"): they win over the reader's on that book's pages,
// are kept per book under a digest of its identity, and can be removed to follow the reader's again.
#include "webview/PageTheme.h"

#include <QObject>
#include <QPointer>

#include <optional>
#include <string>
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
    // Under the program's settings key: one key per book with text settings of its own.
    static constexpr const char* kBookTextKey = "PageText";

    // Reads the look from the window's settings and puts its items into `viewMenu`.
    TPageLookControl(Tfm_BaseForm& window, QMenu& viewMenu);

    // From now on `browser` shows its pages in the look; a browser attached twice is attached once.
    void Attach(TWebBrowser* browser);
    const TPageLook& Look() const { return FLook; }
    // The look of every attached browser becomes `look`, and is stored; the books' own text settings stay.
    void SetLook(const TPageLook& look);

    // A book was opened and is now served under its host (BookOrigins): `bookKey` is its identity (the
    // BookKey of its file). Its own text settings, when it has them, reach its pages from now on.
    void BookOpened(const std::string& bookKey);
    // The open book's own text settings; none when it follows the reader's (or no book is open).
    std::optional<TPageText> BookText() const;
    // The open book's own text settings become `text` (none: it follows the reader's again) on every tab
    // showing its pages, and are stored; nothing happens without an open book.
    void SetBookText(const std::optional<TPageText>& text);
    // The settings key that holds the text settings of the book `bookKey`: a digest of it, never its name.
    static QString BookTextKey(const std::string& bookKey);

    QMenu* ThemeMenu() const { return FThemeMenu; }
    QAction* ThemeAction(TPageTheme theme) const { return FThemeItems[static_cast<int>(theme)]; }
    QAction* WebPagesAction() const { return FWebItem; }
    QAction* TextAction() const { return FTextItem; }

private:
    // Makes `look` the look of every attached browser and stores what changed.
    void Commit(const TPageLook& look);
    // `look` with the open book's own text settings set to `text` (none: removed).
    TPageLook WithBookText(TPageLook look, const std::optional<TPageText>& text) const;
    void ApplyToBrowsers();
    void ShowChecks();
    void EditText();

    Tfm_BaseForm& FWindow;
    TPageLook FLook;
    // The open book: its identity and the host its pages have (both empty: none).
    std::string FBookKey;
    QString FBookHost;
    std::vector<QPointer<TWebBrowser>> FBrowsers;
    QMenu* FThemeMenu = nullptr;
    QAction* FThemeItems[4] = {};
    QAction* FWebItem = nullptr;
    QAction* FTextItem = nullptr;
};

} // namespace wdx
