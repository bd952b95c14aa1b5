/*
 * Turns a book read from another format into a WDX book: names and links become GBK book paths,
 * files become writer records, and the tree and keyword index become contents entries. ReadEbook
 * picks the CHM or EPUB reader by the file's first four bytes. The readers add files through
 * AddEbookFile, resolve links with BookPathOf and fill their tree through a TEbookTreeBuilder, and
 * WriteEbook runs afterwards. WriteEbook must store every file before it builds any contents,
 * because ToContents looks each path up in the record map it fills. Any file the contents do not
 * name gets a resource line of its own.
 */
#include "library/Ebook.h"

#include "common/AnsiCodec.h"
#include "library/ChmBook.h"
#include "library/EpubBook.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

namespace wdx {

namespace {

// A contents item keeps its path in a ShortString.
constexpr size_t kMaxBookPath = 255;
// Deeper lists are folded into this level: a hostile book must not run the writer's recursion dry.
constexpr size_t kMaxDepth = 64;

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes only well-formed escapes: "a%20b" gives "a b", while a lone "%" or "%zz" is kept as
// written.
std::string PercentDecoded(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The last part of a book path with its anchor dropped: "a\\b.htm#top" gives "b.htm".
std::string FileNameOf(const std::string& bookPath) {
    const std::string path = bookPath.substr(0, bookPath.find('#'));
    const size_t slash = path.rfind('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A title as one line of the contents description can hold it.
std::string OneLine(std::string title) {
    std::replace(title.begin(), title.end(), '\r', ' ');
    std::replace(title.begin(), title.end(), '\n', ' ');
    std::replace(title.begin(), title.end(), '\t', ' ');
    // An all-space title ends up empty: the first erase clears it, and find_last_not_of then gives
    // npos, whose +1 is 0.
    title.erase(0, title.find_first_not_of(' '));
    title.erase(title.find_last_not_of(' ') + 1);
    return title;
}

// Shared by every ToContents call of one WriteEbook. RecordOf is filled from Files before any
// entry is made, and Named collects the paths whose files then need no resource line.
struct TWriteState {
    const TEbook& Book;
    std::map<std::string, int32_t> RecordOf; // lower-cased book path -> record
    std::set<std::string> Named;             // lower-cased book paths the tree shows
};

TContentsEntry ToContents(const TEbookEntry& e, TWriteState& s) {
    TContentsEntry c;
    c.Title = OneLine(e.Title);
    const std::string base = AnsiLowerCase(e.Path.substr(0, e.Path.find('#')));
    const auto found = s.RecordOf.find(base);
    // Only a path whose file the book holds, with a record other than -1, becomes a page.
    // Otherwise Path and Record stay as a new TContentsEntry has them, and the entry stands as a
    // group.
    if (!e.Path.empty() && found != s.RecordOf.end() && found->second != -1) {
        c.Path = e.Path;
        c.Record = found->second;
        // The reader finds a page named only with an anchor without it for ".htm" and ".html" alone: every
        // other page keeps a resource line of its own.
        if (e.Path.find('#') == std::string::npos) s.Named.insert(base);
    }
    // An untitled entry is named by its file, so "text\\c1.htm#s2" gives "c1.htm". An entry with
    // no path gets a fixed placeholder.
    if (c.Title.empty()) c.Title = e.Path.empty() ? Utf8ToGbk("无标题") : FileNameOf(e.Path);
    for (const auto& child : e.Children)
        c.Children.push_back(ToContents(child, s));
    return c;
}

// Depth-first, with parents before their children: the first entry in reading order that has a
// page behind it.
const TContentsEntry* FirstWithPage(const std::vector<TContentsEntry>& entries) {
    for (const auto& e : entries) {
        if (e.Record != -1) return &e;
        if (const auto* inner = FirstWithPage(e.Children)) return inner;
    }
    return nullptr;
}

// The name must be longer than the extension, so a file named just ".htm" is not a page.
bool IsPage(const std::string& path) {
    const std::string lower = AnsiLowerCase(path);
    for (const char* ext : {".htm", ".html", ".xhtml"})
        if (lower.size() > std::strlen(ext) &&
            lower.compare(lower.size() - std::strlen(ext), std::string::npos, ext) == 0)
            return true;
    return false;
}

} // namespace

namespace {

// A path inside the other book, made a book path; a link's anchor, query and escapes are read first.
std::string ToBookPath(const std::string& path, const std::string& base, bool link) {
    // Example: "../img/a%20b.png#x" under base "OEBPS/text" becomes "OEBPS/text/../img/a b.png".
    // That folds to OEBPS, img, a b.png and returns "OEBPS\\img\\a b.png#x" in GBK.
    std::string rest = path;
    std::string anchor;
    if (link) {
        if (const size_t hash = rest.find('#'); hash != std::string::npos) {
            anchor = rest.substr(hash);
            rest.erase(hash);
        }
        // The query is cut only after the anchor is taken off, so a '?' inside the anchor stays in
        // it.
        rest = rest.substr(0, rest.find('?'));
    }
    // Another scheme ("http:", "mailto:") leaves the book; a drive letter or a colon in a name cannot stand.
    if (rest.find(':') != std::string::npos) return {};
    if (link) rest = PercentDecoded(rest);
    // '#' starts an anchor in a book address: a name holding one cannot be asked for.
    if (rest.find('#') != std::string::npos) return {};
    std::replace(rest.begin(), rest.end(), '\\', '/');
    std::vector<std::string> parts;
    // A leading '/' counts from the book's top, so base applies only to relative paths.
    if (!rest.empty() && rest[0] != '/' && !base.empty()) {
        std::string b = base;
        std::replace(b.begin(), b.end(), '\\', '/');
        rest = b + "/" + rest;
    }
    size_t start = 0;
    // Using <= runs once more after the last slash, so the final part is read even when it is
    // empty. A ".." above the top makes the whole path unusable.
    while (start <= rest.size()) {
        const size_t slash = std::min(rest.find('/', start), rest.size());
        const std::string part = rest.substr(start, slash - start);
        if (part == "..") {
            if (parts.empty()) return {};
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = slash + 1;
    }
    std::string joined;
    for (const auto& p : parts)
        joined += (joined.empty() ? "" : "/") + p;
    // Also rejected when nothing is left (e.g. "." or "a/.."), when a quote or line break would
    // break the contents description, or when GbkLacks reports anything.
    if (joined.empty() || joined.find_first_of("\"\r\n") != std::string::npos || !GbkLacks(joined).empty())
        return {};
    std::string gbk = Utf8ToGbk(joined);
    std::replace(gbk.begin(), gbk.end(), '/', '\\');
    // The 255-byte limit counts the path without its anchor. An anchor holding a quote or line
    // break is dropped, while the path is kept.
    if (gbk.size() > kMaxBookPath) return {};
    if (anchor.find_first_of("\"\r\n") == std::string::npos) gbk += Utf8ToGbk(PercentDecoded(anchor));
    return gbk;
}

} // namespace

std::string BookPathOf(const std::string& path, const std::string& base) {
    return ToBookPath(path, base, true);
}

std::string BookPathOfName(const std::string& name) {
    return ToBookPath(name, "", false);
}

void AddEbookFile(TEbook& book, const std::string& nameUtf8, std::string data) {
    const std::string path = BookPathOfName(nameUtf8);
    if (path.empty()) {
        book.Notes.push_back(nameUtf8 +
                             ": a name a book cannot keep (a \"#\", a \":\", a character GBK cannot "
                             "hold, or longer than 255 bytes)");
        return;
    }
    // Book paths ignore letter case. The first of two names that differ only in case keeps its
    // place; the later one is noted and dropped.
    const auto [at, added] = book.FileOfPath.emplace(AnsiLowerCase(path), book.Files.size());
    if (!added) {
        book.Notes.push_back(nameUtf8 + ": differs from " + GbkToUtf8(book.Files[at->second].Path) +
                             " only in letter case, and book paths ignore letter case");
        return;
    }
    book.Files.push_back({path, std::move(data)});
}

void TEbookTreeBuilder::Add(size_t depth, TEbookEntry entry) {
    // Clamped to kMaxDepth and to one level below the previous entry, because open_ holds one list
    // per open level plus the last entry's children. Example: depths 0,1,1,0,2 put A at the top, B
    // and C under A, D at the top and E under D, since 2 is cut to 1.
    depth = std::min({depth, open_.size() - 1, kMaxDepth});
    // Dropping the deeper levels before push_back matters: those pointers lead into elements of
    // the list about to grow, and a reallocation would leave them dangling.
    open_.resize(depth + 1);
    open_[depth]->push_back(std::move(entry));
    open_.push_back(&open_[depth]->back().Children);
}

void WriteEbook(const TEbook& book, TBookWriter& writer) {
    TWriteState s{book, {}, {}};
    // Every file becomes a record first, because ToContents looks paths up in RecordOf.
    for (const auto& f : book.Files)
        s.RecordOf[AnsiLowerCase(f.Path)] = writer.AddRecord(f.Data);
    auto& contents = writer.Contents();
    for (const auto& e : book.Tree)
        contents.push_back(ToContents(e, s));
    // Without a tree, each HTML-like page becomes a top-level entry titled by its file name, in
    // Files order.
    if (book.Tree.empty()) {
        for (const auto& f : book.Files)
            if (IsPage(f.Path)) contents.push_back(ToContents({FileNameOf(f.Path), f.Path, {}}, s));
    }
    // A home entry with the book's title is put first only when FirstPage is a file of the book
    // and the first entry with a page does not already open it (anchor ignored).
    if (!book.FirstPage.empty()) {
        const TContentsEntry* first = FirstWithPage(contents);
        const std::string wanted = AnsiLowerCase(book.FirstPage);
        if (!first || AnsiLowerCase(first->Path.substr(0, first->Path.find('#'))) != wanted) {
            TContentsEntry home = ToContents({book.Title, book.FirstPage, {}}, s);
            if (home.Record != -1) contents.insert(contents.begin(), std::move(home));
        }
    }
    if (!book.Index.empty()) {
        // The index's terms go under one group at the tree's end. Their paths are marked Named
        // like any other.
        TContentsEntry group{Utf8ToGbk(kIndexGroupTitleUtf8), "", -1, {}};
        for (const auto& e : book.Index)
            group.Children.push_back(ToContents(e, s));
        contents.push_back(std::move(group));
    }
    // Files the contents name without an anchor are left out here. Every other file gets a
    // resource line with its record.
    for (const auto& f : book.Files) {
        const std::string lower = AnsiLowerCase(f.Path);
        if (!s.Named.count(lower)) writer.Resources().push_back({f.Path, s.RecordOf[lower]});
    }
    // Fields already set on the writer win over the book's own title and author.
    if (writer.Fields().Title.empty()) writer.Fields().Title = OneLine(book.Title);
    if (writer.Fields().Author.empty()) writer.Fields().Author = OneLine(book.Author);
}

bool IsEbookFileName(const std::string& name) {
    const std::string ext = AnsiLowerCase(std::filesystem::path(name).extension().string());
    return ext == ".chm" || ext == ".epub";
}

bool ReadEbook(const std::string& path, TEbook& book, std::string& error) {
    char magic[4] = {};
    std::error_code ec;
    // Only a regular file: a FIFO or a device would block or never end.
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = "文件不存在";
        return false;
    }
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            error = "无法打开文件";
            return false;
        }
        in.read(magic, sizeof magic);
        // A file shorter than four bytes can be neither format.
        if (in.gcount() != sizeof magic) {
            error = "文件已损坏: 不是 CHM 或 EPUB 电子书";
            return false;
        }
    }
    if (std::string_view(magic, 4) == "ITSF") return ReadChm(path, book, error);
    if (std::string_view(magic, 4) == std::string_view("PK\x03\x04", 4)) return ReadEpub(path, book, error);
    error = "文件已损坏: 不是 CHM 或 EPUB 电子书";
    return false;
}

} // namespace wdx
