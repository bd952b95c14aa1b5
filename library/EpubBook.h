#pragma once
// EPUB 2 and 3 books read through libzip and libxml2: every file of the archive, the spine as the page
// order, the navigation document (EPUB 3) or the NCX (EPUB 2) as the tree, the title and the author.
// Books whose files are enciphered (DRM) are refused.
#include "library/Ebook.h"

#include <string>

namespace wdx {

// False with a message for the reader's user when the file cannot be read as an EPUB or is protected.
bool ReadEpub(const std::string& path, TEbook& book, std::string& error);

} // namespace wdx
