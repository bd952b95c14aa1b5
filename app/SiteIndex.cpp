/*
 * Builds index terms from one page of a site. Each link in the page that leads to an anchor in a
 * packed, non-empty file becomes an entry carrying that file's record. The entry is named by the
 * lead text of the list item or definition term around the link, prefixed with that of an
 * enclosing list item.
 */
#include "app/SiteIndex.h"

#include "book/ContentType.h"
#include "common/AnsiCodec.h"
#include "library/Ebook.h"
#include "library/MarkupTree.h"

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace wdx {

// Fails, with error set, when the page has no book path, was not packed, or is not a regular file
// under dir. Otherwise it appends terms in document order and returns true, even when none are
// found.
bool IndexFromPage(const fs::path& dir, const std::string& page,
                   const std::map<std::string, int32_t>& recordOfPath, std::vector<TContentsEntry>& terms,
                   std::string& error) {
    const std::string bookPath = BookPathOf(page);
    const auto self = recordOfPath.find(AnsiLowerCase(bookPath));
    std::error_code ec;
    if (bookPath.empty() || self == recordOfPath.end() || !fs::is_regular_file(dir / page, ec)) {
        error = page + ": no such page in " + dir.string();
        return false;
    }
    std::ifstream in(dir / page, std::ios::binary);
    std::ostringstream data;
    data << in.rdbuf();
    const std::string html = data.str();
    // Relative hrefs are resolved against the page's own folder.
    const std::string folder = fs::path(page).lexically_normal().parent_path().generic_string();
    // Only a page that declares GBK is parsed as GBK; any other page passes an empty charset.
    const TXmlDoc doc = ParseHtml(html, DeclaredCharset(html) == "GBK" ? "GBK" : std::string());
    ForEachElement(
        RootOf(doc), [](const TXmlNode*) { return false; },
        [&](TXmlNode* node, size_t) {
            if (NameOf(node) != "a") return;
            // A term leads to a place in a page; links without an anchor are the page's navigation.
            const std::string path = BookPathOf(AttrOf(node, "href"), folder);
            const size_t hash = path.find('#');
            // Both "a.htm" and "a.htm#" are skipped: a term needs a non-empty anchor.
            if (path.empty() || hash == std::string::npos || hash + 1 == path.size()) return;
            const auto record = recordOfPath.find(AnsiLowerCase(path.substr(0, hash)));
            // Empty files have record -1 and so have no place to show.
            if (record == recordOfPath.end() || record->second == -1) return;
            const TXmlNode* item = AncestorNamed(node, "li");
            if (!item) item = AncestorNamed(node, "dt");
            std::string term = item ? LeadText(item) : TextOf(node);
            // An item nested in another list item takes that item's lead text first: "Fruit" and
            // "apple" give "Fruit, apple".
            if (const TXmlNode* outer = item ? AncestorNamed(item, "li") : nullptr) {
                const std::string head = LeadText(outer);
                if (!head.empty()) term = head + ", " + term;
            }
            if (!term.empty()) terms.push_back({Utf8ToGbk(term), path, record->second, {}});
        });
    return true;
}

} // namespace wdx
