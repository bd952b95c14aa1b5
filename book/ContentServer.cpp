#include "book/ContentServer.h"

#include "book/BookOrigin.h"
#include "book/ContentsWalk.h"
#include "book/Encrypt.h"
#include "book/FullTextSearch.h"
#include "book/ItemKeys.h"
#include "book/PathHelpers.h"
#include "common/AnsiCodec.h"
#include "common/DebugLog.h"
#include "common/TextUtils.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace wdx {

namespace {

constexpr uint32_t kItemBuckets = 200000;

// Extension from the last dot of the file name part, letter case kept.
std::string ExtOf(const std::string& path) {
    const size_t dot = path.find_last_of(".\\/:");
    if (dot == std::string::npos || path[dot] != '.') return {};
    return path.substr(dot);
}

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

void Tdm_wdxServer::PutItem(uint32_t key, TContentItem* item) {
    void* old = Items_->Get(key);
    if (old && old != item) displaced_.push_back(old);
    Items_->Put(key, item);
}

void Tdm_wdxServer::AddAlias(const std::string& path, const std::string& numberText) {
    uint32_t key = 0;
    if (!TItemKeys::AliasKey(path, key) || Items_->Get(key)) return;
    Items_->Put(key, NewContentItem(nullptr, ContentsNumber(numberText, 0), path));
}

// Builds the tree, the index lines and the item map from what the walk reads.
class Tdm_wdxServer::TContentsLoader : public TContentsVisitor {
public:
    TContentsLoader(Tdm_wdxServer& server, TContentsModel& model) : server_(server), model_(model) {}
    void Line() override {
        if (++taken_ % 10 == 0 && server_.OnProcessMessages) server_.OnProcessMessages();
    }
    void Entry(int depth, std::string_view title, const std::string& path,
               const std::string& number) override {
        auto node = std::make_unique<TContentNode>();
        node->Text = title;
        // Where the entry goes: below the current node when the list is deeper, else beside the current
        // node or the ancestor at the list's depth. Levels are stored in the nodes, so each entry costs the
        // levels it climbs, never a walk to the root.
        TContentNode* parent = nullptr;
        if (current_ && current_->Depth < depth) {
            parent = current_;
        } else if (current_) {
            TContentNode* n = current_;
            while (n->Depth > depth && n->Parent)
                n = n->Parent;
            parent = n->Parent;
        }
        TContentNode* raw = current_ = model_.Add(std::move(node), parent);
        if (number == "-1") return;
        server_.AddAlias(path, number);
        const uint32_t key =
            keys_.EntryKey(path, [this](uint32_t k) { return server_.Items_->Get(k) != nullptr; });
        TContentItem* item = NewContentItem(raw, ContentsNumber(number, 0), path);
        raw->Data = item;
        server_.Items_->Put(key, item);
        model_.Index.push_back({raw->Text, item});
    }
    void Resource(const std::string& path, const std::string& number) override {
        TContentItem* item = NewContentItem(nullptr, ContentsNumber(number, -1), path);
        const std::string cut(TItemKeys::ResourcePath(path));
        server_.PutItem(StrCRC32(cut), item);
        const std::string ext = ExtOf(cut);
        if (ext != ".htm" && ext != ".html") model_.Resources.push_back({cut, item});
    }

private:
    Tdm_wdxServer& server_;
    TContentsModel& model_;
    TItemKeys keys_;
    TContentNode* current_ = nullptr;
    size_t taken_ = 0;
};

void Tdm_wdxServer::LoadContents(const std::string& text, TContentsModel& model) {
    model.Clear();
    if (!Items_) Items_ = std::make_unique<TIntHash>(kItemBuckets, nullptr, 0);
    TContentsLoader loader(*this, model);
    WalkContents(text, loader);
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
    // The keys are GBK paths with their ASCII letters lower-cased. A path arrives as GBK bytes (a trail byte
    // in 'A'..'Z' is half a character and keeps its case) or as the engine's UTF-8 (every byte in 'A'..'Z'
    // is a letter, whatever stands before it).
    const std::string asGbk = AnsiLowerCase(p);
    if (auto* hit = static_cast<TContentItem*>(Items_->Get(StrCRC32(asGbk)))) return hit;
    const std::string fromUtf8 = AnsiLowerCase(Utf16ToGbk(Utf8ToWide(AsciiLower(p))));
    if (auto* hit = static_cast<TContentItem*>(Items_->Get(StrCRC32(fromUtf8)))) return hit;
    for (const std::string& form : {asGbk, fromUtf8}) {
        const size_t slash = form.find('\\');
        if (slash == std::string::npos) continue;
        if (auto* hit = static_cast<TContentItem*>(Items_->Get(StrCRC32(form.substr(slash + 1))))) return hit;
    }
    return nullptr;
}

bool Tdm_wdxServer::OnContent(const std::string& address, TStream& output) {
    if (!Book_ || !Items_) return false;
    std::string path = UrlDecode(address.size() > 13 ? address.substr(13) : std::string());
    if (!path.empty() && path.back() == '/') path.pop_back();
    TContentItem* item = FindItem(path);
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
    // Every value is GBK (the file name is the file system's UTF-8) and percent-encoded where it could end
    // its field.
    const std::string name =
        DefaultIfEmpty(ShortStr(v.Title), FileNameWithoutExt(Utf8ToGbk(Book_->FileName())));
    const std::string host = CommentHost.empty() ? "comment.wdxreader.example" : CommentHost;
    return "http://" + host + "/q?cl=WDXReader3&vs=20100208&uid=0&wdxid=" +
           std::to_string(static_cast<int32_t>(Book_->Header.Checksum)) +
           "&dvs=" + std::to_string(v.Version) + "&wdxname=" + QueryValue(name) +
           "&author=" + QueryValue(ShortStr(v.Author)) + "&maker=" + QueryValue(ShortStr(v.Maker)) +
           "&comment=" + QueryValue(ShortStr(v.Remark));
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
