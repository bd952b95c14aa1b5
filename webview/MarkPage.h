#pragma once
// The door to the highlight script of book pages (scripts/MarkPage.js), which runs in the program's own
// script world: it reads the page's text and the user's selection as offsets into that text, paints marks
// over ranges of it, and tells which mark is at a point. Every call is asynchronous; an answer never comes
// once the browser is gone.
#include <QPointF>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWebEnginePage;

namespace wdx {

class TBrowser;

struct TPageSelection {
    size_t Start = 0, End = 0;
    std::u16string Text; // the page's whole text
};

struct TPaintedMark {
    int64_t Id = 0;
    size_t Start = 0, End = 0;
    QString Colour; // a CSS colour
};

class TMarkPage {
public:
    // Puts the script into every document the page loads from now on.
    static void Install(QWebEnginePage& page);
    static void ReadText(TBrowser& browser, std::function<void(std::optional<std::u16string>)> done);
    // Nothing when no text is selected.
    static void ReadSelection(TBrowser& browser, std::function<void(std::optional<TPageSelection>)> done);
    // Replaces what was painted by `marks`; `done` gets how many marks were painted.
    static void Paint(TBrowser& browser, std::vector<TPaintedMark> marks, std::function<void(int)> done = {});
    // The mark at a point of the page's viewport in CSS pixels: 0 for none, or while text is selected.
    static void MarkAt(TBrowser& browser, QPointF point, std::function<void(int64_t)> done);
    static void Unselect(TBrowser& browser);
    static void ScrollTo(TBrowser& browser, int64_t id, std::function<void(bool)> done = {});
    // The painted marks in document order, with the text each covers.
    static void Shown(TBrowser& browser, std::function<void(std::vector<std::pair<int64_t, QString>>)> done);

private:
    static const QString& Source();
    static void Call(TBrowser& browser, const QString& call, std::function<void(const QVariant&)> done);
};

} // namespace wdx
