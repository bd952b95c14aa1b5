#include "book/ContentServer.h"
#include "book/BookWriter.h"
#include "book/Encrypt.h"
#include "common/AnsiCodec.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace wdx;
using wdx::test::TempDir;

namespace {

// A server over a book built from the given records (2, 3, …) and contents text.
struct Served {
    TempDir dir;
    Tdm_wdxServer server;
    TContentsModel model;
    std::vector<TContentItem*> servedNodes;

    explicit Served(const std::string& contents, const std::vector<std::string>& records = {},
                    const std::string& password = "") {
        TBookFields f;
        f.Password = password;
        TBookWriter w(f);
        w.SetContentsText(contents);
        for (const auto& r : records)
            w.AddRecord(r);
        auto book = std::make_unique<TWDXManage>(dir.Write("b.wdx", w.Build()));
        book->Open([&](TWDXManage&, std::string& p) { p = password; });
        server.SetBook(std::move(book));
        server.OnNodeServed = [this](TContentItem* item) { servedNodes.push_back(item); };
        server.LoadContents(contents, model);
    }
    std::string Get(const std::string& address) {
        TMemoryStream out;
        server.OnContent(address, out);
        return out.Data();
    }
};

std::string Tree(const TContentsModel& m) {
    std::string out;
    for (TContentNode* n : m.NodesInOrder()) {
        out += std::string(2 * n->Level(), ' ') + n->Text;
        out += n->Data ? " " + std::to_string(n->Data->RecordNo) + " " + n->Data->PathText() : " -";
        out += "\n";
    }
    return out;
}

} // namespace

TEST(LoadContents, FourLineExample) {
    Served s("<ul>\n<li><param name=\"name\" value=\"A\" id=\"2\"><param name=\"local\" "
             "value=\"a.htm\">\n</ul>\nx\n",
             {"page a"});
    EXPECT_EQ(Tree(s.model), "A 2 a.htm\n"); // "A" keeps its case although "a" occurs earlier in "param"
    TContentItem* item = s.server.FindItem("a.htm");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(s.Get("wdx://reader/A.HTM"), "page a"); // upper-case extension: no "<HTML>" prefix
    EXPECT_EQ(s.Get("wdx://reader/a.htm"), "<HTML>page a");
    ASSERT_EQ(s.model.Index.size(), 1u);
    EXPECT_EQ(s.model.Index[0].Item, item);
}

TEST(LoadContents, NestingRepeatsFoldersAliasesAndResources) {
    const std::string toc = "<html>\r\n<ul>\r\n"
                            "<li><param name=\"name\" value=\"Intro Page\" id=\"2\">\r\n"
                            "<param name=\"local\" value=\"Intro.htm\">\r\n"
                            "<ul>\r\n"
                            "<li><param name=\"name\" value=\"Part One\" id=\"3\">\r\n"
                            "<param name=\"local\" value=\"sub\\page.htm#p2\">\r\n"
                            "<ul>\r\n"
                            "<li><param name=\"name\" value=\"Deep\" id=\"2\">\r\n"
                            "<param name=\"local\" value=\"Intro.htm\">\r\n"
                            "</ul>\r\n"
                            "</ul>\r\n"
                            "<li><param name=\"name\" value=\"Folder\" id=\"-1\">\r\n"
                            "<param name=\"local\" value=\"\">\r\n"
                            "<li><param name=\"name\" value=\"\" id=\"4\">\r\n"
                            "<param name=\"local\" value=\"untitled.htm\">\r\n"
                            "<res value=\"img\\A.gif\">\r\n"
                            "<res value=\"doc\\a.zip#x\" id=\"4\">\r\n"
                            "<res value=\"more.htm\" id=\"3\">\r\n"
                            "</ul>\r\n"
                            "<li><param name=\"name\" value=\"Last\" id=\"2\">\r\n"
                            "<param name=\"local\" value=\"last.htm\">\r\n";
    Served s(toc, {"intro", "page two", "zip bytes"});
    EXPECT_EQ(Tree(s.model), "Intro Page 2 intro.htm\n"
                             "  Part One 3 sub\\page.htm#p2\n"
                             "    Deep 2 intro.htm\n"
                             "Folder -\n"
                             "Last 2 last.htm\n");
    // The repeated path: its second item lives under "[[1]=" + path; requests get the first.
    auto* first = static_cast<TContentItem*>(s.server.Items()->Get(StrCRC32("intro.htm")));
    auto* second = static_cast<TContentItem*>(s.server.Items()->Get(StrCRC32("[[1]=intro.htm")));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->Node->Text, "Intro Page");
    EXPECT_EQ(second->Node->Text, "Deep");
    EXPECT_EQ(s.server.FindItem("intro.htm"), first);
    // The anchor-less alias has no node; the anchored key has the node.
    TContentItem* alias = s.server.FindItem("sub/page.htm");
    ASSERT_NE(alias, nullptr);
    EXPECT_EQ(alias->Node, nullptr);
    EXPECT_EQ(alias->RecordNo, 3);
    EXPECT_EQ(alias->PathText(), "sub\\page.htm#p2");
    ASSERT_NE(s.server.FindItem("sub\\page.htm#p2"), nullptr);
    EXPECT_EQ(s.server.FindItem("sub\\page.htm#p2")->Node->Text, "Part One");
    // Resources: no id gives -1 and an empty body; non-pages are listed, cut at "#".
    ASSERT_EQ(s.model.Resources.size(), 2u);
    EXPECT_EQ(s.model.Resources[0].Text, "img\\a.gif");
    EXPECT_EQ(s.model.Resources[0].Item->RecordNo, -1);
    EXPECT_EQ(s.model.Resources[1].Text, "doc\\a.zip");
    EXPECT_EQ(s.Get("wdx://reader/img/a.gif"), "");
    EXPECT_EQ(s.Get("wdx://reader/doc/a.zip"), "zip bytes");
    // The last step of the lookup drops the first folder.
    EXPECT_EQ(s.server.FindItem("x\\img\\a.gif"), s.model.Resources[0].Item);
    // A resource line replaced the page item of more.htm: no crash, the resource answers.
    EXPECT_EQ(s.server.FindItem("more.htm")->Node, nullptr);
    // Sorted index, one line per item with a node.
    std::vector<std::string> index;
    for (const auto& l : s.model.Index)
        index.push_back(l.Text);
    EXPECT_EQ(index, (std::vector<std::string>{"Deep", "Intro Page", "Last", "Part One"}));
}

TEST(LoadContents, LastLineIsNeverInterpretedAndHookRuns) {
    const std::string entry =
        "<li><param name=\"name\" value=\"E\" id=\"2\"><param name=\"local\" value=\"e.htm\">";
    {
        Served s("<ul>\n" + entry, {"e"});
        EXPECT_TRUE(s.model.Roots.empty());
        EXPECT_EQ(s.server.Items()->Count(), 0);
    }
    {
        Served s("<ul>\n" + entry + "\n", {"e"}); // a final line break does not add a line
        EXPECT_TRUE(s.model.Roots.empty());
    }
    {
        // The last line can only be read as the local line of the entry above it.
        Served s(
            "<ul>\n<li><param name=\"name\" value=\"E\" id=\"2\">\n<param name=\"local\" value=\"e.htm\">",
            {"e"});
        EXPECT_EQ(Tree(s.model), "E 2 e.htm\n");
    }
    std::string many = "<ul>\n";
    for (int i = 0; i < 25; ++i)
        many += "line\n";
    Served s(many + "end");
    int calls = 0;
    s.server.OnProcessMessages = [&] { ++calls; };
    s.server.LoadContents(many + "end", s.model);
    EXPECT_EQ(calls, 2); // 26 lines walked: before the 10th and the 20th
}

TEST(OnContent, NotFoundUnreadableAndPrefixRules) {
    const std::string toc =
        "<ul>\n"
        "<li><param name=\"name\" value=\"P\" id=\"2\">\n<param name=\"local\" value=\"p.htm\">\n"
        "<li><param name=\"name\" value=\"Broken\" id=\"9\">\n<param name=\"local\" value=\"b.html\">\n"
        "<li><param name=\"name\" value=\"中文\" id=\"3\">\n<param name=\"local\" value=\"" +
        Utf8ToGbk("章节\\页.htm") + "\">\n</ul>\nend";
    Served s(toc, {"<p>p</p>", "<p>cn</p>"});
    const std::string notFound = s.Get("wdx://reader/nothing.htm");
    EXPECT_EQ(notFound, "<HTML><HEAD></HEAD><BODY><!--NODOC--></BODY><HTML>");
    EXPECT_EQ(notFound.size(), 50u);
    EXPECT_EQ(s.Get("wdx://reader/b.html"), "<HTML>"); // record 9 does not exist
    EXPECT_EQ(s.Get("wdx://reader/p.htm/"), "<HTML><p>p</p>");
    EXPECT_EQ(s.Get("wdx://reader/p.htm?key=abc"), "<p>p</p>"); // the suffix changes the extension
    EXPECT_EQ(s.Get("wdx://reader/P.HTM"), "<p>p</p>");         // extension compared with its case
    // Percent-encoded UTF-8 (as the engine sends it) and percent-encoded GBK both find the GBK path.
    EXPECT_EQ(s.Get("wdx://reader/%E7%AB%A0%E8%8A%82/%E9%A1%B5.htm"), "<HTML><p>cn</p>");
    EXPECT_EQ(s.Get("wdx://reader/" + Utf8ToGbk("章节/页.htm")), "<HTML><p>cn</p>");
    ASSERT_EQ(s.servedNodes.size(), 6u);
    EXPECT_EQ(s.servedNodes[0]->Node->Text, "Broken"); // reported even though the read failed
    EXPECT_EQ(s.servedNodes.back()->Node->Text, "中文");

    Tdm_wdxServer empty;
    TMemoryStream out;
    empty.OnContent("wdx://reader/p.htm", out);
    EXPECT_EQ(out.Size(), 0);
}

TEST(OnContent, AsciiLettersAreFoundInAnyCaseBesideChineseInEveryForm) {
    // Names whose Chinese character ends in a byte that is an ASCII capital in UTF-8 (图 is E5 9B BE, 癆
    // E7 99 86: read as GBK, "BE A" and "86 B" look like double-byte characters) or in GBK (癆 is B0 41).
    const std::string toc =
        "<ul>\n"
        "<li><param name=\"name\" value=\"Pic\" id=\"2\">\n<param name=\"local\" value=\"" +
        Utf8ToGbk("图A.gif") +
        "\">\n"
        "<li><param name=\"name\" value=\"Page\" id=\"3\">\n<param name=\"local\" value=\"" +
        Utf8ToGbk("目录\\癆B.htm") + "\">\n</ul>\nend";
    Served s(toc, {"GIF", "<p>page</p>"});
    struct Case {
        const char* what;
        std::string address;
        std::string body;
    };
    const Case cases[] = {
        {"UTF-8, capital after Chinese", "wdx://reader/%E5%9B%BEA.gif", "GIF"},
        {"UTF-8, small letter", "wdx://reader/%E5%9B%BEa.gif", "GIF"},
        {"UTF-8, all capitals", "wdx://reader/%E5%9B%BEA.GIF", "GIF"},
        {"UTF-8 bytes unencoded", "wdx://reader/" + std::string("图A.gif"), "GIF"},
        {"UTF-8 in a folder", "wdx://reader/%E7%9B%AE%E5%BD%95/%E7%99%86B.htm", "<HTML><p>page</p>"},
        {"UTF-8 below a folder of its own", "wdx://reader/x/%E7%9B%AE%E5%BD%95/%E7%99%86B.HTM",
         "<p>page</p>"},
        {"GBK, its trail byte a capital", "wdx://reader/%C4%BF%C2%BC/%B0AB.htm", "<HTML><p>page</p>"},
        {"GBK, capital after Chinese", "wdx://reader/%CD%BCA.gif", "GIF"},
        {"GBK trail byte made small is another character", "wdx://reader/%C4%BF%C2%BC/%B0ab.htm",
         "<HTML><HEAD></HEAD><BODY><!--NODOC--></BODY><HTML>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.Get(c.address), c.body) << c.what;
    // The window's own lookups take the decoded address as it is.
    EXPECT_NE(s.server.FindItem("\xE5\x9B\xBE"
                                "A.gif"),
              nullptr);
}

TEST(OnContent, WrongKeyGivesOnlyThePrefix) {
    TempDir dir;
    TBookFields f;
    f.Password = "right";
    TBookWriter w(f);
    const std::string toc = "<ul>\n<li><param name=\"name\" value=\"P\" id=\"2\">\n<param name=\"local\" "
                            "value=\"p.htm\">\n</ul>\n.";
    w.SetContentsText(toc);
    w.AddRecord("secret page");
    auto book = std::make_unique<TWDXManage>(dir.Write("k.wdx", w.Build()));
    book->Open([](TWDXManage&, std::string& p) { p = "right"; });
    book->SetPassword("wrong"); // as if the page could not be deciphered
    Tdm_wdxServer server;
    server.SetBook(std::move(book));
    TContentsModel model;
    server.LoadContents(toc, model);
    TMemoryStream out;
    server.OnContent("wdx://reader/p.htm", out);
    EXPECT_EQ(out.Data(), "<HTML>");
}

TEST(CommentURL, FieldsAndSignedChecksum) {
    Served s("x\ny");
    EXPECT_EQ(Tdm_wdxServer().CommentURL(), "");
    s.server.Book()->Header.Checksum = 0xFFFFFFFE;
    s.server.CommentHost = "c.test";
    EXPECT_EQ(s.server.CommentURL(), "http://c.test/q?cl=WDXReader3&vs=20100208&uid=0&wdxid=-2&dvs=20090626"
                                     "&wdxname=b&author=&maker=&comment=");
}

TEST(CommentURL, ValuesAreGbkAndEncodedWhereTheyWouldEndTheirField) {
    struct Case {
        const char* what;
        std::string file; // UTF-8, as the file system names it
        TBookFields fields;
        std::string query; // what follows "&dvs=20090626"
    };
    TBookFields untitled;
    TBookFields marks;
    marks.Title = Utf8ToGbk("书A&B#C?D%E");
    marks.Author = "x=y;z+1";
    marks.Maker = "a\r\nb";
    marks.Remark = Utf8ToGbk("备注");
    const Case cases[] = {
        {"no title, a Chinese file name", "书名.wdx", untitled,
         "&wdxname=" + Utf8ToGbk("书名") + "&author=&maker=&comment="},
        {"marks in every value", "m.wdx", marks,
         "&wdxname=" + Utf8ToGbk("书") +
             "A%26B%23C%3FD%25E&author=x%3Dy%3Bz%2B1&maker=a%0D%0Ab&comment=" + Utf8ToGbk("备注")},
    };
    for (const Case& c : cases) {
        TempDir dir;
        TBookWriter w(c.fields);
        w.SetContentsText("x\ny");
        auto book = std::make_unique<TWDXManage>(dir.Write(c.file, w.Build()));
        book->Open([](TWDXManage&, std::string&) {});
        book->Header.Checksum = 7;
        Tdm_wdxServer server;
        server.SetBook(std::move(book));
        server.CommentHost = "c.test";
        EXPECT_EQ(server.CommentURL(),
                  "http://c.test/q?cl=WDXReader3&vs=20100208&uid=0&wdxid=7&dvs=20090626" + c.query)
            << c.what;
    }
}

TEST(FullSearchRecord, CaseAndTrailBytes) {
    Served s("<ul>\n<li><param name=\"name\" value=\"P\" id=\"2\">\n<param name=\"local\" value=\"p.htm\">\n"
             "<res value=\"r.htm\" id=\"3\">\n</ul>\n.",
             {"x"});
    TContentItem* found = nullptr;
    EXPECT_TRUE(FullSearchRecord(*s.server.Items(), "hello", 2, "<b>HeLLo</b>", &found));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Node->Text, "P");
    EXPECT_TRUE(FullSearchRecord(*s.server.Items(), "hello", 3, "hello", &found));
    EXPECT_EQ(found, nullptr); // a resource has no node
    // 中文 is D6 D0 CE C4; "形" (D0 CE) spans its two characters and must not match.
    EXPECT_FALSE(FullSearchRecord(*s.server.Items(), Utf8ToGbk("形"), 2, Utf8ToGbk("中文"), &found));
    EXPECT_FALSE(FullSearchRecord(*s.server.Items(), "", 2, "anything", &found));
}

namespace {

std::string ServedEntry(const std::string& title, const std::string& path, int record = 2) {
    return "<li><param name=\"name\" value=\"" + title + "\" id=\"" + std::to_string(record) +
           "\">\n<param name=\"local\" value=\"" + path + "\">\n";
}

} // namespace

TEST(LoadContents, RepeatedPathsKeepTheirNumbersInLinearWork) {
    // 20,000 repeats of one path, interleaved with repeats of another, and a literal "[[5]=" key that
    // the fifth repeat has to step over.
    const int repeats = 20000;
    std::string toc = "<ul>\n" + ServedEntry("literal", "[[5]=same.htm");
    for (int n = 0; n <= repeats; ++n) {
        toc += ServedEntry("same " + std::to_string(n), "same.htm");
        if (n % 2 == 0) toc += ServedEntry("other " + std::to_string(n), "other.htm");
    }
    toc += "</ul>\nend\n";
    Tdm_wdxServer server(nullptr);
    TContentsModel model;
    server.NewItems();
    server.LoadContents(toc, model);

    auto at = [&](const std::string& key) {
        auto* item = static_cast<TContentItem*>(server.Items()->Get(StrCRC32(key)));
        return item && item->Node ? item->Node->Text : std::string("(none)");
    };
    EXPECT_EQ(at("same.htm"), "same 0");
    EXPECT_EQ(at("[[5]=same.htm"), "literal");
    for (int n = 1; n <= repeats; ++n) {
        // The n-th repeat lives under "[[n]=", one further once the literal key is passed.
        const std::string key = "[[" + std::to_string(n < 5 ? n : n + 1) + "]=same.htm";
        ASSERT_EQ(at(key), "same " + std::to_string(n)) << key;
    }
    EXPECT_EQ(at("other.htm"), "other 0");
    EXPECT_EQ(at("[[1]=other.htm"), "other 2");
    EXPECT_EQ(at("[[" + std::to_string(repeats / 2) + "]=other.htm"), "other " + std::to_string(repeats));
    EXPECT_EQ(server.Items()->Count(), 1 + (repeats + 1) + (repeats / 2 + 1));
    EXPECT_EQ(model.Index.size(), static_cast<size_t>(1 + (repeats + 1) + (repeats / 2 + 1)));
    // A probe from 1 for every repeat would look up about 200 million keys.
    EXPECT_LT(server.Items()->Lookups(), 4u * server.Items()->Count());
}

TEST(LoadContents, HundredThousandLevelsNestAndFreeWithoutRecursion) {
    const int levels = 100000;
    std::string toc;
    for (int i = 0; i < levels; ++i)
        toc += "<ul>\n" + ServedEntry("L" + std::to_string(i), "d" + std::to_string(i) + ".htm");
    // Half the lists close: the next entry climbs back to the level the open lists give it.
    for (int i = 0; i < levels / 2; ++i)
        toc += "</ul>\n";
    toc += ServedEntry("back", "back.htm") + "end\n";

    Tdm_wdxServer server(nullptr);
    server.NewItems();
    auto model = std::make_unique<TContentsModel>();
    server.LoadContents(toc, *model);
    ASSERT_EQ(model->Roots.size(), 1u);
    const std::vector<TContentNode*> order = model->NodesInOrder();
    ASSERT_EQ(order.size(), static_cast<size_t>(levels + 1));
    for (int i = 0; i < levels; ++i) {
        ASSERT_EQ(order[i]->Text, "L" + std::to_string(i));
        ASSERT_EQ(order[i]->Level(), i);
        ASSERT_EQ(order[i]->Parent, i ? order[i - 1] : nullptr);
        ASSERT_EQ(order[i]->Data, server.FindItem("d" + std::to_string(i) + ".htm"));
    }
    const TContentNode* back = order[levels];
    EXPECT_EQ(back->Text, "back");
    EXPECT_EQ(back->Level(), levels / 2 - 1);
    EXPECT_EQ(back->Parent, order[levels / 2 - 2]);
    EXPECT_EQ(back->Row, 1);
    EXPECT_EQ(model->PrevInOrder(back), order[levels - 1]); // the deepest node of the sibling before it
    EXPECT_EQ(model->NextInOrder(order[levels - 1]), back);
    EXPECT_EQ(model->Index.size(), static_cast<size_t>(levels + 1));
    model.reset(); // a recursive free of 100,000 levels would overflow the stack here
}

TEST(FindItem, QueryOrFragmentIsDroppedOnlyWhenThePathAsWrittenIsNotInTheBook) {
    // "q.css?v=1" is a file of that very name; "q.css" is another one.
    const std::string toc = "<ul>\n" + ServedEntry("P", "p.htm") +
                            "<res value=\"a.css\" id=\"3\">\n"
                            "<res value=\"dir\\a.css\" id=\"4\">\n"
                            "<res value=\"q.css\" id=\"3\">\n"
                            "<res value=\"q.css?v=1\" id=\"4\">\n"
                            "</ul>\nend";
    Served s(toc, {"<p>p</p>", "a { }", "dir a { }"});
    struct Case {
        std::string address;
        std::string body;
    };
    const std::string notFound = Tdm_wdxServer::kNotFoundPage;
    for (const Case& c : std::vector<Case>{
             {"a.css?v=1", "a { }"},
             {"a.css#x", "a { }"},
             {"dir/a.css?2022.1", "dir a { }"},
             {"DIR/A.CSS?V=1#top", "dir a { }"},
             {"x/a.css?v=2", "a { }"},   // the first folder dropped, then the query
             {"q.css?v=1", "dir a { }"}, // the literal name wins over the cut one
             {"q.css?v=2", "a { }"},
             {"p.htm?key=abc", "<p>p</p>"},
             {"p.htm?key=abc#x", "<p>p</p>"},
             {"a.css?", "a { }"},
             {"b.css?v=1", notFound},
             {"?v=1", notFound},
         }) {
        EXPECT_EQ(s.Get("wdx://reader/" + c.address), c.body) << c.address;
    }
}
