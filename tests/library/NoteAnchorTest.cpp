#include "library/NoteAnchor.h"

#include <gtest/gtest.h>

namespace wdx::test {
namespace {

const std::u16string kPage = u"第一章 春天\n燕子飞回来了。柳树发芽了。\n燕子在屋檐下做窝。\n";

size_t OffsetOf(std::u16string_view text, std::u16string_view what, size_t from = 0) {
    return text.find(what, from);
}

TEST(NoteAnchor, QuoteKeepsContextAndHint) {
    const size_t start = OffsetOf(kPage, u"柳树");
    const TTextQuote q = QuoteOf(kPage, start, start + 2);
    EXPECT_EQ(q.Exact, u"柳树");
    EXPECT_EQ(q.Start, start);
    EXPECT_EQ(q.Prefix, kPage.substr(0, start)); // shorter than the context: the page begins there
    EXPECT_EQ(q.Suffix.size(), std::min<size_t>(TTextQuote::kContext, kPage.size() - start - 2));
    // A range past the end is clamped to the text.
    const TTextQuote tail = QuoteOf(kPage, kPage.size() - 1, kPage.size() + 50);
    EXPECT_EQ(tail.Exact, u"\n");
    EXPECT_TRUE(tail.Suffix.empty());
}

// The same quote is looked for in pages that changed around it; the table says where it must be found.
TEST(NoteAnchor, FoundAgainWhereItsContextAgrees) {
    // "燕子" twice: the second, whose context is "。\n" before and "在屋檐" after, is marked.
    const size_t second = OffsetOf(kPage, u"燕子", OffsetOf(kPage, u"燕子") + 1);
    const TTextQuote q = QuoteOf(kPage, second, second + 2);
    const std::u16string inserted = u"序言：这是新加的一段，里面也有燕子。\n";
    struct Case {
        const char* name;
        std::u16string page;
        std::optional<size_t> expected;
    } cases[] = {
        {"unchanged", kPage, second},
        {"a paragraph inserted before", inserted + kPage, inserted.size() + second},
        // The hint now points at the first "燕子", but its context does not agree.
        {"the text before shortened", kPage.substr(OffsetOf(kPage, u"燕子")),
         second - OffsetOf(kPage, u"燕子")},
        // "燕子" is still on the page, but not where the marked one was.
        {"the marked words deleted", u"第一章 春天\n燕子飞回来了。柳树发芽了。\n在屋檐下做窝。\n",
         std::nullopt},
        {"its paragraph rewritten but for the word", u"第一章 春天\n燕子飞回来了。\n燕子。\n", std::nullopt},
        {"an empty page", u"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = FindQuote(c.page, q);
        ASSERT_EQ(found.has_value(), c.expected.has_value());
        if (!found) continue;
        EXPECT_EQ(found->Start, *c.expected);
        EXPECT_EQ(found->End, *c.expected + 2);
    }
}

TEST(NoteAnchor, LongQuoteFoundWithoutItsContext) {
    const size_t start = kPage.find(u"燕子飞回来了。柳树");
    const TTextQuote q = QuoteOf(kPage, start, start + 10);
    const std::u16string moved = u"全新的开头，" + kPage.substr(start, 10) + u"全新的结尾";
    ASSERT_TRUE(FindQuote(moved, q));
    EXPECT_EQ(FindQuote(moved, q)->Start, 6u);
    // A word of two characters with all new surroundings is not taken for the marked one.
    const TTextQuote word = QuoteOf(kPage, start, start + 2);
    EXPECT_FALSE(FindQuote(u"全新的开头，燕子全新的结尾", word));
    EXPECT_TRUE(FindQuote(u"全新的开头，燕子飞回来了", word));
}

TEST(NoteAnchor, AmongEqualContextsTheNearestToTheHint) {
    // Ten equal lines longer than the context: every copy in the middle has the same context on both sides.
    const std::u16string line =
        u"同一句话反复出现，前后文字也都一样，所以上下文分不出它们来。这一行比上下文还要长一些。\n";
    ASSERT_GT(line.size(), TTextQuote::kContext);
    std::u16string page;
    for (int i = 0; i < 10; ++i)
        page += line;
    const size_t hint = 5 * line.size() + 2;
    const TTextQuote q = QuoteOf(page, hint, hint + 2);
    EXPECT_EQ(FindQuote(page, q)->Start, hint);
    // A short line inserted at the top moves every copy: the one nearest the old place is taken.
    const std::u16string top = u"新的一行。\n";
    EXPECT_EQ(FindQuote(top + page, q)->Start, top.size() + hint);
}

TEST(NoteAnchor, DigestedQuoteHoldsNoWordsAndIsFoundWithItsKey) {
    const size_t start = OffsetOf(kPage, u"燕子在屋檐");
    const TTextQuote plain = QuoteOf(kPage, start, start + 5);
    const TTextQuote d = DigestOf(plain, "secret");
    EXPECT_TRUE(d.Digested());
    EXPECT_TRUE(d.Exact.empty());
    EXPECT_TRUE(d.Prefix.empty());
    EXPECT_TRUE(d.Suffix.empty());
    EXPECT_EQ(d.Length, 5u);
    const std::u16string moved = u"插入的一段文字，燕子在屋檐。\n" + kPage;
    const auto found = FindQuote(moved, d, "secret");
    ASSERT_TRUE(found);
    // The inserted copy lacks the context: the original place (moved) wins.
    EXPECT_EQ(found->Start, OffsetOf(moved, u"燕子在屋檐", 10));
    // Another key makes other digests: nothing is found.
    EXPECT_FALSE(FindQuote(moved, d, "other"));
    // A quote at the very start and end of a page (short context) is found too.
    const TTextQuote whole = DigestOf(QuoteOf(kPage, 0, kPage.size()), "k");
    ASSERT_TRUE(FindQuote(kPage, whole, "k"));
    EXPECT_EQ(FindQuote(kPage, whole, "k")->End, kPage.size());
}

} // namespace
} // namespace wdx::test
