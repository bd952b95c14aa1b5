#include "app/WdxTool.h"

#include "app/PackSite.h"
#include "book/BookWriter.h"
#include "book/ContentServer.h"
#include "book/ContentType.h"
#include "book/FullTextSearch.h"
#include "book/WDXManage.h"
#include "common/AnsiCodec.h"
#include "library/BookIndex.h"
#include "library/BookSearch.h"
#include "library/DataFolder.h"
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
#include <vector>

namespace fs = std::filesystem;

namespace wdx {

namespace {

const char* const kUsage =
    "usage:\n"
    "  wdx pack DIR OUT.wdx [--title T] [--author A] [--maker M] [--remark R] [--password P]\n"
    "           [--no-copy] [--no-print] [--no-modify] [--contents FILE] [--time SECONDS] [--home PAGE]\n"
    "           [--follow-links]\n"
    "  wdx info BOOK [--password P]\n"
    "  wdx cat BOOK N [--password P]\n"
    "  wdx records BOOK [--password P]\n"
    "  wdx ls BOOK [--password P]\n"
    "  wdx index BOOK [--password P]\n"
    "  wdx res BOOK [--password P]\n"
    "  wdx get BOOK ADDRESS [--password P]\n"
    "  wdx search BOOK... KEY [--index DIR] [--password P]\n"
    "  wdx notes BOOK [--format md|html] [--data DIR] [--password P]\n";

struct Args {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options; // "--title" -> value; flags map to ""
};

// Options that take a value; every other "--x" is a flag.
bool TakesValue(const std::string& opt) {
    static const char* const kValued[] = {"--title",    "--author",   "--maker", "--remark",
                                          "--password", "--contents", "--time",  "--home",
                                          "--index",    "--format",   "--data"};
    return std::any_of(std::begin(kValued), std::end(kValued), [&](const char* v) { return opt == v; });
}

bool ParseArgs(int argc, const char* const* argv, int first, Args& args) {
    for (int i = first; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--", 0) == 0) {
            if (TakesValue(a)) {
                if (i + 1 >= argc) return false;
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
    return !in.bad();
}

bool IsValidUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const int n = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        if (n < 0) return false;
        for (int k = 1; k <= n; ++k) {
            if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) >> 6) != 0x2) return false;
        }
        i += static_cast<size_t>(n) + 1;
    }
    return true;
}

std::string ValueOf(const std::string& line, const std::string& marker, size_t from) {
    const size_t at = line.find(marker, from);
    if (at == std::string::npos) return {};
    const size_t start = at + marker.size();
    const size_t end = line.find('"', start);
    return end == std::string::npos ? std::string() : line.substr(start, end - start);
}

// Replaces the value of id="…" in a line (when present) by number.
void SetId(std::string& line, int32_t number) {
    const std::string lower = AnsiLowerCase(line);
    const size_t at = lower.find("id=\"");
    if (at == std::string::npos) return;
    const size_t end = line.find('"', at + 4);
    if (end == std::string::npos) return;
    if (line.substr(at + 4, end - at - 4) == "-1") return;
    line.replace(at + 4, end - at - 4, std::to_string(number));
}

// A ready contents description names files by path; their ids become the records they were packed into.
std::string RenumberContents(const std::string& text, const std::map<std::string, int32_t>& recordOfPath) {
    std::vector<std::string> lines;
    std::string cur;
    for (char c : text) {
        cur += c;
        if (c == '\n') {
            lines.push_back(cur);
            cur.clear();
        }
    }
    if (!cur.empty()) lines.push_back(cur);
    size_t lastName = std::string::npos;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string lower = AnsiLowerCase(lines[i]);
        if (lower.find("<param name=\"name\"") != std::string::npos) lastName = i;
        const size_t local = lower.find("<param name=\"local\"");
        if (local != std::string::npos && lastName != std::string::npos) {
            std::string path = ValueOf(lower, "value=\"", local);
            path = path.substr(0, path.find('#'));
            auto it = recordOfPath.find(path);
            if (it != recordOfPath.end()) SetId(lines[lastName], it->second);
        }
        const size_t res = lower.find("<res value=\"");
        if (res != std::string::npos) {
            std::string path = ValueOf(lower, "value=\"", res);
            path = path.substr(0, path.find('#'));
            auto it = recordOfPath.find(path);
            if (it != recordOfPath.end()) SetId(lines[i], it->second);
        }
    }
    std::string out;
    for (const auto& l : lines)
        out += l;
    return out;
}

std::string TerminalToBook(const std::string& s) {
    return Utf8ToGbk(s);
}

// A whole decimal number of seconds, nothing else.
bool ParseTime(const std::string& s, int64_t& t) {
    const char* end = s.data() + s.size();
    const auto [ptr, ec] = std::from_chars(s.data(), end, t);
    return !s.empty() && ec == std::errc() && ptr == end;
}

int Pack(const Args& a, std::ostream& out, std::ostream& err) {
    int64_t time = 0;
    const bool timeGiven = a.options.count("--time") > 0;
    if (a.positional.size() != 2 || (timeGiven && !ParseTime(a.options.at("--time"), time))) {
        err << kUsage;
        return 2;
    }
    std::optional<std::string> home;
    if (a.options.count("--home")) home = a.options.at("--home");
    if (home && a.options.count("--contents")) {
        err << "wdx: --home orders the contents the pack makes; a --contents file has its own order\n"
            << kUsage;
        return 2;
    }
    const fs::path dir = a.positional[0];
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        err << "wdx: not a folder: " << dir.string() << "\n";
        return 1;
    }
    auto opt = [&](const char* name) {
        auto it = a.options.find(name);
        return it == a.options.end() ? std::string() : it->second;
    };
    TBookFields f;
    f.Title = TerminalToBook(opt("--title"));
    f.Author = TerminalToBook(opt("--author"));
    f.Maker = TerminalToBook(opt("--maker"));
    f.Remark = TerminalToBook(opt("--remark"));
    f.Password = TerminalToBook(opt("--password"));
    f.CanCopy = !a.options.count("--no-copy");
    f.CanPrint = !a.options.count("--no-print");
    f.CanModify = !a.options.count("--no-modify");
    if (f.Password.size() > 255) {
        err << "wdx: the password is longer than 255 bytes\n";
        return 1;
    }
    TBookWriter writer(f);
    TPackResult packed;
    if (!PackSite(dir, a.positional[1], writer, packed, a.options.count("--follow-links") > 0)) {
        err << "wdx: " << packed.Error << "\n";
        return 1;
    }
    if (!PutHomeFirst(writer.Contents(), home)) {
        err << "wdx: --home " << *home << ": no such page in " << dir.string() << "\n" << kUsage;
        return 2;
    }
    for (const auto& line : packed.Skipped)
        err << "wdx: skipped " << line << "\n";
    // Same input, same bytes: the creation time is the newest modification time of the packed files.
    writer.Fields().CreateTime = TBookWriter::DosDateTime(timeGiven ? time : packed.NewestTime);
    if (a.options.count("--contents")) {
        std::string text;
        if (!ReadWholeFile(opt("--contents"), text)) {
            err << "wdx: cannot read " << opt("--contents") << "\n";
            return 1;
        }
        bool ascii = std::all_of(text.begin(), text.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (!ascii && IsValidUtf8(text)) text = Utf8ToGbk(text);
        writer.SetContentsText(RenumberContents(text, packed.RecordOfPath));
    }
    // Lets a test stop the pack at its most delicate point, as a kill or a crash would.
    if (std::getenv("WDX_PACK_KILL_BEFORE_RENAME")) writer.BeforeRename = [] { std::raise(SIGKILL); };
    std::string error;
    if (!writer.WriteFile(a.positional[1], error)) {
        err << "wdx: " << error << "\n";
        return 1;
    }
    if (packed.FileLinksOut > 0)
        err << "wdx: " << packed.FileLinksOut << (packed.FileLinksOut == 1 ? " link" : " links")
            << " skipped; --follow-links packs their targets\n";
    (void)out;
    return 0;
}

// Opens a book for the read commands; prints the reader's message and returns false on failure.
bool OpenBook(TWDXManage& book, const Args& a, std::ostream& err) {
    auto it = a.options.find("--password");
    const std::string password = it == a.options.end() ? std::string() : TerminalToBook(it->second);
    try {
        book.Open([&](TWDXManage&, std::string& p) { p = password; });
        return true;
    } catch (const std::exception& e) {
        err << e.what() << "\n";
        return false;
    }
}

std::string DosTimeText(uint32_t dt) {
    const unsigned date = dt >> 16, time = dt & 0xFFFF;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u", 1980 + (date >> 9), (date >> 5) & 0xF,
                  date & 0x1F, time >> 11, (time >> 5) & 0x3F, (time & 0x1F) * 2);
    return buf;
}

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
    return item ? std::to_string(item->RecordNo) + "\t" + GbkToUtf8(item->PathText()) : std::string("-\t");
}

// Opens the book at path; prints the reader's message, after prefix, and returns nullptr on failure.
std::unique_ptr<TWDXManage> OpenBookAt(const std::string& path, const Args& a, const std::string& prefix,
                                       std::ostream& err) {
    auto book = std::make_unique<TWDXManage>(path);
    std::ostringstream message;
    if (OpenBook(*book, a, message)) return book;
    err << prefix << message.str();
    return nullptr;
}

// Loads the book's contents into server and model, as the window does; false, with the reader's message
// after prefix, when they cannot be read.
bool ServeBook(std::unique_ptr<TWDXManage> book, Tdm_wdxServer& server, TContentsModel& model,
               const std::string& prefix, std::ostream& err) {
    std::string contents;
    if (!book->ReadDataByString(1, contents)) {
        err << prefix << "文件目录已损坏.\n";
        return false;
    }
    server.SetBook(std::move(book));
    server.LoadContents(contents, model);
    return true;
}

// Searches each book named for the last argument, book after book. With several books every line starts
// with the book's name; a book that cannot be opened is reported and the others are still searched.
int SearchCommand(const Args& a, std::ostream& out, std::ostream& err) {
    const std::string key = TerminalToBook(a.positional.back());
    const TSearchKey compared = SearchKeyOf(FullSearchKey(key));
    const size_t books = a.positional.size() - 1;
    const auto index = a.options.find("--index");
    int status = 0;
    for (size_t i = 0; i < books; ++i) {
        const std::string& path = a.positional[i];
        const std::string prefix = books > 1 ? path + "\t" : std::string();
        const std::string errorPrefix = books > 1 ? path + ": " : std::string();
        auto book = OpenBookAt(path, a, errorPrefix, err);
        if (!book) {
            status = 1;
            continue;
        }
        std::unique_ptr<TBookIndex> bookIndex;
        if (index != a.options.end()) {
            bookIndex = OpenOrBuildIndex(index->second, *book);
            // A book in which the index proposes no record has no hit: its contents need not be read.
            TRecordCandidates candidates;
            if (bookIndex && bookIndex->Candidates(compared, candidates) && candidates.Candidates.empty())
                continue;
        }
        Tdm_wdxServer server(nullptr);
        TContentsModel model;
        if (!ServeBook(std::move(book), server, model, errorPrefix, err)) {
            status = 1;
            continue;
        }
        // The window's engine: hits arrive in record order on its delivery thread while this one waits.
        TFullTextSearch search(*server.Book(), *server.Items());
        UseIndex(search, bookIndex.get());
        search.OnResult = [&](const TSearchHit& hit) {
            out << prefix << hit.RecordNo << "\t" << GbkToUtf8(hit.Item->Node->Text) << "\n";
        };
        if (search.Start(key)) search.Wait();
    }
    return out ? status : 1;
}

// Commands that look at the book through the content server.
int ContentsCommand(const std::string& cmd, const Args& a, std::ostream& out, std::ostream& err) {
    auto book = OpenBookAt(a.positional[0], a, "", err);
    Tdm_wdxServer server(nullptr);
    TContentsModel model;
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
    const std::string kind = format == a.options.end() ? "md" : format->second;
    if (kind != "md" && kind != "html") {
        err << kUsage;
        return 2;
    }
    const std::string path = a.positional[0];
    auto book = OpenBookAt(path, a, "", err);
    if (!book) return 1;
    TNotesBook about = NotesBookOf(*book);
    Tdm_wdxServer server(nullptr);
    TContentsModel model;
    if (!ServeBook(std::move(book), server, model, "", err)) return 1;
    const auto data = a.options.find("--data");
    std::string folder = data == a.options.end() ? DefaultDataFolder() : data->second;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    const std::string file = folder + TNoteStore::kFileName;
    std::vector<TMark> marks;
    std::error_code ec;
    if (fs::exists(file, ec)) {
        TNoteStore store;
        if (!store.OpenReadOnly(file)) {
            err << "wdx: " << store.Error() << "\n";
            return 1;
        }
        marks = store.MarksOf(BookKey(path));
    }
    out << ExportNotes(about, std::move(marks), TChapterIndex(model),
                       kind == "html" ? TNotesFormat::Html : TNotesFormat::Markdown);
    return out ? 0 : 1;
}

} // namespace

int RunWdxTool(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    if (argc < 2) {
        err << kUsage;
        return 2;
    }
    const std::string cmd = argv[1];
    Args a;
    if (!ParseArgs(argc, argv, 2, a)) {
        err << kUsage;
        return 2;
    }
    if (cmd == "pack") return Pack(a, out, err);
    static const std::map<std::string, size_t> kArity = {{"info", 1}, {"cat", 2},    {"records", 1},
                                                         {"ls", 1},   {"index", 1},  {"res", 1},
                                                         {"get", 2},  {"search", 2}, {"notes", 1}};
    auto arity = kArity.find(cmd);
    // A search names one book or more before its key.
    const bool arityOk = cmd == "search" ? a.positional.size() >= 2
                                         : arity != kArity.end() && a.positional.size() == arity->second;
    const bool notesOptions = a.options.count("--format") || a.options.count("--data");
    if (arity == kArity.end() || !arityOk || (a.options.count("--index") && cmd != "search") ||
        (notesOptions && cmd != "notes")) {
        err << kUsage;
        return 2;
    }
    int32_t number = 0;
    if (cmd == "cat" && !ParseRecordNumber(a.positional[1], number)) {
        err << kUsage;
        return 2;
    }
    if (cmd == "search") return SearchCommand(a, out, err);
    if (cmd == "notes") return NotesCommand(a, out, err);
    if (cmd == "ls" || cmd == "index" || cmd == "res" || cmd == "get")
        return ContentsCommand(cmd, a, out, err);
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
