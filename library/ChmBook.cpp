/*
 * Turns a CHM help file into a TEbook through chmlib. ReadChm loads #SYSTEM and every enumerated
 * file into memory, counting bytes against a per-file and a per-book limit, then hands them to
 * ChmBookFromFiles, which also serves files already in memory. That function parses #SYSTEM for
 * the title, the contents and index sitemap names, the default topic and the LCID, picks the
 * text's charset from the LCID, registers every file with the book, and reads the .hhc into the
 * contents tree and the .hhk into a flat keyword list.
 */
#include "library/ChmBook.h"

#include "common/AnsiCodec.h"
#include "library/MarkupTree.h"

#include <chm_lib.h>
#include <memory>

namespace wdx {

namespace {

// What one file and the whole book may bring into memory: a help file's directory announces sizes that
// nothing guarantees, so bytes are counted as they arrive.
constexpr uint64_t kMaxFile = 256ull << 20;
constexpr uint64_t kMaxBook = 1ull << 30;
// The limits are checked before each chunk, so a file may pass kMaxFile by less than one chunk.
constexpr uint64_t kChunk = 64 << 10;

// Lets every early return in ReadChm close the help file.
struct TChmCloser {
    void operator()(chmFile* f) const { chm_close(f); }
};
using TChm = std::unique_ptr<chmFile, TChmCloser>;

// One state serves all objects of a book, so Total counts the bytes of the whole book.
struct TReadState {
    uint64_t Total = 0;
    std::string Error;
};

// The object's bytes, or false (with state.Error when it was too large).
bool ReadObject(chmFile* h, chmUnitInfo& ui, std::string& data, TReadState& state) {
    data.clear();
    std::string chunk(kChunk, '\0');
    // A read of zero or fewer bytes fails with Error left empty, which the caller reports as
    // damage rather than size.
    while (data.size() < ui.length) {
        if (data.size() >= kMaxFile || state.Total >= kMaxBook) {
            state.Error = "文件过大, 无法转换";
            return false;
        }
        // The last chunk is cut to what remains of the announced length.
        const uint64_t want = std::min<uint64_t>(kChunk, ui.length - data.size());
        const LONGINT64 got = chm_retrieve_object(h, &ui, reinterpret_cast<unsigned char*>(chunk.data()),
                                                  data.size(), static_cast<LONGINT64>(want));
        if (got <= 0) return false;
        data.append(chunk.data(), static_cast<size_t>(got));
        state.Total += static_cast<uint64_t>(got);
    }
    return true;
}

bool ReadNamed(chmFile* h, const std::string& path, std::string& data, TReadState& state) {
    chmUnitInfo ui{};
    // A name chmlib cannot resolve fails with Error left empty.
    if (chm_resolve_object(h, path.c_str(), &ui) != CHM_RESOLVE_SUCCESS) return false;
    return ReadObject(h, ui, data, state);
}

// The caller must keep at + bytes within s; bytes 0x34 0x12 with bytes 2 give 0x1234.
uint32_t LittleEndian(const std::string& s, size_t at, size_t bytes) {
    uint32_t v = 0;
    for (size_t i = 0; i < bytes; ++i)
        v |= static_cast<uint32_t>(static_cast<unsigned char>(s[at + i])) << (8 * i);
    return v;
}

// The help file's own description (#SYSTEM): records of a 2-byte code, a 2-byte length and the data.
struct TSystem {
    std::string Contents, Index, DefaultTopic, Title; // as the help file wrote them
    uint32_t Lcid = 0;
};

TSystem ParseSystem(const std::string& data) {
    TSystem s;
    // The first four bytes are skipped; a record whose length runs past the end stops the parse,
    // keeping what was read so far. A record of code 3 and length 6 at offset 4 sets Title and
    // moves at to 14.
    for (size_t at = 4; at + 4 <= data.size();) {
        const uint32_t code = LittleEndian(data, at, 2);
        const size_t length = LittleEndian(data, at + 2, 2);
        if (at + 4 + length > data.size()) break;
        const std::string value = data.substr(at + 4, length);
        // Only the text before the first zero byte is kept.
        const std::string text = value.substr(0, value.find('\0'));
        switch (code) {
        case 0:
            s.Contents = text;
            break;
        case 1:
            s.Index = text;
            break;
        case 2:
            s.DefaultTopic = text;
            break;
        case 3:
            s.Title = text;
            break;
        case 4:
            // A shorter value leaves Lcid 0, which the charset table reads as GBK.
            if (length >= 4) s.Lcid = LittleEndian(value, 0, 4);
            break;
        default:
            break;
        }
        at += 4 + length;
    }
    return s;
}

// A "Local" value of a sitemap: a path inside the help file, maybe written as a reference into it
// ("ms-its:book.chm::/page.htm").
std::string LocalPath(const std::string& local) {
    // A value without "::" is used whole as the path.
    const size_t inside = local.find("::");
    return BookPathOf(inside == std::string::npos ? local : local.substr(inside + 2));
}

// The entries of a sitemap (.hhc, .hhk) in document order, with their list depth.
void ReadSitemap(const std::string& data, const std::string& charset, std::vector<TEbookEntry>& into,
                 bool index) {
    TEbookTreeBuilder tree(into);
    ForEachSitemapObject(
        data, charset, [&](size_t depth, const std::vector<std::pair<std::string, std::string>>& params) {
            std::string name;
            std::vector<std::string> locals;
            for (const auto& [key, value] : params) {
                // The first name wins; every local is kept.
                if (key == "name" && name.empty()) name = value;
                if (key == "local") locals.push_back(value);
            }
            // An object with neither is dropped; a contents entry with a name but no local stays,
            // with an empty path.
            if (name.empty() && locals.empty()) return;
            if (!index) {
                // A contents entry takes only its first local.
                tree.Add(depth,
                         {Utf8ToGbk(name), locals.empty() ? std::string() : LocalPath(locals.front()), {}});
                return;
            }
            // A keyword may lead to several topics: one index line each.
            for (const auto& local : locals)
                tree.Add(depth, {Utf8ToGbk(name), LocalPath(local), {}});
        });
}

// The builder keeps the depth small, so the walk may recurse.
void Flatten(const std::vector<TEbookEntry>& entries, std::vector<TEbookEntry>& into) {
    for (const auto& e : entries) {
        // An entry without a path is left out, but its children are still walked.
        if (!e.Path.empty()) into.push_back({e.Title, e.Path, {}});
        Flatten(e.Children, into);
    }
}

// Called by chm_enumerate for each object; returning CONTINUE lets it visit them all.
int CollectName(chmFile*, chmUnitInfo* ui, void* context) {
    static_cast<std::vector<std::string>*>(context)->push_back(ui->path);
    return CHM_ENUMERATOR_CONTINUE;
}

std::string ExtensionOf(const std::string& name) {
    const size_t dot = name.rfind('.');
    // ".HHC" gives ".hhc"; a name without a dot gives an empty string.
    return dot == std::string::npos ? std::string() : AnsiLowerCase(name.substr(dot));
}

} // namespace

std::string CharsetOfLcid(uint32_t lcid) {
    // The low ten bits are the primary language: 0x0404 gives BIG5-HKSCS, 0x0804 gives GBK, and a
    // language not listed gives CP1252.
    const uint32_t language = lcid & 0x3FF;
    switch (language) {
    case 0x00:
        return "GBK"; // none recorded: the reader's own
    case 0x04:
        return (lcid == 0x0404 || lcid == 0x0C04 || lcid == 0x1404) ? "BIG5-HKSCS" : "GBK";
    case 0x11:
        return "CP932";
    case 0x12:
        return "CP949";
    case 0x1E:
        return "CP874";
    case 0x02:
    case 0x19:
    case 0x22:
    case 0x23:
    case 0x2F:
    case 0x3F:
    case 0x40:
    case 0x44:
        return "CP1251";
    case 0x05:
    case 0x0E:
    case 0x15:
    case 0x18:
    case 0x1A:
    case 0x1B:
    case 0x1C:
    case 0x24:
        return "CP1250";
    case 0x08:
        return "CP1253";
    case 0x1F:
        return "CP1254";
    case 0x0D:
        return "CP1255";
    case 0x01:
    case 0x20:
    case 0x29:
        return "CP1256";
    case 0x25:
    case 0x26:
    case 0x27:
        return "CP1257";
    case 0x2A:
        return "CP1258";
    default:
        return "CP1252";
    }
}

bool ReadChm(const std::string& path, TEbook& book, std::string& error) {
    TChm h(chm_open(path.c_str()));
    if (!h) {
        error = "文件已损坏: 无法读取 CHM 文件";
        return false;
    }
    TReadState state;
    std::string system;
    // A missing or unreadable #SYSTEM is no failure: empty data parses to empty names and LCID 0.
    if (!ReadNamed(h.get(), "/#SYSTEM", system, state)) system.clear();
    std::vector<std::string> names;
    if (!chm_enumerate(h.get(), CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_FILES, CollectName, &names)) {
        error = "文件已损坏: 无法读取 CHM 文件的目录";
        return false;
    }
    std::vector<TEbookFile> files;
    // One object that cannot be read stops the whole book; the size message is used once a limit
    // was hit.
    for (const auto& name : names) {
        std::string data;
        if (!ReadNamed(h.get(), name, data, state)) {
            error = state.Error.empty() ? "文件已损坏: 无法读取其中的 " + name : state.Error;
            return false;
        }
        files.push_back({name, std::move(data)});
    }
    return ChmBookFromFiles(system, std::move(files), book, error);
}

bool ChmBookFromFiles(const std::string& system, std::vector<TEbookFile> files, TEbook& book,
                      std::string& error) {
    const TSystem sys = ParseSystem(system);
    const std::string charset = CharsetOfLcid(sys.Lcid);
    auto toGbk = [&](const std::string& text) {
        // Text already in the reader's charset is kept as it is; any other goes through UTF-8 into
        // GBK.
        if (charset == "GBK") return text;
        return Utf8ToGbk(CharsetToUtf8(text, charset));
    };
    book.Title = toGbk(sys.Title);
    std::string contentsFile = sys.Contents, indexFile = sys.Index;
    // Names from #SYSTEM take precedence; otherwise the first .hhc and .hhk in enumeration order
    // are used. The data moves into the book, so lookups below go through book.FileOfPath.
    for (auto& f : files) {
        const std::string ext = ExtensionOf(f.Path);
        if (contentsFile.empty() && ext == ".hhc") contentsFile = f.Path;
        if (indexFile.empty() && ext == ".hhk") indexFile = f.Path;
        AddEbookFile(book, f.Path, std::move(f.Data));
    }
    auto fileData = [&](const std::string& name) -> const std::string* {
        const std::string p = BookPathOfName(name);
        // Lookups use the lowercased path; an absent file or a name that gives no path yields
        // null, and that sitemap is skipped.
        const auto at = p.empty() ? book.FileOfPath.end() : book.FileOfPath.find(AnsiLowerCase(p));
        return at == book.FileOfPath.end() ? nullptr : &book.Files[at->second].Data;
    };
    if (const std::string* hhc = contentsFile.empty() ? nullptr : fileData(contentsFile))
        ReadSitemap(*hhc, charset, book.Tree, false);
    if (const std::string* hhk = indexFile.empty() ? nullptr : fileData(indexFile)) {
        // A keyword index is a flat list to the reader: sub-keywords stand beside their keyword.
        std::vector<TEbookEntry> nested;
        ReadSitemap(*hhk, charset, nested, true);
        Flatten(nested, book.Index);
    }
    if (!sys.DefaultTopic.empty()) book.FirstPage = LocalPath(sys.DefaultTopic);
    // Only a book without any file at all fails; one with files but no contents or index is still
    // accepted.
    if (book.Files.empty()) {
        error = "文件已损坏: CHM 文件中没有任何页面";
        return false;
    }
    return true;
}

} // namespace wdx
