#pragma once
// A book made to trip an index, indexed in a temporary folder, and a search of it run to the end.
#include "book/FullTextSearch.h"
#include "library/BookIndex.h"
#include "library/BookIndexBuilder.h"
#include "library/BookSearch.h"
#include "support/SearchFixture.h"

#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace wdx::test {

// The page bodies, GBK unless they declare UTF-8.
inline std::vector<Page> IndexPages() {
    const std::string utf8Head = "<html><head><meta charset=\"UTF-8\"></head><body>";
    std::vector<Page> pages;
    for (int i = 0; i < 360; ++i) {
        Page p;
        if (i % 10 == 9) {
            p.Body = utf8Head + "曲曲折折的荷塘上面。Lotus";
            if (i % 20 == 9) p.Body += " CAFé HayStackNeedle";
            p.Body += "</body></html>";
        } else {
            std::string t =
                "<html><head><title>Page " + std::to_string(i) + "</title></head><body><p class=\"x\">";
            if (i % 3 == 0) t += "中文字"; // D6D0 CEC4 D7D6: "形" (D0CE) and D0CE C4D7 straddle it
            if (i % 11 == 0) t += "变形";
            if (i % 4 == 0) t += "HayStackNeedle";
            if (i % 13 == 0) t += "hAYSTACK";
            if (i % 17 == 0) t += "<TABLE><tr><td>x</td></tr></TABLE>";
            if (i % 29 == 0) t += "荷塘月色";
            if (i == 201) t += "稀有词Rare";
            p.Body = Utf8ToGbk(t);
            if (i % 7 == 0) p.Body += "\x81\x41xyz"; // 丂: its trail byte is 'A'
            if (i == 100) p.Body += std::string(200000, 'q');
            p.Body += "</p></body></html>";
        }
        if (i == 150) p.Body = std::string("\x89PNG\r\n\x1a\n\0\0\0\x0d", 12) + p.Body; // read, not indexed
        p.Nodes = i % 19 == 0 ? 0 : (i % 5 == 0 ? 2 : 1);
        p.Unreadable = i == 48 || i == 249; // records 50 and 251
        pages.push_back(std::move(p));
    }
    return pages;
}

struct Reports {
    std::vector<Line> Lines;
    std::vector<Tick> Ticks;
    std::vector<int32_t> Ends;
};

// One search to its end; editAt may give a new key after a progress report.
inline Reports SearchToEnd(Book& b, const std::string& key, TBookIndex* index, unsigned threads = 0,
                           std::function<std::optional<std::string>(int32_t)> editAt = nullptr) {
    Observed o;
    TFullTextSearch s(b.Reader(), *b.server.Items(), threads);
    UseIndex(s, index);
    o.Attach(s);
    if (editAt) {
        s.OnProgress = [&, tick = s.OnProgress](const TSearchProgress& p) {
            tick(p);
            if (auto typed = editAt(p.RecordNo)) s.SetKey(*typed);
        };
    }
    EXPECT_TRUE(s.Start(key));
    s.Wait();
    return {o.Lines, o.Ticks, o.Ends};
}

struct Indexed {
    TempDir cache;
    Book book{IndexPages()};
    std::unique_ptr<TBookIndex> index;
    Indexed() {
        const std::atomic<bool> stop{false};
        EXPECT_EQ(BuildBookIndex(cache.Path().string(), book.Reader(), stop), TIndexBuild::Built);
        index = TBookIndex::Open(cache.Path().string(), book.Reader());
        EXPECT_NE(index, nullptr);
    }
};

} // namespace wdx::test
