/*
 * Runs the wdx command line: RunWdxTool splits the arguments with ParseArgs, prints help, checks
 * each command's positional count and options, and hands over to one command function. Pack checks
 * option conflicts, builds the book fields, and packs either a CHM/EPUB book through PackEbook or
 * a folder through PackSite. For a folder it then reorders the contents (PutHomeFirst, then
 * TreeFromSite unless --contents or --folders), appends --index-from terms, applies a --contents
 * file, and writes the book. The read commands first open the book through OpenBook and its
 * password callback; ls, index, res, get and notes then load record 1's contents into a content
 * server, while search runs a full-text search on each book it names. Exit status is 0 on success,
 * 1 when something cannot be read or written, and 2 for a usage error.
 */
#include "app/WdxTool.h"

#include "app/ContentsFile.h"
#include "app/PackSite.h"
#include "app/SiteIndex.h"
#include "app/SiteTree.h"
#include "book/BookWriter.h"
#include "book/ContentServer.h"
#include "book/ContentType.h"
#include "book/FullTextSearch.h"
#include "book/RecordItems.h"
#include "book/Snippet.h"
#include "book/WDXManage.h"
#include "common/AnsiCodec.h"
#include "library/BookIndex.h"
#include "library/BookSearch.h"
#include "library/DataFolder.h"
#include "library/Ebook.h"
#include "library/NotesExport.h"

#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace wdx {

namespace {

// Goes to err with exit 2 on every usage error, and to out when --help or -h comes with any
// command but pack.
const char* const kUsage =
    "usage:\n"
    "  wdx pack BOOK.chm|BOOK.epub OUT.wdx [--title T] [--author A] [--password P] ...\n"
    "  wdx pack DIR OUT.wdx [--title T] [--author A] [--maker M] [--remark R] [--password P]\n"
    "           [--no-copy] [--no-print] [--no-modify] [--contents FILE] [--time SECONDS] [--home PAGE]\n"
    "           [--follow-links] [--folders] [--index-from PAGE]\n"
    "  wdx info BOOK [--password P]\n"
    "  wdx cat BOOK N [--password P]\n"
    "  wdx records BOOK [--password P]\n"
    "  wdx ls BOOK [--password P]\n"
    "  wdx index BOOK [--password P]\n"
    "  wdx res BOOK [--password P]\n"
    "  wdx get BOOK ADDRESS [--password P]\n"
    "  wdx search BOOK... KEY [--index DIR] [--password P] [--context N] [--fold-script]\n"
    "  wdx notes BOOK [--format md|html] [--data DIR] [--password P]\n";

// What `wdx pack --help` prints: the options, then the contents file in brief (the manual page has it in
// full).
const char* const kPackHelp =
    "usage: wdx pack DIR OUT.wdx [options]\n"
    "       wdx pack BOOK.chm OUT.wdx [options]    or    wdx pack BOOK.epub OUT.wdx [options]\n"
    "Packs every file below the folder DIR into the book OUT.wdx, or converts a compiled HTML help file\n"
    "(its contents, index, title and default page) or an EPUB book (its reading order, navigation, title\n"
    "and author) with every file it holds.\n"
    "\n"
    "options:\n"
    "  --title T, --author A, --maker M, --remark R   the book's fields (UTF-8 on the terminal)\n"
    "  --password P        asks for P (at most 255 bytes) before the book opens\n"
    "  --no-copy, --no-print, --no-modify   forbid copying, printing, changing\n"
    "  --contents FILE     the contents tree from FILE instead of one made from the folder\n"
    "  --home PAGE         this page (relative to DIR) first in the contents the pack makes\n"
    "  --folders           the contents by folders and file names, not from the site's own lists\n"
    "  --index-from PAGE   the keyword index from the site's index page (each link to a page#anchor)\n"
    "  --time SECONDS      the creation time (seconds since 1970); else the newest file's time\n"
    "  --follow-links      pack the files that links inside DIR lead to outside it\n"
    "  --help              this text\n"
    "\n"
    "contents file (UTF-8 or GBK), one marker per line:\n"
    "  <ul>                                          a list opens; entries in it nest one level deeper\n"
    "  <li><param name=\"name\" value=\"TITLE\" id=\"0\">  an entry: its title; id=\"0\" is filled in\n"
    "  <param name=\"local\" value=\"PATH\">            the line after it: the entry's page\n"
    "                                                (id=\"-1\" and value=\"\": a group without a page)\n"
    "  <res value=\"PATH\" id=\"0\">                    a file that is not in the tree (image, style)\n"
    "  </ul>                                         the list closes\n"
    "Paths are relative to DIR with \"\\\" between folders; every entry with a page is also a line of\n"
    "the keyword index. The last line is never read on its own. Errors name the line (exit 2).\n";

struct Args {
    std::vector<std::string> positional;
    // A repeated option keeps its last value, because ParseArgs assigns over the earlier one.
    std::map<std::string, std::string> options; // "--title" -> value; flags map to ""
};

// Options that take a value; every other "--x" is a flag.
bool TakesValue(const std::string& opt) {
    // Matching is exact, so a form such as "--title=X" is not in the list and becomes a flag that
    // no command reads.
    static const char* const kValued[] = {"--title",    "--author", "--maker", "--remark", "--password",
                                          "--contents", "--time",   "--home",  "--index",  "--index-from",
                                          "--context",  "--format", "--data"};
    return std::any_of(std::begin(kValued), std::end(kValued), [&](const char* v) { return opt == v; });
}

// Starts at index `first` (2 skips the program and the command). Any argument that begins with
// "--" is an option, so a positional can never start with "--"; a single-dash word is positional.
// Returns false only when a valued option is the last argument.
bool ParseArgs(int argc, const char* const* argv, int first, Args& args) {
    for (int i = first; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--", 0) == 0) {
            if (TakesValue(a)) {
                if (i + 1 >= argc) return false;
                // Takes the next argument whatever it looks like: "--title --no-copy" sets the
                // title to "--no-copy" and leaves --no-copy unset.
                args.options[a] = argv[++i];
            } else {
                args.options[a] = "";
            }
        } else {
            args.positional.push_back(a);
        }
    }
    return true;
}

// Only a regular file is read: a FIFO or a device would block or never end.
bool ReadWholeFile(const fs::path& path, std::string& data) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    data = ss.str();
    // Only the bad bit counts as failure, so an empty regular file reads as empty text.
    return !in.bad();
}

// Terminal text is UTF-8 and the book stores GBK; Pack warns through GbkLacks before it converts
// the fields.
std::string TerminalToBook(const std::string& s) {
    return Utf8ToGbk(s);
}

// A whole decimal number of seconds, nothing else.
bool ParseTime(const std::string& s, int64_t& t) {
    const char* end = s.data() + s.size();
    // from_chars accepts a leading '-' but not '+' or spaces; "12x" fails because ptr stops short
    // of end, and a value beyond int64_t fails with result_out_of_range.
    const auto [ptr, ec] = std::from_chars(s.data(), end, t);
    return !s.empty() && ec == std::errc() && ptr == end;
}

// Converts a CHM or EPUB book into a book; its creation time is the file's modification time, so the same
// file gives the same bytes.
int PackEbook(const fs::path& source, const std::string& output, TBookWriter& writer,
              std::optional<int64_t> time, std::ostream& err) {
    // ReadEbook fills book, WriteEbook moves it into writer, and only then is the creation time
    // set, so writer already holds the book's contents when WriteFile runs.
    TEbook book;
    std::string error;
    if (!ReadEbook(source.string(), book, error)) {
        err << "wdx: " << source.string() << ": " << error << "\n";
        return 1;
    }
    for (const auto& note : book.Notes)
        err << "wdx: skipped " << note << "\n";
    WriteEbook(book, writer);
    struct stat st {};
    // A --time value wins; without one the time is the source's modification time, or 0 when stat
    // fails.
    if (!time) time = ::stat(source.c_str(), &st) == 0 ? st.st_mtime : 0;
    writer.Fields().CreateTime = TBookWriter::DosDateTime(*time);
    if (!writer.WriteFile(output, error)) {
        err << "wdx: " << error << "\n";
        return 1;
    }
    return 0;
}

// Checks run in a fixed order: positional count and --time, option conflicts, source kind, field
// warnings, then password length. Every rejected combination returns before any packing starts.
int Pack(const Args& a, std::ostream& out, std::ostream& err) {
    int64_t time = 0;
    const bool timeGiven = a.options.count("--time") > 0;
    if (a.positional.size() != 2 || (timeGiven && !ParseTime(a.options.at("--time"), time))) {
        err << kUsage;
        return 2;
    }
    std::optional<std::string> home;
    if (a.options.count("--home")) home = a.options.at("--home");
    if (a.options.count("--index-from") && a.options.count("--contents")) {
        err << "wdx: --index-from adds to the contents the pack makes; a --contents file has its own\n"
            << kUsage;
        return 2;
    }
    if (home && a.options.count("--contents")) {
        err << "wdx: --home orders the contents the pack makes; a --contents file has its own order\n"
            << kUsage;
        return 2;
    }
    const fs::path dir = a.positional[0];
    std::error_code ec;
    // A regular file is taken for a CHM or EPUB book here, whatever its extension; ReadEbook
    // judges its content. A missing path or a device falls into the error below.
    const bool ebook = !fs::is_directory(dir, ec) && fs::is_regular_file(dir, ec);
    if (!ebook && !fs::is_directory(dir, ec)) {
        err << "wdx: not a folder, a CHM or an EPUB book: " << dir.string() << "\n";
        return 1;
    }
    if (ebook && (home || a.options.count("--contents") || a.options.count("--follow-links") ||
                  a.options.count("--index-from"))) {
        err << "wdx: a CHM or EPUB book brings its own contents: --home, --contents and --follow-links are "
               "for folders\n"
            << kUsage;
        return 2;
    }
    auto opt = [&](const char* name) {
        auto it = a.options.find(name);
        return it == a.options.end() ? std::string() : it->second;
    };
    // These are only warnings: the pack goes on and the unencodable characters become "?".
    for (const char* field : {"--title", "--author", "--maker", "--remark", "--password"}) {
        const std::string lacks = GbkLacks(opt(field));
        if (!lacks.empty())
            err << "wdx: warning: " << field << ": \"" << lacks
                << "\" cannot be written in GBK, the book's character set: the book shows \"?\" in its "
                   "place\n";
    }
    TBookFields f;
    f.Title = TerminalToBook(opt("--title"));
    f.Author = TerminalToBook(opt("--author"));
    f.Maker = TerminalToBook(opt("--maker"));
    f.Remark = TerminalToBook(opt("--remark"));
    f.Password = TerminalToBook(opt("--password"));
    f.CanCopy = !a.options.count("--no-copy");
    f.CanPrint = !a.options.count("--no-print");
    f.CanModify = !a.options.count("--no-modify");
    // The limit applies to the GBK bytes after conversion, so a title of 100 Chinese characters
    // counts as 200 bytes here, not the 300 it takes in UTF-8.
    if (f.Password.size() > 255) {
        err << "wdx: the password is longer than 255 bytes\n";
        return 1;
    }
    TBookWriter writer(f);
    if (ebook)
        return PackEbook(dir, a.positional[1], writer,
                         timeGiven ? std::optional<int64_t>(time) : std::nullopt, err);
    TPackResult packed;
    // Fills writer's contents and packed (record of each lower-cased path, skipped files,
    // warnings, newest time, links leading out of DIR).
    if (!PackSite(dir, a.positional[1], writer, packed, a.options.count("--follow-links") > 0)) {
        err << "wdx: " << packed.Error << "\n";
        return 1;
    }
    // A false result is reported as an unknown --home page, with exit 2.
    if (!PutHomeFirst(writer.Contents(), home)) {
        err << "wdx: --home " << *home << ": no such page in " << dir.string() << "\n" << kUsage;
        return 2;
    }
    // Runs after PutHomeFirst because TreeFromSite takes root's first entry as the home page. When
    // the site has no table of contents, TreeFromSite leaves the contents unchanged and TocPage
    // stays empty, so nothing is printed.
    if (!a.options.count("--contents") && !a.options.count("--folders")) {
        const TSiteTreeFigures fig = TreeFromSite(dir, writer.Contents());
        if (!fig.TocPage.empty())
            err << "wdx: contents from the lists of " << fig.TocPage << ": " << fig.TocEntries << " entries ("
                << fig.TocPages << " pages) where the site puts them, " << fig.LinkedPages
                << " pages under the page that links to them first, " << fig.FolderPages << " by folder\n";
    }
    if (a.options.count("--index-from")) {
        std::vector<TContentsEntry> terms;
        std::string error;
        // The keyword terms resolve their pages through the same path-to-record map that PackSite
        // built.
        if (!IndexFromPage(dir, opt("--index-from"), packed.RecordOfPath, terms, error)) {
            err << "wdx: --index-from " << error << "\n" << kUsage;
            return 2;
        }
        err << "wdx: " << terms.size() << " index terms from " << opt("--index-from") << "\n";
        // The reader's index lists the tree's entries: the terms stand in a group of their own at its end.
        if (!terms.empty())
            writer.Contents().push_back({Utf8ToGbk(kIndexGroupTitleUtf8), "", -1, std::move(terms)});
    }
    for (const auto& line : packed.Skipped)
        err << "wdx: skipped " << line << "\n";
    for (const auto& line : packed.Warnings)
        err << "wdx: warning: " << line << "\n";
    // Same input, same bytes: the creation time is the newest modification time of the packed files.
    writer.Fields().CreateTime = TBookWriter::DosDateTime(timeGiven ? time : packed.NewestTime);
    // A contents file replaces the writer's contents text. Conversion problems and check problems
    // are merged into one list; warnings only print, while any error stops the pack with exit 2
    // before the book is written.
    if (a.options.count("--contents")) {
        const std::string file = opt("--contents");
        std::string text;
        if (!ReadWholeFile(file, text)) {
            err << "wdx: cannot read " << file << "\n";
            return 1;
        }
        std::vector<TContentsProblem> problems;
        text = ContentsTextForBook(text, problems);
        const std::vector<TContentsProblem> checked = CheckContents(text, packed.RecordOfPath);
        problems.insert(problems.end(), checked.begin(), checked.end());
        for (const auto& p : problems)
            err << "wdx: " << file << (p.Line > 0 ? ":" + std::to_string(p.Line) : std::string()) << ": "
                << (p.Error ? "error: " : "warning: ") << p.Message << "\n";
        if (HasErrors(problems)) {
            err << "wdx: " << file << ": nothing was written; see the contents file in `man wdx`\n";
            return 2;
        }
        // The checked text gets its id values filled from RecordOfPath before the writer takes it.
        writer.SetContentsText(RenumberContents(text, packed.RecordOfPath));
    }
    // Lets a test stop the pack at its most delicate point, as a kill or a crash would.
    if (std::getenv("WDX_PACK_KILL_BEFORE_RENAME")) writer.BeforeRename = [] { std::raise(SIGKILL); };
    std::string error;
    if (!writer.WriteFile(a.positional[1], error)) {
        err << "wdx: " << error << "\n";
        return 1;
    }
    // Reported after a successful write, so the count is still shown alongside a finished book.
    if (packed.FileLinksOut > 0)
        err << "wdx: " << packed.FileLinksOut << (packed.FileLinksOut == 1 ? " link" : " links")
            << " skipped; --follow-links packs their targets\n";
    (void)out;
    return 0;
}

// The reader's own message, shown when the book asks for a password and none was given.
constexpr const char* kPasswordNeeded = "此书有密码，请用 --password 给出";

// Opens a book for the read commands; prints the reader's message and returns false on failure.
bool OpenBook(TWDXManage& book, const Args& a, std::ostream& err) {
    // The callback fills the password when the reader asks for one: the --password value in GBK,
    // or an empty string when the option is absent.
    auto it = a.options.find("--password");
    const bool given = it != a.options.end();
    const std::string password = given ? TerminalToBook(it->second) : std::string();
    bool asked = false;
    try {
        book.Open([&](TWDXManage&, std::string& p) {
            asked = true;
            p = password;
        });
        return true;
    } catch (const std::exception& e) {
        // Without --password the password was not wrong: the book wants one.
        err << (asked && !given ? std::string(kPasswordNeeded) : std::string(e.what())) << "\n";
        return false;
    }
}

// The high 16 bits hold the date (year since 1980 in bits 9 to 15, month in bits 5 to 8, day in
// bits 0 to 4) and the low 16 bits the time. The time field 0x6000 gives hour 12, minute 0, second
// 0. Seconds are stored halved, so a stored 29 prints as 58.
std::string DosTimeText(uint32_t dt) {
    const unsigned date = dt >> 16, time = dt & 0xFFFF;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u", 1980 + (date >> 9), (date >> 5) & 0xF,
                  date & 0x1F, time >> 11, (time >> 5) & 0x3F, (time & 0x1F) * 2);
    return buf;
}

// Text fields are converted from GBK; the three permission bytes print as True/False, and the
// password shows yes whenever its CRC is not kNoPasswordCRC.
int Info(TWDXManage& book, std::ostream& out) {
    const auto& v = book.VersionInfo;
    const auto& h = book.Header;
    char checksum[16];
    std::snprintf(checksum, sizeof checksum, "%08X", h.Checksum);
    auto yesNo = [](uint8_t b) { return b ? "True" : "False"; };
    out << "Title: " << GbkToUtf8(ShortStr(v.Title)) << "\n"
        << "Author: " << GbkToUtf8(ShortStr(v.Author)) << "\n"
        << "Maker: " << GbkToUtf8(ShortStr(v.Maker)) << "\n"
        << "Remark: " << GbkToUtf8(ShortStr(v.Remark)) << "\n"
        << "Version: " << v.Version << "\n"
        << "CreateTime: " << DosTimeText(v.CreateTime) << "\n"
        << "Checksum: " << checksum << "\n"
        << "CanModify: " << yesNo(h.CanModify) << "\n"
        << "CanPrint: " << yesNo(h.CanPrint) << "\n"
        << "CanCopy: " << yesNo(h.CanCopy) << "\n"
        << "EntryCount: " << h.EntryCount << "\n"
        << "Password: " << (h.PasswordCRC != kNoPasswordCRC ? "yes" : "no") << "\n";
    return 0;
}

// stoll skips leading spaces and takes a sign, and it throws when there are no digits or the value
// overflows. The check against used rejects trailing text, so " 5" passes and "5 " fails. Zero and
// negative numbers pass here; the read decides about them.
bool ParseRecordNumber(const std::string& s, int32_t& n) {
    try {
        size_t used = 0;
        const long long v = std::stoll(s, &used);
        if (used != s.size() || v < INT32_MIN || v > INT32_MAX) return false;
        n = static_cast<int32_t>(v);
        return true;
    } catch (...) {
        return false;
    }
}

std::string ItemText(const TContentItem* item) {
    // An entry without an item still prints two columns: "-" and an empty path.
    return item ? std::to_string(item->RecordNo) + "\t" + GbkToUtf8(item->PathText()) : std::string("-\t");
}

// Opens the book at path; prints the reader's message, after prefix, and returns nullptr on failure.
std::unique_ptr<TWDXManage> OpenBookAt(const std::string& path, const Args& a, const std::string& prefix,
                                       std::ostream& err) {
    // The message is buffered so that prefix can be written in front of it.
    auto book = std::make_unique<TWDXManage>(path);
    std::ostringstream message;
    if (OpenBook(*book, a, message)) return book;
    err << prefix << message.str();
    return nullptr;
}

// The book's contents text (record 1); false, with the reader's message after prefix, when it cannot be
// read.
bool ReadContents(TWDXManage& book, std::string& contents, const std::string& prefix, std::ostream& err) {
    // Record 1 holds the contents text; a failed read gets the reader's damaged-contents message.
    if (book.ReadDataByString(1, contents)) return true;
    err << prefix << "文件目录已损坏.\n";
    return false;
}

// Loads the book's contents into server and model, as the window does; false, with the reader's message
// after prefix, when they cannot be read.
bool ServeBook(std::unique_ptr<TWDXManage> book, Tdm_wdxServer& server, TContentsModel& model,
               const std::string& prefix, std::ostream& err) {
    // The book moves into the server only after its contents were read; on failure it is destroyed
    // here with the unique_ptr.
    std::string contents;
    if (!ReadContents(*book, contents, prefix, err)) return false;
    server.SetBook(std::move(book));
    server.LoadContents(contents, model);
    return true;
}

// Items that stand in for the contents entries of records while a search confirms them: one node for all,
// so that the search reports each of the records that holds the key.
class TStandIns {
public:
    // The first argument is the record count clamped to 16..200000, so 3 records give 16. A
    // duplicated record keeps its first item, because Get finds it already present.
    explicit TStandIns(const std::vector<int32_t>& records)
        : items_(static_cast<uint32_t>(std::clamp<size_t>(records.size(), 16, 200000)), nullptr, 0) {
        for (int32_t record : records)
            if (!items_.Get(static_cast<uint32_t>(record)))
                items_.Put(static_cast<uint32_t>(record), NewContentItem(&node_, record, {}));
    }
    const TIntHash& Items() const { return items_; }

private:
    TContentNode node_;
    // Members are destroyed in reverse order of declaration, so items_ goes before node_, which
    // all its items point to.
    TIntHash items_; // frees the items before node_ goes
};

// Searches each book named for the last argument, book after book. With several books every line starts
// with the book's name; a book that cannot be opened is reported and the others are still searched.
int SearchCommand(const Args& a, std::ostream& out, std::ostream& err) {
    // The key is the last positional; every positional before it names a book.
    const std::string key = TerminalToBook(a.positional.back());
    const bool fold = a.options.count("--fold-script") > 0;
    // This folded key is used both for the index's plan and for the context snippets.
    const TSearchKey compared = SearchKeyOf(FullSearchKey(key), fold);
    const auto contextOption = a.options.find("--context");
    const bool withContext = contextOption != a.options.end();
    size_t context = 0;
    if (withContext) {
        const std::string& n = contextOption->second;
        // from_chars into size_t rejects a sign; a bad or too large value stops the whole search
        // with exit 2 before any book is opened.
        const auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), context);
        if (ec != std::errc() || end != n.data() + n.size() || context > 10000) {
            err << kUsage;
            return 2;
        }
    }
    const size_t books = a.positional.size() - 1;
    const auto index = a.options.find("--index");
    int status = 0;
    for (size_t i = 0; i < books; ++i) {
        const std::string& path = a.positional[i];
        // The name prefixes are added only when several books are searched: a tab before result
        // lines, ": " before error messages.
        const std::string prefix = books > 1 ? path + "\t" : std::string();
        const std::string errorPrefix = books > 1 ? path + ": " : std::string();
        auto book = OpenBookAt(path, a, errorPrefix, err);
        if (!book) {
            status = 1;
            continue;
        }
        std::unique_ptr<TBookIndex> bookIndex;
        TRecordCandidates candidates;
        bool planned = false;
        if (index != a.options.end()) {
            // When the index cannot be opened or built, or Candidates fails, planned stays false
            // and the book gets the full search below.
            bookIndex = OpenOrBuildIndex(index->second, *book);
            planned = bookIndex && bookIndex->Candidates(compared, candidates);
            // A book in which the index proposes no record has no hit: its contents need not be read.
            if (planned && candidates.Candidates.empty()) continue;
        }
        std::string contents;
        if (!ReadContents(*book, contents, errorPrefix, err)) {
            status = 1;
            continue;
        }
        // A hit's line: its record, its entry's title and, when asked for, the words around the key (read
        // once the search has ended: the search itself never waits for them).
        auto line = [&](TWDXManage& reader, int32_t record, const TContentItem* item) {
            out << prefix << record << "\t" << GbkToUtf8(item->Node->Text);
            if (withContext) {
                std::string page;
                out << "\t"
                    << (reader.ReadDataByString(record, page)
                            ? SnippetLine(MakeSnippet(page, compared, context), "【", "】")
                            : std::string());
            }
            out << "\n";
        };
        if (planned) {
            // Only the candidates are read, and the contents text is walked only for the entries of those
            // that hold the key: the tree and the item map of the whole book are not built.
            const TStandIns standIns(candidates.Candidates);
            TFullTextSearch search(*book, standIns.Items());
            // Hands the search the candidates already computed, instead of asking the index again.
            search.CandidatesOf = [&candidates](const TSearchKey&, TRecordCandidates& c) {
                c = candidates;
                return true;
            };
            if (search.Start(key, fold)) search.Wait();
            const std::vector<TSearchHit> hits = search.Results();
            if (hits.empty()) continue;
            std::vector<int32_t> records;
            for (const TSearchHit& hit : hits)
                records.push_back(hit.RecordNo);
            // The contents text is walked for the hit records only.
            const TRecordItems entries(contents, records);
            const TRecordItemTable titles(entries.Items());
            for (const TSearchHit& hit : hits)
                if (const TContentItem* item = titles.Find(hit.RecordNo)) line(*book, hit.RecordNo, item);
            continue;
        }
        // From here on, book is null and the server owns the book; server.Book() reaches it.
        Tdm_wdxServer server(nullptr);
        TContentsModel model;
        server.SetBook(std::move(book));
        server.LoadContents(contents, model);
        // The window's engine: hits arrive in record order on its delivery thread while this one waits.
        TFullTextSearch search(*server.Book(), *server.Items());
        // Without context, lines print as the results arrive; with context, they print after Wait,
        // from Results, so that pages are read only once the search has ended.
        if (!withContext)
            search.OnResult = [&](const TSearchHit& hit) { line(*server.Book(), hit.RecordNo, hit.Item); };
        if (search.Start(key, fold)) search.Wait();
        if (withContext)
            for (const TSearchHit& hit : search.Results())
                line(*server.Book(), hit.RecordNo, hit.Item);
    }
    // A failed output stream turns any status into 1.
    return out ? status : 1;
}

// Commands that look at the book through the content server.
int ContentsCommand(const std::string& cmd, const Args& a, std::ostream& out, std::ostream& err) {
    auto book = OpenBookAt(a.positional[0], a, "", err);
    Tdm_wdxServer server(nullptr);
    TContentsModel model;
    // When OpenBookAt fails, ServeBook is never called and the message is already printed.
    if (!book || !ServeBook(std::move(book), server, model, "", err)) return 1;
    if (cmd == "ls") {
        for (const TContentNode* n : model.NodesInOrder())
            out << std::string(2 * static_cast<size_t>(std::min(n->Level(), TContentsModel::kShownLevels)),
                               ' ')
                << GbkToUtf8(n->Text) << "\t" << ItemText(n->Data) << "\n";
    } else if (cmd == "index") {
        for (const auto& line : model.Index)
            out << GbkToUtf8(line.Text) << "\t" << ItemText(line.Item) << "\n";
    } else if (cmd == "res") {
        for (const auto& line : model.Resources)
            out << GbkToUtf8(line.Text) << "\t" << line.Item->RecordNo << "\n";
    } else {
        TMemoryStream body;
        // Addresses typed on the terminal are UTF-8; book paths are GBK, as the window sends them.
        const bool served = server.OnContent(TerminalToBook(a.positional[1]), body);
        // Whatever body the server produced is written even when serving fails; the error follows
        // on err.
        out.write(body.Data().data(), static_cast<std::streamsize>(body.Size()));
        if (!served) {
            err << "wdx: " << a.positional[1] << ": not in the book, or its record cannot be read\n";
            return 1;
        }
    }
    return out ? 0 : 1;
}

// The book's highlights and notes as the window exports them; a book with a password needs it.
int NotesCommand(const Args& a, std::ostream& out, std::ostream& err) {
    const auto format = a.options.find("--format");
    // The format defaults to Markdown; any value other than md or html is a usage error.
    const std::string kind = format == a.options.end() ? "md" : format->second;
    if (kind != "md" && kind != "html") {
        err << kUsage;
        return 2;
    }
    const std::string path = a.positional[0];
    auto book = OpenBookAt(path, a, "", err);
    if (!book) return 1;
    // Taken before the book moves into the server below.
    TNotesBook about = NotesBookOf(*book);
    Tdm_wdxServer server(nullptr);
    TContentsModel model;
    if (!ServeBook(std::move(book), server, model, "", err)) return 1;
    const auto data = a.options.find("--data");
    std::string folder = data == a.options.end() ? DefaultDataFolder() : data->second;
    // A trailing slash is added to a folder that lacks one; an empty folder stays empty, so the
    // store file name is used as it stands.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    const std::string file = folder + TNoteStore::kFileName;
    std::vector<TMark> marks;
    std::error_code ec;
    // Without a store file the export still runs, with no marks.
    if (fs::exists(file, ec)) {
        TNoteStore store;
        if (!store.OpenReadOnly(file)) {
            err << "wdx: " << store.Error() << "\n";
            return 1;
        }
        // The marks are looked up by the key of the path as typed on the command line.
        marks = store.MarksOf(BookKey(path));
    }
    out << ExportNotes(about, std::move(marks), TChapterIndex(model),
                       kind == "html" ? TNotesFormat::Html : TNotesFormat::Markdown);
    return out ? 0 : 1;
}

} // namespace

// Exit status: 0 for success, 1 for a failure to read, open or write, 2 for a usage error.
int RunWdxTool(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    if (argc < 2) {
        err << kUsage;
        return 2;
    }
    const std::string cmd = argv[1];
    // --help and -h are honoured anywhere, even as an option's value ("--title --help" prints
    // help). The scan starts at 1, so "wdx --help" prints kUsage.
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") {
            out << (cmd == "pack" ? kPackHelp : kUsage);
            return out ? 0 : 1;
        }
    }
    Args a;
    // Parsing starts after the command word.
    if (!ParseArgs(argc, argv, 2, a)) {
        err << kUsage;
        return 2;
    }
    if (cmd == "pack") return Pack(a, out, err);
    // The required number of positionals for each read command; search is checked separately
    // because it takes one book or more.
    static const std::map<std::string, size_t> kArity = {{"info", 1}, {"cat", 2},    {"records", 1},
                                                         {"ls", 1},   {"index", 1},  {"res", 1},
                                                         {"get", 2},  {"search", 2}, {"notes", 1}};
    auto arity = kArity.find(cmd);
    // A search names one book or more before its key.
    const bool arityOk = cmd == "search" ? a.positional.size() >= 2
                                         : arity != kArity.end() && a.positional.size() == arity->second;
    // --password is accepted with every command; the search and notes options are rejected with
    // any other command.
    const bool searchOption =
        a.options.count("--index") || a.options.count("--context") || a.options.count("--fold-script");
    const bool notesOption = a.options.count("--format") || a.options.count("--data");
    if (arity == kArity.end() || !arityOk || (searchOption && cmd != "search") ||
        (notesOption && cmd != "notes")) {
        err << kUsage;
        return 2;
    }
    int32_t number = 0;
    // cat's record number is checked before the book is opened, so a bad number never opens the
    // file.
    if (cmd == "cat" && !ParseRecordNumber(a.positional[1], number)) {
        err << kUsage;
        return 2;
    }
    if (cmd == "search") return SearchCommand(a, out, err);
    if (cmd == "notes") return NotesCommand(a, out, err);
    if (cmd == "ls" || cmd == "index" || cmd == "res" || cmd == "get")
        return ContentsCommand(cmd, a, out, err);
    // info, cat and records read the book directly, without a content server.
    TWDXManage book(a.positional[0]);
    if (!OpenBook(book, a, err)) return 1;
    if (cmd == "info") return Info(book, out);
    if (cmd == "cat") {
        std::string data;
        if (!book.ReadDataByString(number, data)) {
            err << "wdx: record " << number << " cannot be read (missing, damaged or wrong key)\n";
            return 1;
        }
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
        return out ? 0 : 1;
    }
    // records
    for (int32_t n = 1; n <= book.Header.EntryCount; ++n) {
        TRecordEntry e{};
        TMemoryStream m;
        const bool entryOk = book.IORead(TWDXManage::EntryOffset(n), &e, sizeof e);
        if (entryOk && book.ReadDataByStream(n, m)) {
            out << n << "\t" << e.StoredSize << "\t" << m.Size() << "\n";
        } else {
            out << n << "\tunreadable\n";
        }
    }
    return 0;
}

} // namespace wdx
