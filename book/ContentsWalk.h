#pragma once
// How the content server reads a contents description, line by line: which lines open and close lists,
// which make entries and which name resources. The full load (Tdm_wdxServer::LoadContents) and the look-up
// of a few records' entries (RecordItems.h) both read through it, so both read a book's contents alike.
#include <cstdint>
#include <string>
#include <string_view>

namespace wdx {

class TContentsVisitor {
public:
    virtual ~TContentsVisitor() = default;
    // Before each line is read.
    virtual void Line() {}
    // An entry of the tree. depth: lists open around it (-1 outside any, or below after a stray "</ul>");
    // title: as written (GBK, letter case kept), a view into the text; path and number: lower-cased, the
    // path as written in the contents (possibly one a previous entry line left), number the id's text
    // ("-1": an entry without an item).
    virtual void Entry(int depth, std::string_view title, const std::string& path,
                       const std::string& number) = 0;
    // A resource line: its path (anchor included) and its id's text, both lower-cased.
    virtual void Resource(const std::string& path, const std::string& number) = 0;
};

// Reads every line of text but the last, which is only ever read as the page line of the entry above it.
void WalkContents(std::string_view text, TContentsVisitor& visitor);

// An id's text as the record number it gives; fallback for anything but a whole decimal number in range.
int32_t ContentsNumber(const std::string& s, int32_t fallback);

} // namespace wdx
