#include "book/ContentServer.h"

#include "book/BookOrigin.h"
#include "book/Encrypt.h"
#include "book/FullTextSearch.h"
#include "book/PathHelpers.h"
#include "common/AnsiCodec.h"
#include "common/DebugLog.h"
#include "common/TextUtils.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace wdx {

namespace {

constexpr uint32_t kItemBuckets = 200000;
constexpr std::string_view kListStart = "<ul>";
constexpr std::string_view kEntryStart = "<li>";
constexpr std::string_view kNameMarker = "<param name=\"name\"";
constexpr std::string_view kLocalMarker = "<param name=\"local\"";
constexpr std::string_view kResMarker = "<res value=\"";
constexpr std::string_view kValueMarker = "value=\"";
constexpr std::string_view kIdMarker = "id=\"";
constexpr std::string_view kListEnd = "</ul>";

// Lines end with CR LF, LF or CR; a final line break does not start another line. The lines are views
// into the text.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines.push_back(text.substr(start, i - start));
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

int32_t StrToIntDef(const std::string& s, int32_t fallback) {
    if (s.empty()) return fallback;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(s.c_str(), &end, 10);
    if (*end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX ||
        std::isspace(static_cast<unsigned char>(s[0])))
        return fallback;
    return static_cast<int32_t>(v);
}

// Extension from the last dot of the file name part, letter case kept.
std::string ExtOf(const std::string& path) {
    const size_t dot = path.find_last_of(".\\/:");
    if (dot == std::string::npos || path[dot] != '.') return {};
    return path.substr(dot);
}

// A line cursor: the remaining text of a lower-cased line and where it stands in the line.
struct Cursor {
    std::string_view line; // the line as written
    std::string lower;     // the whole line lower-cased
    size_t at = 0;         // start of the remaining text
    bool Contains(std::string_view marker) const { return lower.find(marker, at) != std::string::npos; }
    // Moves past the first marker; false when nothing follows it.
    bool After(std::string_view marker) {
        at = lower.find(marker, at) + marker.size();
        return at < lower.size();
    }
    // Value after a marker in the remaining text, and where it starts in the line.
    std::string Value(std::string_view marker, size_t* where = nullptr) const {
        const size_t m = lower.find(marker, at);
        if (m == std::string::npos) return {};
        const size_t start = m + marker.size();
        const size_t end = lower.find('"', start);
        if (end == std::string::npos) return {};
        if (where) *where = start;
        return lower.substr(start, end - start);
    }
    void Reset(std::string_view text) {
        line = text;
        lower = AnsiLowerCase(line);
        at = 0;
    }
};

} // namespace

namespace {
// The server whose callbacks the registration object currently holds.
Tdm_wdxServer* g_registeredServer = nullptr;
} // namespace

Tdm_wdxServer::Tdm_wdxServer(TDynPtl* registration) : registration_(registration) {
    if (!registration_) return;
    registration_->SetProtocol("wdx");
    registration_->OnAccept = [](const std::string&, bool& accepted) { accepted = true; };
    registration_->OnGetContent = [this](const std::string& address, TStream& out) {
        OnContent(address, out);
    };
    registration_->SetActive(true);
    g_registeredServer = this;
}

Tdm_wdxServer::~Tdm_wdxServer() {
    // Requests must never reach a server that is gone.
    if (registration_ && g_registeredServer == this) {
        registration_->OnAccept = nullptr;
        registration_->OnGetContent = nullptr;
        g_registeredServer = nullptr;
    }
    CloseBook();
}

void Tdm_wdxServer::ResetItems() {
    Items_.reset();
    for (void* p : displaced_)
        std::free(p);
    displaced_.clear();
}

void Tdm_wdxServer::SetBook(std::unique_ptr<TWDXManage> book) {
    Book_ = std::move(book);
    // The book the engine sees gets an origin of its own; servers of the search and the tool do not.
    if (g_registeredServer == this) {
        if (Book_)
            BookOrigins().Open(Book_->FileName());
        else
            BookOrigins().Close();
    }
    if (!Items_) Items_ = std::make_unique<TIntHash>(kItemBuckets, nullptr, 0);
}

void Tdm_wdxServer::NewItems(uint32_t buckets) {
    ResetItems();
    Items_ = std::make_unique<TIntHash>(buckets ? buckets : kItemBuckets, nullptr, 0);
}

void Tdm_wdxServer::CloseBook() {
    ResetItems();
    Book_.reset();
    if (g_registeredServer == this) BookOrigins().Close();
}

TContentItem* Tdm_wdxServer::NewItem(TContentNode* node, int32_t recordNo, const std::string& path) {
    auto* item = static_cast<TContentItem*>(std::calloc(1, sizeof(TContentItem)));
    if (!item) throw std::bad_alloc();
    item->Node = node;
    item->RecordNo = recordNo;
    const size_t len = std::min<size_t>(path.size(), 255);
    item->Path[0] = static_cast<uint8_t>(len);
    std::memcpy(item->Path + 1, path.data(), len);
    return item;
}

void Tdm_wdxServer::PutItem(uint32_t key, TContentItem* item) {
    void* old = Items_->Get(key);
    if (old && old != item) displaced_.push_back(old);
    Items_->Put(key, item);
}

void Tdm_wdxServer::AddAlias(const std::string& path, const std::string& numberText) {
    const std::string anchor = AnchorOf(path);
    if (anchor.empty()) return;
    const std::string base = path.substr(0, path.size() - anchor.size() - 1);
    if (Items_->Get(StrCRC32(base))) return;
    Items_->Put(StrCRC32(base), NewItem(nullptr, StrToIntDef(numberText, 0), path));
}

void Tdm_wdxServer::LoadContents(const std::string& text, TContentsModel& model) {
    model.Clear();
    if (!Items_) Items_ = std::make_unique<TIntHash>(kItemBuckets, nullptr, 0);
    const std::vector<std::string_view> lines = SplitLines(text);
    // Per repeated path, the last "[[n]=" number its probe reached.
    std::unordered_map<std::string, int> nextRepeat;
    int depth = -1;
    TContentNode* current = nullptr;
    bool pending = false;
    std::string title, path, number;
    size_t taken = 0;
    auto take = [&] {
        if (++taken % 10 == 0 && OnProcessMessages) OnProcessMessages();
    };
    // The walk stops before the last line: it is only ever read as the local line of the entry above it.
    for (size_t i = 0; i + 1 < lines.size();) {
        take();
        Cursor L;
        L.Reset(lines[i++]);
        if (L.Contains(kListStart)) {
            ++depth;
            if (!L.After(kListStart)) continue;
        }
        if (L.Contains(kEntryStart)) {
            pending = true;
            if (!L.After(kEntryStart)) continue;
        }
        if (L.Contains(kNameMarker)) {
            if (!L.After(kNameMarker)) continue;
            size_t where = 0;
            title = L.Value(kValueMarker, &where);
            // Keep the title's letter case: take it from its own place in the line as written.
            if (!title.empty()) title = std::string(L.line.substr(where, title.size()));
            number = L.Value(kIdMarker);
            if (!L.Contains(kLocalMarker) && i < lines.size()) {
                take();
                L.Reset(lines[i++]);
            }
            if (L.Contains(kLocalMarker)) {
                if (!L.After(kLocalMarker)) continue;
                path = L.Value(kValueMarker);
            }
            if (pending && !title.empty()) {
                auto node = std::make_unique<TContentNode>();
                node->Text = title;
                // Where the entry goes: below the current node when the list is deeper, else beside the
                // current node or the ancestor at the list's depth. Levels are stored in the nodes, so
                // each entry costs the levels it climbs, never a walk to the root.
                TContentNode* parent = nullptr;
                if (current && current->Depth < depth) {
                    parent = current;
                } else if (current) {
                    TContentNode* n = current;
                    while (n->Depth > depth && n->Parent)
                        n = n->Parent;
                    parent = n->Parent;
                }
                TContentNode* raw = model.Add(std::move(node), parent);
                current = raw;
                if (number != "-1") {
                    AddAlias(path, number);
                    std::string key = path;
                    if (Items_->Get(StrCRC32(key))) {
                        // The n-th repeat of a path lives under "[[n]=" + path. The map only grows while
                        // the contents load, so the probe for a path goes on where its last one ended.
                        int& k = nextRepeat[path];
                        do {
                            char prefix[32];
                            std::snprintf(prefix, sizeof prefix, "[[%d]=", ++k);
                            key = prefix + path;
                        } while (Items_->Get(StrCRC32(key)));
                    }
                    TContentItem* item = NewItem(raw, StrToIntDef(number, 0), path);
                    raw->Data = item;
                    Items_->Put(StrCRC32(key), item);
                    model.Index.push_back({raw->Text, item});
                }
                title.clear();
                path.clear();
                pending = false;
            }
        }
        if (L.Contains(kResMarker)) {
            const std::string resPath = L.Value(kValueMarker);
            TContentItem* item = NewItem(nullptr, StrToIntDef(L.Value(kIdMarker), -1), resPath);
            const std::string cut = resPath.substr(0, resPath.find('#'));
            PutItem(StrCRC32(cut), item);
            const std::string ext = ExtOf(cut);
            if (ext != ".htm" && ext != ".html") model.Resources.push_back({cut, item});
        }
        if (L.Contains(kListEnd)) --depth;
    }
    // The index list is sorted without regard to ASCII letter case; equal titles keep contents order.
    std::vector<std::pair<std::string, size_t>> keys;
    keys.reserve(model.Index.size());
    for (size_t k = 0; k < model.Index.size(); ++k)
        keys.emplace_back(IndexKey(model.Index[k].Text), k);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TContentLine> sorted;
    sorted.reserve(keys.size());
    for (const auto& k : keys)
        sorted.push_back(model.Index[k.second]);
    model.Index = std::move(sorted);
}

TContentItem* Tdm_wdxServer::FindItem(const std::string& path) const {
    if (!Items_) return nullptr;
    std::string p = path;
    const size_t key = AnsiLowerCase(p).find("?key=");
    if (key != std::string::npos) p.resize(key);
    if (auto* hit = FindPath(p)) return hit;
    // Pages link their style sheets and scripts with a query or a fragment ("a.css?v=2"); a name that
    // really holds one was found above, as itself.
    const size_t cut = p.find_first_of("?#");
    if (cut == std::string::npos || cut == 0) return nullptr;
    return FindPath(p.substr(0, cut));
}

TContentItem* Tdm_wdxServer::FindPath(std::string p) const {
    ReplaceChar(p, '/', '\\');
    if (auto* hit = static_cast<TContentItem*>(Items_->Get(StrCRC32(p)))) return hit;
    const std::string ansi = Utf16ToGbk(Utf8ToWide(p));
    if (auto* hit = static_cast<TContentItem*>(Items_->Get(StrCRC32(ansi)))) return hit;
    const size_t slash = p.find('\\');
    const std::string rest = slash == std::string::npos ? p : p.substr(slash + 1);
    return static_cast<TContentItem*>(Items_->Get(StrCRC32(rest)));
}

bool Tdm_wdxServer::OnContent(const std::string& address, TStream& output) {
    if (!Book_ || !Items_) return false;
    std::string path = UrlDecode(address.size() > 13 ? address.substr(13) : std::string());
    if (!path.empty() && path.back() == '/') path.pop_back();
    TContentItem* item = FindItem(AnsiLowerCase(path));
    if (!item) {
        DebugLog("P=nil", address);
        output.Write(kNotFoundPage, 50);
        return false;
    }
    const std::string ext = ExtOf(path);
    if (ext == ".html" || ext == ".htm") output.Write("<HTML>", 6);
    DebugLog("URL: ", path);
    if (item->RecordNo == -1) return true;
    bool read = false;
    try {
        TMemoryStream m;
        read = Book_->ReadDataByStream(item->RecordNo, m);
        if (read) AppendTaking(output, m);
        if (item->Node && OnNodeServed) OnNodeServed(item);
    } catch (const std::exception& e) {
        DebugLog("Tdm_wdxServer.OnContent.ReadDataByStream", e.what());
    }
    return read;
}

std::string Tdm_wdxServer::CommentURL() const {
    if (!Book_) return {};
    const auto& v = Book_->VersionInfo;
    const std::string name = DefaultIfEmpty(ShortStr(v.Title), FileNameWithoutExt(Book_->FileName()));
    const std::string host = CommentHost.empty() ? "comment.wdxreader.example" : CommentHost;
    return "http://" + host + "/q?cl=WDXReader3&vs=20100208&uid=0&wdxid=" +
           std::to_string(static_cast<int32_t>(Book_->Header.Checksum)) +
           "&dvs=" + std::to_string(v.Version) + "&wdxname=" + name + "&author=" + ShortStr(v.Author) +
           "&maker=" + ShortStr(v.Maker) + "&comment=" + ShortStr(v.Remark);
}

bool FullSearchRecord(const TIntHash& items, const std::string& lowerKey, int32_t record,
                      const std::string& data, TContentItem** found) {
    *found = nullptr;
    std::string lowered = data;
    if (!LowerAndFind(lowered, SearchKeyOf(lowerKey))) return false;
    for (size_t i = 0; i < items.NodeCount(); ++i) {
        auto* item = static_cast<TContentItem*>(items.NodeAt(i).Value);
        if (item && item->RecordNo == record && item->Node) {
            *found = item;
            break;
        }
    }
    return true;
}

} // namespace wdx
