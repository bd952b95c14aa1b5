#pragma once
// Text that comes from a file name, a book or a page and is shown in the window's own widgets.
#include <QString>

namespace wdx {

// The characters that reorder the text around them (U+061C, U+200E, U+200F, U+202A..U+202E,
// U+2066..U+2069) written out as "<U+202E>" and the like: a name such as "读我\u202Eexe.wdx" can then
// no longer pass itself off as another name or extension.
QString VisibleBidiControls(const QString& text);

// A tooltip that shows `text` as it is: the tooltip would otherwise read text that looks like markup
// as rich text (pictures, links, styles from a file name).
QString PlainToolTip(const QString& text);

} // namespace wdx
