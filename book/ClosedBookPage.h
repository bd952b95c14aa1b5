#pragma once
// What a tab shows for a page of a book that is no longer open: a short notice and a link that opens the
// book again at that page (the reader's "open://|file|page" command, acted on only for the user's click).
#include <string>

namespace wdx {

// `bookFile`: the book's path as the reader keeps it (GBK); `page`: the page's address inside the book as
// the engine asked for it ("/dir/page.htm?…", percent-encoded). UTF-8 HTML.
std::string ClosedBookPage(const std::string& bookFile, const std::string& page);

} // namespace wdx
