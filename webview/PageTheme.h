#pragma once
// Page themes and the reader's own text settings for the pages a browser shows.
//
// Book pages (and the reader's own blank pages) always get the look; web pages only when the user asks.
// The look is a style sheet of the reader's, put into each document by a script in the program's own
// world as the document is created (before anything is painted), and a recolouring pass over the
// document once it is parsed: every background, text and border colour the page sets is mapped into the
// theme, keeping its hue, so links, code blocks and coloured notes keep their meaning; images, videos,
// canvases and pictures are never touched. At night a page with its own dark style is given that style
// (its "prefers-color-scheme: dark" rules are made to match, its light ones not) instead of being
// recoloured. The page's ground colour (what the engine paints before the document has any) follows the
// look of the page being loaded, so nothing white is painted while a page loads at night.
#include <QColor>
#include <QString>
#include <QUrl>

#include <map>

class QWebEnginePage;

namespace wdx {

enum class TPageTheme : int { Default = 0, EyeCare = 1, Parchment = 2, Night = 3 };

// The reader's own text settings; zero or empty: the book's own style.
struct TPageText {
    QString Family;
    int SizePx = 0;
    int LineSpacingPercent = 0; // of the font size
    int MaxWidthEm = 0;         // of the text column

    bool Empty() const {
        return Family.isEmpty() && SizePx <= 0 && LineSpacingPercent <= 0 && MaxWidthEm <= 0;
    }
    bool operator==(const TPageText&) const = default;
};

struct TPageLook {
    TPageTheme Theme = TPageTheme::Default;
    bool WebPages = false; // the look applies to web pages too
    TPageText Text;
    // Books with text settings of their own, by the host their pages have in the engine (each book is served
    // under a host of its own, lower case): a page of such a book gets these instead of `Text`.
    std::map<QString, TPageText> BookText;

    bool operator==(const TPageLook&) const = default;
};

struct TThemeColours {
    QColor Ground, Text, Link, Visited;
};

// The colours of a theme other than the default one.
TThemeColours ThemeColours(TPageTheme theme);
// A stored setting as a theme: anything out of range is the default theme.
TPageTheme PageThemeOf(int setting);

// Whether `look` applies to a document at `url` (a frame's own address or, for about:, data: and blob:
// documents, that of the page holding them).
bool PageLookApplies(const TPageLook& look, const QUrl& url);

// Gives `page` the look: every document it loads from now on, and the one it shows now.
void ApplyPageLook(QWebEnginePage& page, const TPageLook& look);

} // namespace wdx
