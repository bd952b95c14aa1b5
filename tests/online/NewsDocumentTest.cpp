/*
 * Tests the news channel's document handling: the query address, line splitting, the advertising
 * switch, cutting a document into advertisement and recommendation blocks, and parsing
 * recommendations into a tree. A tree is a flat vector where each node's Parent is an index into
 * the same vector, or -1 for a top node. Block and Shape turn text into lines and nodes into
 * caption and parent pairs, so whole trees compare in one expectation.
 */
#include "online/NewsDocument.h"
#include "OnlineTestSupport.h"
#include "book/Encrypt.h"
#include "online/Recommendations.h"

#include <gtest/gtest.h>

namespace wdx::test {
namespace {

TEST(NewsQuery, FormatIsExactAndUnescaped) {
    // The client name keeps its space and ampersand unescaped, and the machine id is printed
    // unsigned, so 4294967295 stays as it is.
    EXPECT_EQ(NewsQueryAddress("http://h:81", "WDX Reader&3", 20100208, 4294967295u),
              "http://h:81/wdx?cl=WDX Reader&3&vs=20100208&mc=4294967295");
    // The id for "mac not found" is the StrCRC32 of that text.
    EXPECT_EQ(MachineId("mac not found"), StrCRC32("mac not found"));
}

TEST(SplitLines, AsAStringListReadsThem) {
    const struct {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"a\r\n", {"a"}},
        {"", {}},
        {"\r\n", {""}},
        {"\n\n", {"", ""}},
        {"\r\r\n", {"", ""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitLines(c.text), c.lines) << c.text;
    // Lines are joined with CRLF, with none after the last.
    EXPECT_EQ(JoinLines({"a", "", "b"}), "a\r\n\r\nb");
}

TEST(AdvertisingSwitch, NumbersAndWords) {
    const struct {
        const char* line;
        bool on;
    } cases[] = {
        {"<!-- 1 -->", true},      {"<!-- TRUE -->", true}, {"x<!--True-->y", true}, {"<!-- 2 -->", true},
        {"<!-- -1 -->", true},     {"<!-- 1.5 -->", true},  {"<!-- 0 -->", false},   {"<!-- no -->", false},
        {"<!-- false -->", false}, {"<!-- 0x1 -->", false}, {"<!--  -->", false},    {"no comment 1", false},
        {"<!-- 1", false},         {"<!-- inf -->", false}, {"<!-- 1 1 -->", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AdvertisingSwitch(c.line), c.on) << c.line;
}

TEST(ReadNewsDocument, Parts) {
    // An empty line list gives no parts at all.
    EXPECT_FALSE(ReadNewsDocument({}));
    auto parts = ReadNewsDocument(
        {"<!-- 1 -->", "[[ZareVirEve", "[[DATA<b>ad</b>", "x]]", "[[FRESS", "<item>", "</item>]]"});
    ASSERT_TRUE(parts);
    EXPECT_TRUE(parts->ShowAdvertisement);
    EXPECT_EQ(parts->Advertisement, "<b>ad</b>\r\nx");
    ASSERT_TRUE(parts->Recommendations);
    EXPECT_EQ(*parts->Recommendations, (std::vector<std::string>{"", "<item>", "</item>"}));

    parts = ReadNewsDocument({"<!-- 1 -->", "[[ZareVirEve"});
    EXPECT_TRUE(parts->ShowAdvertisement);
    // The marker with no DATA block still shows an empty advertisement.
    EXPECT_EQ(parts->Advertisement, "") << "the strip shows an empty body";

    parts = ReadNewsDocument({"<!-- no -->", "[[DATA<b>ad</b>]]", "[[FRESS]]"});
    EXPECT_FALSE(parts->ShowAdvertisement);
    // With the switch off and no ZareVirEve line, the DATA block's text is not taken.
    EXPECT_EQ(parts->Advertisement, "");
    EXPECT_FALSE(parts->Recommendations) << "an empty block keeps the tree";
}

std::vector<std::string> Block(const std::string& text) {
    return SplitLines(text);
}

// Only caption and parent index are compared, which is the tree's shape.
std::vector<std::pair<std::string, int>> Shape(const std::vector<TRecommendationNode>& nodes) {
    std::vector<std::pair<std::string, int>> shape;
    for (const auto& n : nodes)
        shape.emplace_back(n.Record.Caption, n.Parent);
    return shape;
}

using ShapeList = std::vector<std::pair<std::string, int>>;

TEST(ParseRecommendations, ChainAndReversedOrder) {
    const std::string a = "<item><id>1</id><title>A</title></item>";
    const std::string b = "<item><id>2</id><pid>1</pid><title>B</title></item>";
    const std::string c = "<item><pid>2</pid><id>3</id><title>C</title></item>";
    EXPECT_EQ(Shape(ParseRecommendations(Block(a + "\r\n" + b + "\r\n" + c))),
              (ShapeList{{"A", -1}, {"B", 0}, {"C", 1}}));
    // Reversed, no node with the needed id has been read yet when each pid is looked up, so all
    // three stay on top.
    EXPECT_EQ(Shape(ParseRecommendations(Block(c + b + a))), (ShapeList{{"C", -1}, {"B", -1}, {"A", -1}}));
}

TEST(ParseRecommendations, ParentIsTheFirstInTreeOrder) {
    // Two nodes with id 7: the one that became a child of the first top node comes first in tree order.
    const std::string items = "<item><id>5</id><title>P</title></item>"
                              "<item><id>7</id><title>Top7</title></item>"
                              "<item><id>7</id><pid>5</pid><title>Child7</title></item>"
                              "<item><pid>7</pid><title>X</title></item>";
    // X's pid 7 picks Child7 at index 2, not Top7 at index 1, although Top7 was read first.
    EXPECT_EQ(Shape(ParseRecommendations(Block(items))),
              (ShapeList{{"P", -1}, {"Top7", -1}, {"Child7", 0}, {"X", 2}}));
}

TEST(ParseRecommendations, MissingIdsAndTheEnd) {
    const std::string items = "<item><title>NoId</title></item>"
                              "<item><id>4</id><title>Kid</title></item>"
                              "<item></item>"
                              "<item><title>Never</title></item>";
    const auto nodes = ParseRecommendations(Block(items));
    // Kid has no pid and lands under NoId, the node whose id is -1. The empty item ends the parse,
    // so Never is not read.
    EXPECT_EQ(Shape(nodes), (ShapeList{{"NoId", -1}, {"Kid", 0}}));
    EXPECT_EQ(nodes[0].Record.Id, -1);
    EXPECT_TRUE(ParseRecommendations(Block("no items at all")).empty());
    // Text with no item, or an item never closed, gives no nodes.
    EXPECT_TRUE(ParseRecommendations(Block("<item><title>open")).empty());
}

TEST(ParseRecommendations, FieldsAndCapacities) {
    std::string title = Gbk("书");
    while (title.size() < 63)
        title += 'a';
    // Trace: the 2-byte 书 plus 61 'a' fill 63 bytes, so 名 takes bytes 63 and 64.
    title += Gbk("名") + "tail"; // the double-byte character would straddle byte 64
    const std::string link = "http://x/" + std::string(300, 'l');
    const auto nodes = ParseRecommendations(Block("<item><link>" + link + "</link><title>" + title +
                                                  "</title><type>" + std::string(60, 't') +
                                                  "</type><pubdate>2010-02-08 12:00:00 +0800</pubdate>"
                                                  "<description>d</description></item>"));
    ASSERT_EQ(nodes.size(), 1u);
    const TRecommendation& r = nodes[0].Record;
    EXPECT_EQ(r.Caption, title);
    // Title keeps only the first 63 bytes, dropping the straddling character whole, while Caption
    // keeps the full title.
    EXPECT_EQ(r.Title, title.substr(0, 63));
    EXPECT_EQ(r.Link, link.substr(0, 255));
    EXPECT_EQ(r.Type, std::string(48, 't'));
    // Link is cut to 255 bytes, Type to 48 and PubDate to 20 characters, which ends just after the
    // time.
    EXPECT_EQ(r.PubDate, "2010-02-08 12:00:00 ");
    EXPECT_EQ(r.Description, "d");
}

TEST(FieldToId, Table) {
    const struct {
        const char* text;
        int id;
    } cases[] = {{"12", 12},  {" 1 2 ", 12}, {"-5", -5},          {"+7", 7},
                 {"", -1},    {"abc", -1},   {"99999999999", -1}, {"2147483647", 2147483647},
                 {"1.0", -1}, {"0x10", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(FieldToId(c.text), c.id) << c.text;
}

TEST(ParseRecommendations, HostileBlockIsBounded) {
    std::string items;
    for (size_t i = 0; i < kMaxRecommendations + 500; ++i)
        items += "<item><id>" + std::to_string(i) + "</id><pid>-9</pid></item>";
    EXPECT_EQ(ParseRecommendations(Block(items)).size(), kMaxRecommendations);
}

TEST(DefaultRecommendations, TwoEntries) {
    const auto nodes = DefaultRecommendations("http://home", "http://share");
    // Both defaults are top nodes with fixed captions; the second link is the share address passed
    // in.
    EXPECT_EQ(Shape(nodes), (ShapeList{{"WDXReader", -1}, {Gbk("资源分享"), -1}}));
    EXPECT_EQ(nodes[1].Record.Link, "http://share");
    EXPECT_EQ(nodes[1].Record.Id, -1);
    EXPECT_EQ(nodes[1].Record.ParentId, -1);
}

} // namespace
} // namespace wdx::test
