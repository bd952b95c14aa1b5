#pragma once
// The "字体与版式" dialog: the reader's own font, size, line spacing and text width for book pages, each
// "使用书中设定" (the book's own style) unless the user picks one; "仅用于本书" makes them the open book's
// alone.
#include "webview/PageTheme.h"

#include <functional>
#include <optional>

class QWidget;

namespace wdx {

// What the dialog shows: the settings, and whether they are the open book's own.
struct TPageTextChoice {
    TPageText Text;
    bool BookOnly = false;
};

// Shows the dialog. Its fields show `book` with "仅用于本书" checked when the open book has settings of its
// own, else `reader`; unchecking shows `reader` again. Without an open book (`bookOpen` false) the check
// cannot be set. `preview` gets every change as it is made. True when the user pressed OK.
bool EditPageText(QWidget* parent, const TPageText& reader, const std::optional<TPageText>& book,
                  bool bookOpen, const std::function<void(const TPageTextChoice&)>& preview);

} // namespace wdx
