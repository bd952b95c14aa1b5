/*
 * Reads a contents text line by line, the way the book's reader pairs up entry, page and resource
 * lines, and uses that one reading three ways. ContentsTextForBook turns the author's file into
 * the GBK text the book keeps. CheckContents reports what the reader would read wrong, checked
 * against the records of the packed files. RenumberContents writes those records into the id
 * values. The last two share SplitLines and Walk, so the line numbers in problems and the lines
 * rewritten come from the same split, and both expect text as ContentsTextForBook returns it.
 */
#include "app/ContentsFile.h"

#include "common/AnsiCodec.h"

#include <algorithm>
#include <string_view>

namespace wdx {

namespace {

// Each line is lower-cased before it is searched, so these markers are written in lower case and
// match any letter case in the file.
constexpr std::string_view kListStart = "<ul>";
constexpr std::string_view kEntryStart = "<li>";
constexpr std::string_view kNameMarker = "<param name=\"name\"";
constexpr std::string_view kLocalMarker = "<param name=\"local\"";
constexpr std::string_view kResMarker = "<res value=\"";
constexpr std::string_view kValueMarker = "value=\"";
constexpr std::string_view kIdMarker = "id=\"";
constexpr std::string_view kListEnd = "</ul>";
// Files named in a warning about files no line reaches; the rest are counted.
constexpr size_t kNamedUnreached = 5;

// One line of the text: where its bytes stand and the line break after it (CR LF, LF, CR or none), split
// exactly as the reader splits the contents.
struct TLine {
    size_t Start = 0;
    size_t Size = 0;
    // 2 for CR LF, 1 for a lone CR or LF, and 0 only for a last line that ends the text without a
    // break; Start + Size + Break is where the next line starts.
    size_t Break = 0;
};

// A CR directly followed by LF is one two-byte break, so "a\r\nb\n" gives {0,1,2} and {3,1,1}. A
// break at the very end adds no empty line after it, and empty text gives no lines.
std::vector<TLine> SplitLines(std::string_view text) {
    std::vector<TLine> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            const size_t breakSize = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
            lines.push_back({start, i - start, breakSize});
            // Steps over the LF of a CR LF so that it does not end an empty line of its own.
            i += breakSize - 1;
            start = i + 1;
        }
    }
    if (start < text.size()) lines.push_back({start, text.size() - start, 0});
    return lines;
}

// The value after marker in lower, from `from`: the text up to the next double quote; found tells whether
// the marker was there at all.
std::string ValueAfter(const std::string& lower, std::string_view marker, size_t from,
                       size_t* where = nullptr, bool* found = nullptr) {
    // The value is empty both when the marker is missing and when no closing quote follows it;
    // where is set only when a value was cut out. Example: value=" in `value="intro" id` gives
    // "intro".
    const size_t m = lower.find(marker, from);
    if (found) *found = m != std::string::npos;
    if (m == std::string::npos) return {};
    const size_t start = m + marker.size();
    const size_t end = lower.find('"', start);
    if (end == std::string::npos) return {};
    if (where) *where = start;
    return lower.substr(start, end - start);
}

// The value and id markers do not count here, since they stand on ordinary lines too.
bool HasAnyMarker(const std::string& lower) {
    for (std::string_view m : {kListStart, kEntryStart, kNameMarker, kLocalMarker, kResMarker, kListEnd})
        if (lower.find(m) != std::string::npos) return true;
    return false;
}

// A line that names a page or a resource, as the reader pairs it up.
struct TNamedLine {
    bool Resource = false;
    size_t Line = 0;      // the name line or the resource line (0-based)
    size_t IdLine = 0;    // where its id stands
    size_t LocalLine = 0; // where its path stands (the name line or the line consumed after it)
    bool Consumed = false;
    bool Pending = false; // an entry start came before the name
    bool HasId = false;
    bool HasLocal = false;
    std::string Title; // as written (GBK)
    std::string Id;
    std::string Path; // lower-cased, as the reader looks it up
};

// Named is in file order; Problems holds only the list-structure findings, which CheckContents
// takes over before adding its own.
struct TWalk {
    std::vector<TNamedLine> Named;
    std::vector<TContentsProblem> Problems; // of the list structure
};

// Walks the lines as the reader does (the last line only ever as a consumed local line).
TWalk Walk(const std::string& text, const std::vector<TLine>& lines) {
    TWalk w;
    // -1 means outside any list; each <ul> adds one and each </ul> takes one away.
    int depth = -1;
    bool pending = false;
    size_t pendingLine = 0;
    auto lineText = [&](size_t i) { return std::string_view(text).substr(lines[i].Start, lines[i].Size); };
    // With n lines the loop starts at most at line n-2, so the last line is read only when a name
    // line consumes it. A last line with markers would otherwise be lost, which
    // ContentsTextForBook avoids by adding a line after it.
    for (size_t i = 0; i + 1 < lines.size();) {
        const size_t at0 = i;
        std::string lower = AnsiLowerCase(lineText(i++));
        // A cursor within the line: each marker is sought only after those already handled, in the
        // order list start, entry start, name, resource, list end, so one line such as "<ul><li>…"
        // counts for several.
        size_t at = 0;
        auto contains = [&](std::string_view m) { return lower.find(m, at) != std::string::npos; };
        // Moves the cursor past the marker and is false when nothing follows it, which ends the
        // handling of that line; a line holding only "<ul>" just adds depth.
        auto after = [&](std::string_view m) {
            at = lower.find(m, at) + m.size();
            return at < lower.size();
        };
        if (contains(kListStart)) {
            ++depth;
            if (!after(kListStart)) continue;
        }
        if (contains(kEntryStart)) {
            // A second <li> before any titled name line means the first one started nothing: a
            // warning on the first one's line.
            if (pending)
                w.Problems.push_back({static_cast<int>(pendingLine + 1), false,
                                      "<li> without a name line after it: it starts no entry"});
            pending = true;
            pendingLine = at0;
            if (!after(kEntryStart)) continue;
        }
        if (contains(kNameMarker)) {
            if (!after(kNameMarker)) continue;
            TNamedLine n;
            n.Line = n.IdLine = n.LocalLine = at0;
            n.Pending = pending;
            size_t where = 0;
            // The value is found in the lower-cased line and then copied from the original line at
            // the same offset, so the title keeps its letter case.
            n.Title = ValueAfter(lower, kValueMarker, at, &where);
            if (!n.Title.empty()) n.Title = std::string(lineText(at0).substr(where, n.Title.size()));
            n.Id = ValueAfter(lower, kIdMarker, at, nullptr, &n.HasId);
            // A name line without a local marker takes the next line as its page line, whatever
            // that line holds.
            if (!contains(kLocalMarker) && i < lines.size()) {
                n.Consumed = true;
                n.LocalLine = i;
                // From here on, the local, resource and list-end checks look at the consumed line,
                // not the name line.
                lower = AnsiLowerCase(lineText(i++));
                at = 0;
            }
            if (contains(kLocalMarker)) {
                n.HasLocal = true;
                // A local marker with nothing after it leaves HasLocal set and the path empty, and
                // the rest of that line is not read.
                if (!after(kLocalMarker)) {
                    w.Named.push_back(std::move(n));
                    continue;
                }
                n.Path = ValueAfter(lower, kValueMarker, at);
            }
            // The consumed line is spent as a page line, so any structure on it never takes
            // effect. A <ul> is named first, then a name line; anything else gets the general
            // wording.
            if (n.Consumed && !n.HasLocal && HasAnyMarker(lower)) {
                const std::string_view lost = lower.find(kListStart) != std::string::npos ? "its <ul> is lost"
                                              : lower.find(kNameMarker) != std::string::npos
                                                  ? "its entry is lost"
                                                  : "what it holds is lost";
                w.Problems.push_back(
                    {static_cast<int>(n.LocalLine + 1), true,
                     "this line is read as the page line of the entry on line " + std::to_string(n.Line + 1) +
                         ", so " + std::string(lost) +
                         "; put <param name=\"local\" value=\"\"> after a group's name line"});
            }
            // After a name line without a title, pending stays set, so the next name line can
            // still claim the <li>.
            if (pending && !n.Title.empty()) pending = false;
            w.Named.push_back(std::move(n));
        }
        if (contains(kResMarker)) {
            TNamedLine r;
            r.Resource = true;
            // i - 1 is the line just read: the consumed line when a name line took one, else the
            // current line.
            r.Line = r.IdLine = r.LocalLine = i - 1;
            r.HasLocal = true;
            r.Path = ValueAfter(lower, kValueMarker, at);
            r.Id = ValueAfter(lower, kIdMarker, at, nullptr, &r.HasId);
            w.Named.push_back(std::move(r));
        }
        if (contains(kListEnd)) {
            // i, after the increment, is the 1-based number of the line just read. Resetting depth
            // makes later lists count from the top again.
            if (--depth < -1) {
                w.Problems.push_back({static_cast<int>(i), true,
                                      "</ul> closes a list that was never opened: the tree comes out flat"});
                depth = -1;
            }
        }
    }
    // Lists left open at the end give only a warning, for the file as a whole.
    if (depth >= 0)
        w.Problems.push_back({0, false,
                              std::to_string(depth + 1) + (depth == 0 ? " list is" : " lists are") +
                                  " never closed with </ul>"});
    return w;
}

// "page.htm#top" gives "page.htm"; without '#', find returns npos and the whole path is kept.
std::string CutAnchor(const std::string& path) {
    return path.substr(0, path.find('#'));
}

// Replaces the value of id="…" after `from` in line by number.
void SetId(std::string& line, size_t from, int32_t number) {
    // The search runs in a lower-cased copy and the replacement in the original, so the rest of
    // the line keeps its case; a missing id marker or closing quote leaves the line as it was.
    // Example: id="0" with number 12 becomes id="12".
    const std::string lower = AnsiLowerCase(line);
    const size_t at = lower.find(kIdMarker, from);
    if (at == std::string::npos) return;
    const size_t start = at + kIdMarker.size();
    const size_t end = line.find('"', start);
    if (end == std::string::npos) return;
    line.replace(start, end - start, std::to_string(number));
}

bool IsAscii(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Checks only bit patterns: a lead byte 110xxxxx, 1110xxxx or 11110xxx must be followed by 1, 2 or
// 3 bytes of the form 10xxxxxx. A sequence cut short by the end of the text fails.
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

// Titles are held in GBK, while messages are UTF-8.
std::string Quoted(const std::string& gbk) {
    return "\"" + GbkToUtf8(gbk) + "\"";
}

} // namespace

bool HasErrors(const std::vector<TContentsProblem>& problems) {
    return std::any_of(problems.begin(), problems.end(), [](const TContentsProblem& p) { return p.Error; });
}

std::string ContentsTextForBook(const std::string& fileText, std::vector<TContentsProblem>& problems) {
    std::string text = fileText;
    // Pure ASCII is left alone, since it reads the same in either character set.
    if (!IsAscii(fileText) && IsValidUtf8(fileText)) {
        const std::vector<TLine> lines = SplitLines(fileText);
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string lacks =
                GbkLacks(std::string_view(fileText).substr(lines[i].Start, lines[i].Size));
            if (!lacks.empty())
                problems.push_back({static_cast<int>(i + 1), false,
                                    "\"" + lacks + "\" cannot be written in GBK, the book's character set: " +
                                        "the book shows \"?\" in its place"});
        }
        text = Utf8ToGbk(fileText);
    }
    const std::vector<TLine> lines = SplitLines(text);
    // Example: a text ending in "<li><param name=\"name\" value=\"A\" id=\"0\">" with no break
    // gets "\r\n</body></html>\r\n", so that line is no longer last and the walk reads it as a
    // line of its own.
    if (!lines.empty() &&
        HasAnyMarker(AnsiLowerCase(std::string_view(text).substr(lines.back().Start, lines.back().Size)))) {
        if (lines.back().Break == 0) text += "\r\n";
        text += "</body></html>\r\n";
    }
    return text;
}

std::vector<TContentsProblem> CheckContents(const std::string& text,
                                            const std::map<std::string, int32_t>& recordOfPath) {
    const std::vector<TLine> lines = SplitLines(text);
    // Each named line yields at most one problem below, because every finding ends its turn with
    // continue.
    TWalk w = Walk(text, lines);
    std::vector<TContentsProblem> problems = std::move(w.Problems);
    // Holds only paths whose line passed every check; any key of recordOfPath missing here is
    // reported as unreached.
    std::map<std::string, bool> reached; // lower-cased path -> named by a line
    size_t entries = 0;
    for (const TNamedLine& n : w.Named) {
        const int line = static_cast<int>(n.Line + 1);
        if (!n.Resource) {
            if (n.Title.empty()) {
                problems.push_back(
                    {line, true, "an entry without a title (value=\"…\") is left out of the tree"});
                continue;
            }
            // Pending was copied when the name line was read, so an entry needs an <li> after the
            // last titled name line before it.
            if (!n.Pending) {
                problems.push_back({line, true,
                                    "the entry " + Quoted(n.Title) +
                                        " has no <li> before it, so it is left out of the tree"});
                continue;
            }
            // Counts titled entries that have an <li>, even those that fail a later check.
            ++entries;
            if (!n.HasLocal && !(n.HasId && n.Id == "-1") && !n.Consumed) {
                problems.push_back({line, true, "the entry " + Quoted(n.Title) + " has no page line"});
                continue;
            }
        }
        const std::string what = n.Resource ? "the resource" : "the entry " + Quoted(n.Title);
        if (!n.HasId) {
            problems.push_back(
                {line, true,
                 what + " has no id=\"…\": write id=\"0\" and the pack fills in its record" +
                     (n.Resource ? std::string() : ", or id=\"-1\" for a group without a page")});
            continue;
        }
        const std::string path = CutAnchor(n.Path);
        // A group opens nothing, so a path beside it is only a warning.
        if (n.Id == "-1") {
            if (!path.empty())
                problems.push_back(
                    {line, false,
                     what + " has id=\"-1\" and so opens nothing, although it names " + Quoted(n.Path)});
            continue;
        }
        if (path.empty()) {
            problems.push_back({static_cast<int>(n.LocalLine + 1), true,
                                what + " names no page" +
                                    (n.Resource ? std::string() : "; a group without a page has id=\"-1\"")});
            continue;
        }
        // The walk lower-cased the path, so it matches the lower-cased keys of recordOfPath; the
        // anchor is cut off before the lookup.
        const auto found = recordOfPath.find(path);
        if (found == recordOfPath.end()) {
            std::string message = what + " names " + Quoted(n.Path) + ", which is not a file of the folder";
            if (path.find('/') != std::string::npos) message += " (book paths use \"\\\" between folders)";
            char* end = nullptr;
            // The hint is added only when the id is a whole decimal number above the number of
            // packed files plus one. With 10 files, id 12 gets it and id 11 does not.
            const long long id = std::strtoll(n.Id.c_str(), &end, 10);
            if (!n.Id.empty() && *end == '\0' && id > static_cast<long long>(recordOfPath.size()) + 1)
                message += ", and its id " + n.Id + " is outside the book";
            problems.push_back({static_cast<int>(n.LocalLine + 1), true, message});
            continue;
        }
        reached[path] = true;
    }
    if (entries == 0) problems.push_back({0, true, "no entry: the book would open on nothing"});
    std::vector<std::string> unreached;
    // recordOfPath is a std::map, so unreached paths, empty files included, come in key order and
    // the first five of that order are named. Eight unreached files give five names and " and 3
    // more".
    for (const auto& [path, record] : recordOfPath)
        if (!reached.count(path)) unreached.push_back(path);
    if (!unreached.empty()) {
        std::string names;
        for (size_t k = 0; k < std::min(unreached.size(), kNamedUnreached); ++k)
            names += (k ? ", " : "") + GbkToUtf8(unreached[k]);
        if (unreached.size() > kNamedUnreached)
            names += " and " + std::to_string(unreached.size() - kNamedUnreached) + " more";
        problems.push_back(
            {0, false,
             std::to_string(unreached.size()) +
                 (unreached.size() == 1 ? " file of the folder is" : " files of the folder are") +
                 " named by no line, so the book cannot show " + (unreached.size() == 1 ? "it" : "them") +
                 ": " + names});
    }
    std::stable_sort(problems.begin(), problems.end(),
                     [](const TContentsProblem& a, const TContentsProblem& b) { return a.Line < b.Line; });
    return problems;
}

// Each line is copied with its own break, so joining them rebuilds the text byte for byte and only
// id values change.
std::string RenumberContents(const std::string& text, const std::map<std::string, int32_t>& recordOfPath) {
    const std::vector<TLine> lines = SplitLines(text);
    const TWalk w = Walk(text, lines);
    std::vector<std::string> out;
    out.reserve(lines.size());
    for (const TLine& l : lines)
        out.push_back(text.substr(l.Start, l.Size + l.Break));
    for (const TNamedLine& n : w.Named) {
        // Groups, lines without an id and paths that name no packed file keep their ids; an empty
        // file's record, -1, is written as it is.
        if (!n.HasId || n.Id == "-1") continue;
        const auto found = recordOfPath.find(CutAnchor(n.Path));
        if (found == recordOfPath.end()) continue;
        // The id after the name marker (or the resource marker), never one in the title before it.
        const std::string lower = AnsiLowerCase(out[n.IdLine]);
        const size_t from = lower.find(n.Resource ? kResMarker : kNameMarker);
        SetId(out[n.IdLine], from == std::string::npos ? 0 : from, found->second);
    }
    std::string joined;
    joined.reserve(text.size());
    for (const auto& l : out)
        joined += l;
    return joined;
}

} // namespace wdx
