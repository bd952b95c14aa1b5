#pragma once
// A book's title, a page's title or a file name made fit for one line of the window (a dialog's prompt, a
// tab's caption): they come from the book and are not to be trusted with the line's shape.
#include <QString>

namespace wdx {

// No control or direction characters, blanks run together, cut with "…" past `limit` characters (a
// limit of 0 or less: never cut).
QString OneLineName(const QString& text, int limit = 40);

// A tool tip that shows `text` as it is: a tool tip that looks like markup is otherwise drawn as markup (a
// title "<img src=…>" would load a picture).
QString PlainToolTip(const QString& text);

} // namespace wdx
