#pragma once
// Compiled HTML help (.chm) read through chmlib: every file it holds, its contents (.hhc) as the tree, its
// index (.hhk) as the keyword index, its title and default page. Titles are taken in the help file's code
// page and kept as GBK; the files keep their bytes.
#include "library/Ebook.h"

#include <string>
#include <vector>

namespace wdx {

// False with a message for the reader's user when the file cannot be read as a CHM.
bool ReadChm(const std::string& path, TEbook& book, std::string& error);

// What ReadChm makes of the help file's own description (#SYSTEM) and its files (names as the help file
// lists them, "/" first): the part of the conversion that reads no CHM structure itself.
bool ChmBookFromFiles(const std::string& system, std::vector<TEbookFile> files, TEbook& book,
                      std::string& error);

// The character set (an iconv name) of a Windows language id, as a help file records its language.
std::string CharsetOfLcid(uint32_t lcid);

} // namespace wdx
