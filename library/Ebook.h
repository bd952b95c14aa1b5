#pragma once
// A book of another format (CHM, EPUB) read into memory, ready to become a WDX book: its files as they
// are, its contents tree, its keyword index, its title and author. The readers of those formats fill
// it; WriteEbook turns it into a book writer's records and contents. Every such file is untrusted input:
// its names, its contents and its index are checked, never believed.
#include "book/BookWriter.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace wdx {

struct TEbookFile {
    std::string Path; // book path: GBK, "\" between folders
    std::string Data; // the file's bytes, as the book held them
};

struct TEbookEntry {
    std::string Title; // GBK
    std::string Path;  // book path, may carry "#anchor"; empty for a group
    std::vector<TEbookEntry> Children;
};

struct TEbook {
    std::string Title;  // GBK
    std::string Author; // GBK
    std::vector<TEbookFile> Files;
    std::map<std::string, size_t> FileOfPath; // lower-cased book path -> its place in Files
    std::vector<TEbookEntry> Tree;
    std::vector<TEbookEntry> Index; // keyword index: a term and its page
    std::string FirstPage;          // book path of the page the book opens on, empty when it names none
    std::vector<std::string> Notes; // what was left out and why (UTF-8)
};

// The title under which the keyword index of a converted book stands in its tree: the reader builds its
// index from the tree's entries, so the index's terms are entries of a group at the tree's end.
inline constexpr const char* kIndexGroupTitleUtf8 = "索引";

// The book path of a path inside the other book ("/" between folders, UTF-8, maybe "%"-escaped), relative
// to the folder `base` of the file that names it ("" for the top). Empty when it leaves the book, names
// another scheme, or cannot be written in GBK. An anchor stays.
std::string BookPathOf(const std::string& path, const std::string& base = "");

// The book path of a file's name in the other book, taken as written (no anchor, no escapes); empty as
// above.
std::string BookPathOfName(const std::string& name);

// Adds a file under its name in the other book ("/" between folders, UTF-8, taken as written) unless the
// name cannot stand in a book; then a note says why.
void AddEbookFile(TEbook& book, const std::string& nameUtf8, std::string data);

// Builds a tree from entries met in document order with their list depth (0 at the top), as sitemaps and
// navigation lists give them: an entry deeper than the one before nests below it, never more than one
// level at a time, and no deeper than a reader would show.
class TEbookTreeBuilder {
public:
    explicit TEbookTreeBuilder(std::vector<TEbookEntry>& root) : open_{&root} {}
    void Add(size_t depth, TEbookEntry entry);

private:
    std::vector<std::vector<TEbookEntry>*> open_; // the list each level adds to
};

// Stores the files as records and the tree, the index and every file the tree does not name as the
// writer's contents. Entries whose page is not in the book become groups; the book opens on FirstPage.
void WriteEbook(const TEbook& book, TBookWriter& writer);

// Reads the book at path by its format (its first bytes, not its name): "ITSF" a CHM, a ZIP an EPUB.
// False with a message in Chinese, fit to show the reader's user, when it cannot be read or is protected.
bool ReadEbook(const std::string& path, TEbook& book, std::string& error);

// Whether a file name names a book this module reads (.chm or .epub, any letter case).
bool IsEbookFileName(const std::string& name);

} // namespace wdx
