#pragma once
// The "字体与版式" dialog: the reader's own font, size, line spacing and text width for book pages, each
// "使用书中设定" (the book's own style) unless the user picks one.
#include "webview/PageTheme.h"

#include <functional>

class QWidget;

namespace wdx {

// Shows the dialog for `text`; `preview` gets every change as it is made. True when the user pressed OK.
bool EditPageText(QWidget* parent, const TPageText& text,
                  const std::function<void(const TPageText&)>& preview);

} // namespace wdx
