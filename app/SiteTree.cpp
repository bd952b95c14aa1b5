#include "app/SiteTree.h"

#include "book/ContentType.h"
#include "common/AnsiCodec.h"
#include "library/Ebook.h"
#include "library/MarkupTree.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace wdx {

namespace {

// Enough of a page for its navigation; a larger page is read this far.
constexpr size_t kPageScan = 8 << 20;
// Deeper lists are folded into this level, as the reader shows no more.
constexpr size_t kMaxDepth = 64;

struct TPage {
    TContentsEntry Entry; // as the walk made it (title from <title>)
    size_t Order = 0;     // place in the walk
};

struct TLink {
    size_t Depth = 0; // lists around it, less one; 0 outside lists too
    bool Listed = false;
    size_t Block = 0;  // which outermost list holds it
    std::string Title; // GBK
    std::string Path;  // book path (GBK), anchor kept
};

std::string Base(const std::string& path) {
    return AnsiLowerCase(path.substr(0, path.find('#')));
}

bool IsList(const TXmlNode* n) {
    const std::string name = NameOf(n);
    return name == "ul" || name == "ol" || name == "dl";
}

class TSite {
public:
    TSite(const fs::path& dir, const std::vector<TContentsEntry>& root) : dir_(dir) { Collect(root); }

    bool Has(const std::string& base) const { return pages_.count(base) > 0; }
    const TPage& Page(const std::string& base) const { return pages_.at(base); }
    const std::map<std::string, TPage>& Pages() const { return pages_; }

    // The links of a page to pages of the site, in document order.
    const std::vector<TLink>& Links(const std::string& base) {
        auto [at, added] = links_.emplace(base, std::vector<TLink>());
        if (added) Read(base, at->second);
        return at->second;
    }

private:
    void Collect(const std::vector<TContentsEntry>& entries) {
        for (const auto& e : entries) {
            if (e.Record != -1 && !e.Path.empty())
                pages_.emplace(Base(e.Path), TPage{{e.Title, e.Path, e.Record, {}}, pages_.size()});
            Collect(e.Children);
        }
    }

    void Read(const std::string& base, std::vector<TLink>& out) {
        const TPage& page = pages_.at(base);
        std::string utf8 = GbkToUtf8(page.Entry.Path);
        std::replace(utf8.begin(), utf8.end(), '\\', '/');
        std::ifstream in(dir_ / utf8, std::ios::binary);
        std::string data(kPageScan, '\0');
        in.read(data.data(), static_cast<std::streamsize>(data.size()));
        data.resize(static_cast<size_t>(in.gcount()));
        const std::string folder = fs::path(utf8).parent_path().generic_string();
        const TXmlDoc doc = ParseHtml(data, DeclaredCharset(data) == "GBK" ? "GBK" : std::string());
        // The outermost list a link stands in, a block of the page's navigation: in document order, the
        // outermost list met last.
        size_t block = 0;
        ForEachElement(RootOf(doc), IsList, [&](TXmlNode* node, size_t lists) {
            if (IsList(node) && lists == 0) ++block;
            if (NameOf(node) != "a") return;
            const std::string href = AttrOf(node, "href");
            if (href.empty()) return;
            const std::string path = BookPathOf(href, folder);
            if (path.empty() || !Has(Base(path))) return;
            out.push_back({lists > 0 ? lists - 1 : 0, lists > 0, block, Utf8ToGbk(TextOf(node)), path});
        });
    }

    fs::path dir_;
    std::map<std::string, TPage> pages_;              // lower-cased path -> page
    std::map<std::string, std::vector<TLink>> links_; // read on demand
};

// The largest list block of a page: its links to pages of the site, and how many pages they reach.
std::pair<std::vector<TLink>, size_t> TocOf(const std::vector<TLink>& links) {
    std::map<size_t, std::set<std::string>> reach;
    for (const auto& l : links)
        if (l.Listed) reach[l.Block].insert(Base(l.Path));
    size_t best = 0, most = 0;
    for (const auto& [block, pages] : reach)
        if (pages.size() > most) {
            best = block;
            most = pages.size();
        }
    std::vector<TLink> toc;
    for (const auto& l : links)
        if (l.Listed && l.Block == best) toc.push_back(l);
    return {toc, most};
}

// Adds entries at list depths, as nested lists give them.
class TBuilder {
public:
    explicit TBuilder(std::vector<TContentsEntry>& root) : open_{&root} {}
    TContentsEntry& Add(size_t depth, TContentsEntry e) {
        depth = std::min({depth, open_.size() - 1, kMaxDepth});
        open_.resize(depth + 1);
        open_[depth]->push_back(std::move(e));
        open_.push_back(&open_[depth]->back().Children);
        return open_[depth]->back();
    }

private:
    std::vector<std::vector<TContentsEntry>*> open_;
};

// Drops the pages in `placed` from the walk's folders, and folders left empty.
void Prune(std::vector<TContentsEntry>& entries, const std::set<std::string>& placed) {
    for (auto& e : entries)
        Prune(e.Children, placed);
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const TContentsEntry& e) {
                                     return (e.Record != -1 && placed.count(Base(e.Path))) ||
                                            (e.Record == -1 && e.Path.empty() && e.Children.empty());
                                 }),
                  entries.end());
}

// Siblings with the same title are told apart by their file names.
void TellApart(std::vector<TContentsEntry>& entries) {
    std::map<std::string, int> count;
    for (const auto& e : entries)
        ++count[e.Title];
    for (auto& e : entries) {
        if (count[e.Title] > 1 && !e.Path.empty()) {
            const std::string path = e.Path.substr(0, e.Path.find('#'));
            const size_t slash = path.rfind('\\');
            e.Title += " (" + (slash == std::string::npos ? path : path.substr(slash + 1)) +
                       (e.Path.size() > path.size() ? e.Path.substr(path.size()) : "") + ")";
        }
        TellApart(e.Children);
    }
}

} // namespace

bool NaturalLess(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            size_t ie = i, je = j;
            while (ie < a.size() && digit(a[ie]))
                ++ie;
            while (je < b.size() && digit(b[je]))
                ++je;
            // Leading zeros aside, the longer run is the larger number.
            size_t is = i, js = j;
            while (is + 1 < ie && a[is] == '0')
                ++is;
            while (js + 1 < je && b[js] == '0')
                ++js;
            if (ie - is != je - js) return ie - is < je - js;
            if (const int c = a.compare(is, ie - is, b, js, je - js); c != 0) return c < 0;
            i = ie;
            j = je;
            continue;
        }
        if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        ++i;
        ++j;
    }
    return a.size() - i < b.size() - j;
}

TSiteTreeFigures TreeFromSite(const fs::path& dir, std::vector<TContentsEntry>& root) {
    TSiteTreeFigures figures;
    if (root.empty() || root.front().Record == -1) return figures;
    TSite site(dir, root);
    const std::string home = Base(root.front().Path);
    // The table of contents: the home page's largest list, or a larger one of a page it links to.
    std::string tocPage = home;
    auto [toc, reach] = TocOf(site.Links(home));
    std::set<std::string> candidates;
    for (const auto& l : site.Links(home))
        candidates.insert(Base(l.Path));
    for (const auto& c : candidates) {
        auto [other, otherReach] = TocOf(site.Links(c));
        if (otherReach > reach) {
            tocPage = c;
            toc = std::move(other);
            reach = otherReach;
        }
    }
    // A list of a few links is a menu, not a table of contents.
    if (reach < 3) return figures;

    std::vector<TContentsEntry> tree;
    std::set<std::string> placed;
    std::vector<std::string> order; // placed pages, in the order they were placed
    TBuilder builder(tree);
    if (tocPage != home ||
        std::none_of(toc.begin(), toc.end(), [&](const TLink& l) { return Base(l.Path) == home; })) {
        builder.Add(0, site.Page(home).Entry);
        placed.insert(home);
        order.push_back(home);
    }
    for (const auto& l : toc) {
        const std::string base = Base(l.Path);
        const TPage& page = site.Page(base);
        builder.Add(l.Depth, {l.Title.empty() ? page.Entry.Title : l.Title, l.Path, page.Entry.Record, {}});
        ++figures.TocEntries;
        if (placed.insert(base).second) {
            ++figures.TocPages;
            order.push_back(base);
        }
    }
    // Pages in no list go under the page that links to them first, reading the placed pages in order (an
    // index page keeps its letters below it); deeper than that, a page reached from such a page goes
    // beside it, so that chains of "next" links do not nest.
    constexpr int kLinkedLevels = 2;
    const size_t listed = order.size();
    std::map<std::string, std::string> parentOf;
    std::map<std::string, int> levelOf; // levels below the nearest listed page
    std::map<std::string, std::vector<std::string>> children;
    for (size_t k = 0; k < order.size(); ++k) {
        const std::string from = order[k];
        const int level = k < listed ? 0 : levelOf.at(from);
        const std::string parent = level < kLinkedLevels ? from : parentOf.at(from);
        for (const auto& l : site.Links(from)) {
            const std::string base = Base(l.Path);
            if (!placed.insert(base).second) continue;
            order.push_back(base);
            parentOf[base] = parent;
            levelOf[base] = (parent == from ? level : level - 1) + 1;
            children[parent].push_back(base);
            ++figures.LinkedPages;
        }
    }
    // Each placed page's first entry takes its linked pages after its own entries.
    std::set<std::string> attached;
    std::function<void(std::vector<TContentsEntry>&)> attach = [&](std::vector<TContentsEntry>& entries) {
        for (auto& e : entries) {
            const std::string base = Base(e.Path);
            if (e.Record != -1 && attached.insert(base).second) {
                if (const auto kids = children.find(base); kids != children.end())
                    for (const auto& kid : kids->second)
                        e.Children.push_back(site.Page(kid).Entry);
            }
            attach(e.Children);
        }
    };
    attach(tree);
    std::vector<TContentsEntry> rest = std::move(root);
    Prune(rest, placed);
    std::function<size_t(const std::vector<TContentsEntry>&)> count =
        [&](const std::vector<TContentsEntry>& es) {
            size_t n = 0;
            for (const auto& e : es)
                n += (e.Record != -1 ? 1 : 0) + count(e.Children);
            return n;
        };
    figures.FolderPages = count(rest);
    root = std::move(tree);
    for (auto& e : rest)
        root.push_back(std::move(e));
    TellApart(root);
    figures.TocPage = GbkToUtf8(site.Page(tocPage).Entry.Path);
    return figures;
}

} // namespace wdx
