#include "book/FullTextSearch.h"
#include "book/BookWriter.h"
#include "book/ContentServer.h"
#include "common/AnsiCodec.h"
#include "support/SearchFixture.h"

#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <thread>

using namespace wdx;
using namespace wdx::test;

namespace {

// What the search showed before it had worker threads: one pass over the records with today's
// per-record callback, the key read afresh at every record.
struct Reference {
    std::vector<Line> Lines;
    std::vector<Tick> Ticks;
};
Reference SequentialSearch(Book& b, std::function<std::string(int32_t)> keyAt) {
    Reference ref;
    b.Reader().EnumRecords([&](TWDXManage& r, bool& stop, const std::string& data, int32_t n) {
        const std::string key = FullSearchKey(keyAt(n));
        stop = key.empty();
        TContentItem* found = nullptr;
        if (FullSearchRecord(*b.server.Items(), key, n, data, &found) && found)
            ref.Lines.push_back({n, found->Node->Text});
        if (n % 50 == 0)
            ref.Ticks.push_back({key, n, r.Header.EntryCount, static_cast<int32_t>(ref.Lines.size())});
    });
    return ref;
}

// 600 pages of mixed GBK and ASCII: some with two contents entries, some only resources, two unreadable,
// one large.
std::vector<Page> ManyPages() {
    std::vector<Page> pages;
    for (int i = 0; i < 600; ++i) {
        Page p;
        p.Body = "<html><head><title>Page " + std::to_string(i) + "</title></head><body>";
        if (i % 3 == 0) p.Body += Utf8ToGbk("中文"); // D6 D0 CE C4: "形" (D0 CE) straddles it
        if (i % 11 == 0) p.Body += Utf8ToGbk("变形");
        if (i % 7 == 0) p.Body += "\x81\x41xyz"; // 丂: its trail byte is 'A'
        if (i % 13 == 0) p.Body += "Needle";
        if (i % 17 == 0) p.Body += "<TABLE><tr><td>x</td></tr></TABLE>";
        if (i == 487) p.Body += "rare-WORD";
        // One slow record: the workers after it finish first, and a key edit finds it still in work.
        if (i == 300) p.Body += std::string(3 << 20, 'x');
        p.Body += "</body></html>";
        p.Nodes = i % 19 == 0 ? 0 : (i % 5 == 0 ? 2 : 1);
        p.Unreadable = i == 48 || i == 301; // records 50 and 303: no line and no progress tick
        pages.push_back(std::move(p));
    }
    return pages;
}

void RunToEnd(TFullTextSearch& s, Observed& o, const std::string& key) {
    o.Attach(s);
    EXPECT_TRUE(s.Start(key));
    s.Wait();
}

} // namespace

// The reference walk itself, against results counted by hand from ManyPages (page i is record i + 2; pages
// with i % 19 == 0 have no contents entry, records 50 and 303 cannot be read).
TEST(FullTextSearch, TheReferenceFindsWhatThePagesHold) {
    EXPECT_EQ(FullSearchKey("  Needle\t"), "needle");
    EXPECT_EQ(FullSearchKey("\x81\x41XYZ"), "\x81\x41xyz");
    EXPECT_EQ(FullSearchKey("   "), "");
    Book b(ManyPages(), "pw");
    const Reference rare = SequentialSearch(b, [](int32_t) { return std::string("RARE-word"); });
    EXPECT_EQ(rare.Lines, (std::vector<Line>{{489, Utf8ToGbk("第489页")}}));
    // 变形 on pages 0, 11, ..., 594 (55), without 0, 209 and 418 (no entry).
    const Reference shape = SequentialSearch(b, [](int32_t) { return Utf8ToGbk("变形"); });
    ASSERT_EQ(shape.Lines.size(), 52u);
    EXPECT_EQ(shape.Lines[0], (Line{13, Utf8ToGbk("第13页")}));
    EXPECT_EQ(shape.Lines[1], (Line{24, Utf8ToGbk("第24页")}));
    EXPECT_EQ(shape.Lines.back(), (Line{596, Utf8ToGbk("第596页")}));
    // "Axyz" is in no page: 丂's trail byte is no letter.
    EXPECT_TRUE(SequentialSearch(b, [](int32_t) { return std::string("Axyz"); }).Lines.empty());
}

TEST(FullTextSearch, KeyTableMatchesTheSequentialWalkForEveryWorkerCount) {
    Book b(ManyPages(), "pw");
    const std::vector<std::string> keys = {
        "needle",        "NEEDLE",      "  Needle\t", "<table>", "page 1", "rare-word", Utf8ToGbk("中文"),
        Utf8ToGbk("形"), // only where 变形 is, never across 中文
        "\x81\x41XYZ",   // 丂 in a key keeps its trail byte; the ASCII after it is lower-cased
        "Axyz",          // would only match if 丂's trail byte were taken for a letter
        "title",         "no such text"};
    for (const auto& key : keys) {
        const Reference ref = SequentialSearch(b, [&](int32_t) { return key; });
        for (unsigned threads : {1u, 3u, 8u}) {
            SCOPED_TRACE(GbkToUtf8(key) + " on " + std::to_string(threads) + " workers");
            TFullTextSearch s(b.Reader(), *b.server.Items(), threads);
            Observed o;
            RunToEnd(s, o, key);
            EXPECT_EQ(o.Lines, ref.Lines);
            EXPECT_EQ(o.Ticks, ref.Ticks);
            EXPECT_EQ(o.Ends, std::vector<int32_t>{static_cast<int32_t>(ref.Lines.size())});
            EXPECT_FALSE(o.OnOwnerThread);
            EXPECT_EQ(s.Results().size(), ref.Lines.size());
        }
    }
    // The trail-byte keys have to tell something apart: "形" only where 变形 is, "Axyz" nowhere.
    size_t withBianXing = 0;
    for (int i = 0; i < 600; i += 11)
        withBianXing += i % 19 != 0;
    EXPECT_EQ(SequentialSearch(b, [](int32_t) { return Utf8ToGbk("形"); }).Lines.size(), withBianXing);
    EXPECT_TRUE(SequentialSearch(b, [](int32_t) { return "Axyz"; }).Lines.empty());
}

TEST(FullTextSearch, CapitalsAndMarkupAndNodelessRecords) {
    Book b({{"<p>hello world</p>"}, {"<b>plain</b>"}, {"<TABLE>x</TABLE>"}, {"hello again", 0}});
    TFullTextSearch s(b.Reader(), *b.server.Items());
    struct Case {
        std::string key;
        std::vector<int32_t> records;
    };
    for (const Case& c : std::vector<Case>{{"HELLO", {2}}, // record 5 matches but has no contents node
                                           {"table", {4}},
                                           {"<B>", {3}},
                                           {"World</P>", {2}}}) {
        Observed o;
        RunToEnd(s, o, c.key);
        std::vector<int32_t> got;
        for (const auto& hit : s.Results())
            got.push_back(hit.RecordNo);
        EXPECT_EQ(got, c.records) << c.key;
    }
}

// Pages are compared in the character set they declare: the typed key (GBK) is converted for UTF-8 pages.
TEST(FullTextSearch, Utf8PagesAreSearchedInUtf8) {
    const std::string utf8Head = "<html><head><meta charset=\"UTF-8\"></head><body>";
    const std::string gbkHead = "<html><head><meta http-equiv=\"Content-Type\" "
                                "content=\"text/html; charset=gb2312\"></head><body>";
    Book b({
        {utf8Head + "曲曲折折的荷塘上面。Lotus</body></html>"},                   // 2
        {Utf8ToGbk(gbkHead + "曲曲折折的荷塘上面。荷叶</body></html>")},          // 3
        {Utf8ToGbk("<html><body>荷塘 LOTUS 月色</body></html>")},                 // 4: declares nothing
        {utf8Head + "caf\xC3\xA9x</body></html>"},                                // 5: é is C3 A9, GBK's 茅
        {"<html><head><META CHARSET=utf8></head><body>月色 Lotus</body></html>"}, // 6
    });
    struct Case {
        std::string key; // typed, UTF-8 here
        std::vector<int32_t> records;
    };
    for (const Case& c : std::vector<Case>{
             {"荷塘", {2, 3, 4}},
             {"lotus", {2, 4, 6}},
             {"面。lotus", {2}},
             {"CAFé", {5}},
             {"茅", {}},  // the bytes of é in a UTF-8 page are no GBK character
             {"茅x", {}}, // nor is é followed by a letter
             {"月色", {4, 6}},
         }) {
        const std::string key = Utf8ToGbk(c.key);
        std::vector<int32_t> sequential;
        for (const Line& l : SequentialSearch(b, [&](int32_t) { return key; }).Lines)
            sequential.push_back(l.Record);
        EXPECT_EQ(sequential, c.records) << c.key;
        TFullTextSearch s(b.Reader(), *b.server.Items());
        Observed o;
        RunToEnd(s, o, key);
        std::vector<int32_t> got;
        for (const auto& hit : s.Results())
            got.push_back(hit.RecordNo);
        EXPECT_EQ(got, c.records) << c.key;
    }
}

TEST(FullTextSearch, BookOfTwoEntriesEndsAtOnceWithNothing) {
    Book b({});
    ASSERT_EQ(b.Reader().Header.EntryCount, 2);
    TFullTextSearch s(b.Reader(), *b.server.Items());
    Observed o;
    RunToEnd(s, o, "k");
    EXPECT_TRUE(o.Lines.empty());
    EXPECT_TRUE(o.Ticks.empty());
    EXPECT_EQ(o.Ends, std::vector<int32_t>{0});
    EXPECT_FALSE(s.Running());
}

TEST(FullTextSearch, EmptyKeyStartsNothing) {
    Book b({{"x"}});
    TFullTextSearch s(b.Reader(), *b.server.Items());
    Observed o;
    o.Attach(s);
    EXPECT_FALSE(s.Start(" \t "));
    s.Wait();
    EXPECT_TRUE(o.Ends.empty());
}

TEST(FullTextSearch, StopKeepsWhatWasFoundUpToTheStop) {
    Book b(ManyPages());
    const Reference all = SequentialSearch(b, [](int32_t) { return "title"; });
    TFullTextSearch s(b.Reader(), *b.server.Items());
    Observed o;
    o.Attach(s);
    // Asked from the progress report of record 100: nothing after it comes.
    s.OnProgress = [&](const TSearchProgress& p) {
        if (p.RecordNo == 100) s.RequestStop();
    };
    ASSERT_TRUE(s.Start("title"));
    s.Wait();
    std::vector<Line> expected;
    for (const auto& l : all.Lines)
        if (l.Record <= 100) expected.push_back(l);
    EXPECT_EQ(o.Lines, expected);
    EXPECT_EQ(o.Ends, std::vector<int32_t>{static_cast<int32_t>(expected.size())});
    EXPECT_EQ(s.Results().size(), expected.size());
    EXPECT_FALSE(s.Running());
}

TEST(FullTextSearch, StopFromTheOwnerWaitsAndKeepsAPrefix) {
    Book b(ManyPages());
    const Reference all = SequentialSearch(b, [](int32_t) { return "title"; });
    TFullTextSearch s(b.Reader(), *b.server.Items(), 2);
    Observed o;
    o.Attach(s);
    std::atomic<bool> delivered{false};
    s.OnResult = [&](const TSearchHit& h) {
        o.Lines.push_back({h.RecordNo, h.Item->Node->Text});
        delivered = true;
    };
    ASSERT_TRUE(s.Start("title"));
    while (!delivered)
        std::this_thread::yield();
    s.Stop();
    // Nothing arrives after Stop has returned, and the end was reported once, counting what was kept.
    ASSERT_EQ(o.Ends.size(), 1u);
    ASSERT_LE(o.Lines.size(), all.Lines.size());
    EXPECT_EQ(o.Lines, std::vector<Line>(all.Lines.begin(), all.Lines.begin() + o.Lines.size()));
    EXPECT_EQ(o.Ends[0], static_cast<int32_t>(o.Lines.size()));
    EXPECT_EQ(s.Results().size(), o.Lines.size());
}

TEST(FullTextSearch, KeyEditTakesEffectAtTheNextRecord) {
    Book b(ManyPages());
    const std::string first = Utf8ToGbk("中文");
    struct Case {
        std::string name;
        std::function<std::optional<std::string>(int32_t tick)> editAt; // the key typed after a tick
        unsigned threads;
    };
    const std::vector<Case> cases = {
        {"one edit",
         [](int32_t t) { return t == 250 ? std::optional<std::string>("  NEEDLE ") : std::nullopt; }, 0},
        {"GBK edit", [](int32_t t) { return t == 250 ? std::optional(Utf8ToGbk("形")) : std::nullopt; }, 0},
        {"cleared", [](int32_t t) { return t == 250 ? std::optional<std::string>(" ") : std::nullopt; }, 0},
        // Work done ahead with an old key must never be delivered under a new one.
        {"every tick", [&](int32_t t) { return std::optional(t % 100 ? std::string("needle") : first); }, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFullTextSearch s(b.Reader(), *b.server.Items(), c.threads);
        Observed o;
        o.Attach(s);
        std::vector<std::pair<int32_t, std::string>> edits; // after which record, which key
        auto tick = s.OnProgress;
        s.OnProgress = [&](const TSearchProgress& p) {
            tick(p);
            if (auto key = c.editAt(p.RecordNo)) {
                edits.emplace_back(p.RecordNo, *key);
                s.SetKey(*key);
            }
        };
        ASSERT_TRUE(s.Start(first));
        s.Wait();
        ASSERT_FALSE(edits.empty());
        // The sequential search read the key afresh at every record: the last edit before it counts.
        const Reference ref = SequentialSearch(b, [&](int32_t n) {
            std::string key = first;
            for (const auto& [after, typed] : edits)
                if (after < n) key = typed;
            return key;
        });
        EXPECT_EQ(o.Lines, ref.Lines);
        EXPECT_EQ(o.Ticks, ref.Ticks);
        EXPECT_EQ(o.Ends, std::vector<int32_t>{static_cast<int32_t>(ref.Lines.size())});
    }
}

TEST(FullTextSearch, RestartForgetsTheEarlierResults) {
    Book b(ManyPages());
    TFullTextSearch s(b.Reader(), *b.server.Items());
    ASSERT_TRUE(s.Start("title"));
    ASSERT_TRUE(s.Start("rare-word")); // stops and waits for the first search
    s.Wait();
    ASSERT_EQ(s.Results().size(), 1u);
    EXPECT_EQ(s.Results()[0].RecordNo, 489);
}

TEST(FullTextSearch, DestroyingWhileRunningWaitsForTheWorkers) {
    Book b(ManyPages());
    for (int round = 0; round < 20; ++round) {
        std::atomic<int> ends{0};
        std::atomic<int> seen{0};
        {
            TFullTextSearch s(b.Reader(), *b.server.Items(), 4);
            s.OnResult = [&](const TSearchHit& h) { seen += h.Item->RecordNo > 0; };
            s.OnEnd = [&](int32_t) { ++ends; };
            ASSERT_TRUE(s.Start("title"));
            // Destroyed at once, after a few results, or mid-way through a key change.
            if (round % 3 == 1)
                while (seen < round)
                    std::this_thread::yield();
            if (round % 3 == 2) s.SetKey("needle");
        }
        EXPECT_EQ(ends, 1) << round; // reported before the destructor returned
    }
}

TEST(RecordItemTable, FirstItemWithANodeInInsertionOrder) {
    Book b({{"a", 2}, {"b", 0}, {"c", 1}});
    TRecordItemTable t(*b.server.Items());
    for (int32_t record : {2, 3, 4, 5, -1}) {
        TContentItem* expected = nullptr;
        FullSearchRecord(*b.server.Items(), "x", record, "x", &expected);
        EXPECT_EQ(t.Find(record), expected) << record;
    }
    ASSERT_NE(t.Find(2), nullptr);
    EXPECT_EQ(t.Find(2)->Node->Text, Utf8ToGbk("第2页"));
    EXPECT_EQ(t.Find(3), nullptr); // a resource has no node
}

TEST(WDXManage, StoredReadThenDecodeEqualsReadDataByStream) {
    Book b({{std::string(10, 'x')}, {std::string(5000, 'y') + "z"}}, "secret");
    for (int32_t n : {0, 1, 2, 3, 4, -1, 99}) {
        TMemoryStream whole, split;
        uint32_t crc = 0;
        const bool a = b.Reader().ReadDataByStream(n, whole);
        const bool c = b.Reader().ReadStoredRecord(n, split, crc) && b.Reader().DecodeRecord(split, crc);
        EXPECT_EQ(a, c) << n;
        if (a) {
            EXPECT_EQ(whole.Data(), split.Data()) << n;
        }
    }
    TMemoryStream stored;
    uint32_t crc = 0;
    ASSERT_TRUE(b.Reader().ReadStoredRecord(2, stored, crc));
    EXPECT_FALSE(b.Reader().DecodeRecord(stored, crc ^ 1)); // a checksum mismatch reads as failure
}
