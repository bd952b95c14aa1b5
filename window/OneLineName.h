#pragma once
// A book's title, a page's title or a file name made fit for one line of the window (a dialog's prompt, a
// tab's caption): they come from the book and are not to be trusted with the line's shape.
#include "common/ShownText.h" // PlainToolTip, for the names this makes

#include <QString>

namespace wdx {

// No control or direction characters, blanks run together, cut with "…" past `limit` characters (a
// limit of 0 or less: never cut).
QString OneLineName(const QString& text, int limit = 40);

} // namespace wdx
