#include "book/ContentsModel.h"
#include "book/ContentServer.h"
#include "common/AnsiCodec.h"
#include "support/LoadedContents.h"

#include <gtest/gtest.h>
#include <random>

using namespace wdx;
using namespace wdx::test;

namespace {

std::string Texts(const std::vector<TContentNode*>& nodes) {
    std::string out;
    for (const TContentNode* n : nodes)
        out += (out.empty() ? "" : " ") + n->Text;
    return out;
}

} // namespace

TEST(ContentsModel, TreeOrderStepsBothWaysAndFindsTheFirstPage) {
    // Folders (id -1) before the first page, which lies two levels down.
    const std::string toc = "<ul>\n" + TocEntry("A", -1) + "<ul>\n" + TocEntry("A1", -1) + "<ul>\n" +
                            TocEntry("A1a", 2) + TocEntry("A1b", 3) + "</ul>\n" + TocEntry("A2", 4) +
                            "</ul>\n" + TocEntry("B", 5) + "<ul>\n" + TocEntry("B1", 6) + "<ul>\n" +
                            TocEntry("B1a", 7) + "</ul>\n</ul>\n" + TocEntry("C", 8) + "</ul>\nend\n";
    LoadedContents l(toc);
    const std::vector<TContentNode*> order = l.model.NodesInOrder();
    ASSERT_EQ(Texts(order), "A A1 A1a A1b A2 B B1 B1a C");
    std::vector<TContentNode*> forward, backward;
    for (TContentNode* n = order.front(); n; n = l.model.NextInOrder(n))
        forward.push_back(n);
    for (TContentNode* n = order.back(); n; n = l.model.PrevInOrder(n))
        backward.insert(backward.begin(), n);
    EXPECT_EQ(forward, order);
    EXPECT_EQ(backward, order);
    ASSERT_NE(l.model.FirstNodeWithItem(), nullptr);
    EXPECT_EQ(l.model.FirstNodeWithItem()->Text, "A1a");
    for (const TContentNode* n : order)
        EXPECT_EQ(l.model.ChildrenOf(n->Parent)[n->Row].get(), n) << n->Text;

    EXPECT_EQ(LoadedContents("<ul>\n" + TocEntry("F", -1) + "</ul>\nend\n").model.FirstNodeWithItem(),
              nullptr);
    EXPECT_EQ(LoadedContents("").model.FirstNodeWithItem(), nullptr);
}

// The binary search gives what the walk over the sorted index gives: the first line whose lower-cased
// text begins with the lower-cased key. Lines mix letter case, "_" (between the upper and lower letters in
// byte order), GBK characters whose trail byte is an ASCII letter, and repeats.
TEST(ContentsModel, IndexPrefixMatchEqualsTheWalk) {
    const std::vector<std::string> pieces = {"a",
                                             "A",
                                             "ab",
                                             "AB",
                                             "b",
                                             "Z",
                                             "_",
                                             "[",
                                             "0",
                                             " ",
                                             "\x81\x41" /* trail byte 'A' */,
                                             "\x81\x61" /* trail 'a' */,
                                             Utf8ToGbk("中"),
                                             Utf8ToGbk("文"),
                                             "\xfe\x5a",
                                             "zz"};
    std::mt19937 random(7);
    std::vector<std::string> titles;
    std::string toc = "<ul>\n";
    for (int i = 0; i < 400; ++i) {
        std::string title;
        const int parts = 1 + static_cast<int>(random() % 4);
        for (int p = 0; p < parts; ++p)
            title += pieces[random() % pieces.size()];
        titles.push_back(title);
        toc += TocEntry(title, 2 + i);
    }
    toc += "</ul>\nend\n";
    LoadedContents l(toc);
    ASSERT_EQ(l.model.Index.size(), titles.size());

    std::vector<std::string> lowered;
    for (const TContentLine& line : l.model.Index)
        lowered.push_back(IndexKey(line.Text));
    auto walk = [&](const std::string& key) {
        const std::string k = IndexKey(key);
        if (k.empty()) return -1;
        for (size_t i = 0; i < lowered.size(); ++i)
            if (lowered[i].compare(0, k.size(), k) == 0) return static_cast<int>(i);
        return -1;
    };
    // Keys: every prefix of the titles as written and with the case of their letters swapped, and
    // combinations that begin no line.
    std::vector<std::string> keys = {"", "q", "_", "\x81", "\x81\x41", "\x81\x61", "Zz", "zZ_"};
    for (size_t t = 0; t < titles.size(); t += 3) {
        for (size_t n = 1; n <= titles[t].size(); ++n) {
            std::string key = titles[t].substr(0, n);
            keys.push_back(key);
            for (char& c : key)
                if (std::isalpha(static_cast<unsigned char>(c))) c ^= 0x20;
            keys.push_back(key);
        }
    }
    for (int i = 0; i < 300; ++i)
        keys.push_back(pieces[random() % pieces.size()] + pieces[random() % pieces.size()] +
                       pieces[random() % pieces.size()]);
    int found = 0;
    for (const std::string& key : keys) {
        const int expected = walk(key);
        found += expected >= 0;
        ASSERT_EQ(l.model.FindIndexPrefix(key), expected) << key;
    }
    EXPECT_GT(found, 500); // many keys begin a line: matches are compared, not only misses
    EXPECT_LT(found, static_cast<int>(keys.size()));
}
