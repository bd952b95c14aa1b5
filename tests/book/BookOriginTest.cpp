// Each opened book's own origin, the addresses mapped at the browser's edge, and the policy placed into
// the pages the engine receives.
#include "book/BookOrigin.h"
#include "book/ClosedBookPage.h"
#include "book/ContentPolicy.h"

#include <gtest/gtest.h>

#include <set>

using namespace wdx;

TEST(BookOrigin, EveryOpenGetsAHostOfItsOwnAndAddressesMapBothWays) {
    TBookOrigins origins;
    EXPECT_EQ(origins.ToEngine("wdx://reader/a.htm"), "wdx://reader/a.htm") << "no book: as given";
    std::set<std::string> hosts;
    // Fifty opens of one file must give fifty distinct 17-character hosts, each starting with 'b'.
    for (int i = 0; i < 50; ++i) {
        origins.Open("/books/a.wdx");
        ASSERT_EQ(origins.Current().size(), 17u);
        ASSERT_EQ(origins.Current()[0], 'b');
        hosts.insert(origins.Current());
    }
    EXPECT_EQ(hosts.size(), 50u);
    const std::string h = origins.Current();
    struct Case {
        std::string reader, engine;
    };
    // Only the "reader" host is swapped for the book host. Path, percent-encoding, query and
    // fragment pass through unchanged, and FromEngine undoes ToEngine exactly.
    for (const Case& c : std::initializer_list<Case>{
             {"wdx://reader/a.htm", "wdx://" + h + "/a.htm"},
             {"wdx://reader/%E5%9B%BE.htm?key=x#top", "wdx://" + h + "/%E5%9B%BE.htm?key=x#top"},
             {"wdx://reader", "wdx://" + h},
         }) {
        EXPECT_EQ(origins.ToEngine(c.reader), c.engine);
        EXPECT_EQ(origins.FromEngine(c.engine), c.reader);
    }
    // Scheme and host match in any case; the result is written in lower case.
    EXPECT_EQ(origins.ToEngine("WDX://READER/a.htm"), "wdx://" + h + "/a.htm");
    // Not the reader's book address, or another book's host: as given.
    for (const std::string& other :
         {std::string("wdx://readerx/a.htm"), std::string("http://reader/a.htm"),
          std::string("wdx://b0000000000000000/a.htm"), std::string("about:blank")}) {
        // A look-alike host, another scheme, a b-host never issued and a non-wdx address all map
        // to themselves both ways.
        EXPECT_EQ(origins.ToEngine(other), other);
        EXPECT_EQ(origins.FromEngine(other), other);
    }
    // A host that only begins with the current one is not mapped back.
    EXPECT_EQ(origins.FromEngine("wdx://" + h + "x/a.htm"), "wdx://" + h + "x/a.htm");

    // Closed: its host names its file, and is never mapped again.
    const std::string first = *hosts.begin() == h ? *hosts.rbegin() : *hosts.begin();
    // Takes a host other than h: the set's first element, or its last when the first is h.
    EXPECT_EQ(origins.ClosedBook(first), std::optional<std::string>("/books/a.wdx"));
    EXPECT_FALSE(origins.ClosedBook(h)) << "the open book is not closed";
    // After Close, the last host also names its file, but FromEngine no longer maps it.
    origins.Close();
    EXPECT_EQ(origins.Current(), "");
    EXPECT_EQ(origins.ClosedBook(h), std::optional<std::string>("/books/a.wdx"));
    EXPECT_EQ(origins.FromEngine("wdx://" + h + "/a.htm"), "wdx://" + h + "/a.htm");
    EXPECT_FALSE(origins.ClosedBook("b0123456789abcdef"));
    // BookHostOf lower-cases the host of a wdx address and gives an empty string for any other
    // scheme.
    EXPECT_EQ(BookHostOf("WDX://BAbc/x?y"), "babc");
    EXPECT_EQ(BookHostOf("http://babc/x"), "");
}

TEST(ContentPolicy, ThePolicyStandsBeforeTheContentAndKeepsTheDocumentType) {
    const std::string meta =
        std::string("<meta http-equiv=\"Content-Security-Policy\" content=\"") + kBookPagePolicy + "\">";
    // The policy goes first when there is no document type. Otherwise it goes right after the
    // document type's '>', which may follow blanks, be in any case, or follow a UTF-8 mark. It
    // goes first again when the declaration never closes or the page is empty.
    struct Case {
        std::string page, expected;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"<html><body>x</body></html>", meta + "<html><body>x</body></html>"},
             {"<!DOCTYPE html>\n<html>x", "<!DOCTYPE html>" + meta + "\n<html>x"},
             {"  \r\n<!doctype HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\"><p>",
              "  \r\n<!doctype HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">" + meta + "<p>"},
             {"\xEF\xBB\xBF<!DOCTYPE html><p>", "\xEF\xBB\xBF<!DOCTYPE html>" + meta + "<p>"},
             {"\xEF\xBB\xBF<p>", "\xEF\xBB\xBF" + meta + "<p>"},
             {"<!DOCTYPE html", meta + "<!DOCTYPE html"}, // a declaration without its end
             {"", meta},
         })
        EXPECT_EQ(WithContentPolicy(c.page), c.expected) << c.page;
    // After a UTF-16 mark the engine reads two bytes a character: the policy is written so.
    const auto utf16 = [](const std::string& ascii, bool bigEndian) {
        // Writes the mark, then each ASCII byte as two bytes: zero first for big-endian, zero
        // second for little-endian.
        std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (char c : ascii)
            out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
        return out;
    };
    // The expected page widens the meta as well, so the policy sits after the mark in the page's
    // own encoding.
    EXPECT_EQ(WithContentPolicy(utf16("<p>", false)), utf16(meta + "<p>", false));
    EXPECT_EQ(WithContentPolicy(utf16(" <!DOCTYPE html><p>", true)),
              utf16(" <!DOCTYPE html>" + meta + "<p>", true));
}

TEST(ClosedBookPage, NamesTheBookAsTextAndLinksBackToThePage) {
    const std::string page = ClosedBookPage("/tmp/a\"><script>x</script>|b.wdx", "/dir/p%20q.htm?key=\"|x");
    // The markup in the file path may appear only percent-encoded, never as a live tag.
    EXPECT_EQ(page.find("<script>"), std::string::npos);
    EXPECT_NE(page.find("此书已关闭"), std::string::npos);
    // In the link, '"', '<', '>' and '|' are encoded in both parts, while '/' and the existing %20
    // stay. The page path loses its leading '/', and '|' separates the fields.
    EXPECT_NE(
        page.find(
            "href=\"open://|/tmp/a%22%3E%3Cscript%3Ex%3C/script%3E%7Cb.wdx|dir/p%20q.htm?key=%22%7Cx\""),
        std::string::npos)
        << page;
}
