// The help book as the build packs it: it must open like any book and hold together as a site, since the
// reader shows its pages through the content server exactly as it shows every other book.
#include "book/ContentServer.h"
#include "book/ContentType.h"
#include "book/Stream.h"
#include "book/WDXManage.h"
#include "common/AnsiCodec.h"
#include "common/TextUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace wdx;

namespace {

const std::string kHelpBook = std::string(WDX_BINARY_DIR) + "/WDXReader3.wdx";

std::string Trimmed(std::string s) {
    s.erase(0, s.find_first_not_of(" \t\r\n"));
    s.erase(s.find_last_not_of(" \t\r\n") + 1);
    return s;
}

std::string TitleOf(const std::string& page) {
    const std::string lower = AnsiLowerCase(page);
    const size_t start = lower.find("<title>");
    const size_t end = lower.find("</title>");
    if (start == std::string::npos || end == std::string::npos || end < start) return "<no title>";
    return Trimmed(page.substr(start + 7, end - start - 7));
}

// Book paths use "\" between folders; addresses use "/".
std::string AddressOf(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return Tdm_wdxServer::kBaseURL + path;
}

struct Link {
    std::string attribute; // "href" or "src"
    std::string value;
};

// The href and src attributes of a page, found as an attribute: after a blank, followed by "=".
std::vector<Link> LinksOf(const std::string& page) {
    std::string lower = page;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::vector<std::pair<size_t, Link>> found;
    for (const std::string attribute : {"href", "src"}) {
        for (size_t at = lower.find(attribute); at != std::string::npos; at = lower.find(attribute, at + 1)) {
            if (at == 0 || !isBlank(lower[at - 1])) continue;
            size_t i = at + attribute.size();
            while (i < lower.size() && isBlank(lower[i]))
                ++i;
            if (i >= lower.size() || lower[i] != '=') continue;
            ++i;
            while (i < lower.size() && isBlank(lower[i]))
                ++i;
            if (i >= lower.size()) continue;
            size_t end;
            if (lower[i] == '"' || lower[i] == '\'') {
                end = lower.find(lower[i], i + 1);
                ++i;
            } else {
                end = lower.find_first_of(" \t\r\n>", i);
            }
            if (end == std::string::npos) end = lower.size();
            found.push_back({at, {attribute, page.substr(i, end - i)}});
        }
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Link> links;
    for (auto& f : found)
        links.push_back(std::move(f.second));
    return links;
}

// Resolves a relative reference against the folder of the page that holds it. Empty when it climbs out of
// the book.
std::string Resolve(const std::string& pagePath, const std::string& relative) {
    std::string page = pagePath;
    std::replace(page.begin(), page.end(), '\\', '/');
    std::vector<std::string> parts;
    auto push = [&](const std::string& text, bool dropLast) {
        std::vector<std::string> segments;
        size_t from = 0;
        for (size_t slash; (slash = text.find('/', from)) != std::string::npos; from = slash + 1)
            segments.push_back(text.substr(from, slash - from));
        if (!dropLast) segments.push_back(text.substr(from));
        for (const auto& s : segments) {
            if (s.empty() || s == ".") continue;
            if (s == "..") {
                if (parts.empty()) return false;
                parts.pop_back();
            } else {
                parts.push_back(s);
            }
        }
        return true;
    };
    if (!push(page, true) || !push(relative, false) || parts.empty()) return {};
    std::string out;
    for (const auto& p : parts)
        out += (out.empty() ? "" : "/") + p;
    return out;
}

class HelpBook : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(kHelpBook)) << kHelpBook << " was not built";
        auto book = std::make_unique<TWDXManage>(kHelpBook);
        book_ = book.get();
        try {
            ASSERT_TRUE(book->Open([this](TWDXManage&, std::string&) { askedForPassword_ = true; }));
        } catch (const std::exception& e) {
            FAIL() << "the help book does not open: " << e.what();
        }
        std::string contents;
        ASSERT_TRUE(book->ReadDataByString(1, contents));
        server_.SetBook(std::move(book));
        server_.LoadContents(contents, model_);
    }

    std::string Serve(const std::string& path) {
        TMemoryStream body;
        server_.OnContent(AddressOf(path), body);
        return std::string(body.Data().begin(), body.Data().end());
    }

    // Every contents node that has a page, with the page as served.
    std::vector<std::pair<const TContentNode*, std::string>> Pages() {
        std::vector<std::pair<const TContentNode*, std::string>> pages;
        for (const TContentNode* n : model_.NodesInOrder())
            if (n->Data) pages.emplace_back(n, Serve(n->Data->PathText()));
        return pages;
    }

    // A reference of a page must name an item of the book that has data, and its fragment an anchor there.
    void CheckLink(const std::string& pagePath, const std::string& value) {
        std::string target = UrlDecode(value);
        std::string fragment;
        if (const size_t hash = target.find('#'); hash != std::string::npos) {
            fragment = target.substr(hash + 1);
            target.resize(hash);
        }
        // The help is self-contained: no other scheme, no site-absolute paths.
        const size_t colon = target.find(':');
        ASSERT_TRUE(colon == std::string::npos || colon > target.find('/')) << "not a relative link";
        ASSERT_FALSE(target.starts_with("/")) << "not a relative link";
        const std::string resolved = target.empty() ? pagePath : Resolve(pagePath, target);
        ASSERT_FALSE(resolved.empty()) << "climbs out of the book";
        const TContentItem* item = server_.FindItem(AnsiLowerCase(resolved));
        ASSERT_NE(item, nullptr) << resolved;
        EXPECT_NE(item->RecordNo, -1) << resolved;
        if (!fragment.empty()) {
            const std::string html = Serve(resolved);
            EXPECT_TRUE(html.find("id=\"" + fragment + "\"") != std::string::npos ||
                        html.find("name=\"" + fragment + "\"") != std::string::npos)
                << "no anchor " << fragment << " in " << resolved;
        }
    }

    Tdm_wdxServer server_{nullptr};
    TContentsModel model_;
    TWDXManage* book_ = nullptr;
    bool askedForPassword_ = false;
};

TEST_F(HelpBook, OpensWithoutPasswordAndKeepsOnlyTheSite) {
    EXPECT_EQ(book_->Header.PasswordCRC, kNoPasswordCRC);
    EXPECT_FALSE(askedForPassword_);
    EXPECT_TRUE(book_->Header.CanCopy && book_->Header.CanPrint);
    EXPECT_EQ(GbkToUtf8(ShortStr(book_->VersionInfo.Title)), "WDXReader3 帮助");
    // A real help, not a stub: the first page leads, and there are pages for the topics.
    ASSERT_GE(Pages().size(), 8u);
    EXPECT_EQ(model_.NodesInOrder().front()->Data->PathText(), "01-index.htm");
    // The style sheet is a resource; the build files lying beside the site are not in the book.
    EXPECT_NE(server_.FindItem("style.css"), nullptr);
    for (const char* stray : {"cmakelists.txt", "stagesite.cmake"})
        EXPECT_EQ(server_.FindItem(stray), nullptr) << stray;
    for (const auto& res : model_.Resources)
        EXPECT_TRUE(res.Text == "style.css" || res.Text.ends_with(".gif") || res.Text.ends_with(".png") ||
                    res.Text.ends_with(".jpg"))
            << res.Text;
}

TEST_F(HelpBook, EveryContentsEntryServesItsPageInGbk) {
    for (const auto& [node, page] : Pages()) {
        const std::string path = node->Data->PathText();
        SCOPED_TRACE(path);
        ASSERT_GT(page.size(), 6u + 100u); // more than the "<HTML>" the server puts in front
        EXPECT_EQ(TitleOf(page), node->Text);
        // The engine gets the charset from the page's own declaration, and every byte must be GBK.
        EXPECT_EQ(ContentTypeFor(AddressOf(path), page), "text/html;charset=gb2312");
        EXPECT_EQ(Utf8ToGbk(GbkToUtf8(page)), page);
    }
}

TEST_F(HelpBook, EveryLinkResolvesInsideTheBook) {
    size_t checked = 0;
    for (const auto& [node, page] : Pages()) {
        const std::string path = node->Data->PathText();
        for (const auto& link : LinksOf(page)) {
            SCOPED_TRACE(path + ": " + link.attribute + "=\"" + link.value + "\"");
            CheckLink(path, link.value);
            ++checked;
        }
    }
    // Every page links at least to its neighbours and the style sheet.
    EXPECT_GE(checked, 3 * Pages().size());
}

TEST(HelpBookResolve, RelativeReferences) {
    const struct {
        const char* page;
        const char* link;
        const char* expected;
    } kCases[] = {
        {"01-index.htm", "02-open.htm", "02-open.htm"},
        {"sub\\a.htm", "b.htm", "sub/b.htm"},
        {"sub\\a.htm", "../style.css", "style.css"},
        {"sub\\deep\\a.htm", "./../img/x.gif", "sub/img/x.gif"},
        {"a.htm", "../outside.htm", ""},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(Resolve(c.page, c.link), c.expected) << c.page << " + " << c.link;
}

} // namespace
