#pragma once
// A contents file an author hands to `wdx pack --contents`: read as the reader reads it, checked against
// the packed folder before anything is written, and given the records its pages were packed into. What
// the reader would silently read wrong is an error; what still gives a working book is a warning.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace wdx {

struct TContentsProblem {
    int Line = 0;        // 1-based line of the contents file; 0 for the file as a whole
    bool Error = false;  // false: a warning, the book still works
    std::string Message; // UTF-8
};

// The file's text as the book keeps it: UTF-8 (anything that is valid UTF-8 and not plain ASCII) is
// converted to GBK, every other text taken as GBK already. Characters GBK cannot hold are warned about,
// line by line. A last line that carries an entry or a resource gets a line after it, because the reader
// never reads the last line on its own.
std::string ContentsTextForBook(const std::string& fileText, std::vector<TContentsProblem>& problems);

// Checks a contents text (GBK, as ContentsTextForBook returns it) against the packed files:
// recordOfPath maps each lower-cased book path to its record (-1 for an empty file).
std::vector<TContentsProblem> CheckContents(const std::string& text,
                                            const std::map<std::string, int32_t>& recordOfPath);

// The contents text with the id of each entry and resource line that names a packed file replaced by
// that file's record; an id of -1 (a group without a page) stays.
std::string RenumberContents(const std::string& text, const std::map<std::string, int32_t>& recordOfPath);

// True when one of the problems is an error.
bool HasErrors(const std::vector<TContentsProblem>& problems);

} // namespace wdx
