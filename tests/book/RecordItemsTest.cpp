/*
 * Checks that TRecordItems, walking a contents text for only the records asked for, gives each
 * record the same content item as a full load of the contents through the content server. Hits
 * renders the items of a range of records as one text per record, so both sides compare with a
 * single equality. ExpectSameAsTheFullLoad compares a whole range, then each record asked for
 * alone with a repeat. Hand-written contents pin the full load's own answers, and a seeded
 * generator builds a thousand more contents from the pieces that decide where items go.
 */
#include "book/RecordItems.h"
#include "book/ContentServer.h"
#include "book/FullTextSearch.h"
#include "common/AnsiCodec.h"
#include "support/LoadedContents.h"

#include <gtest/gtest.h>

#include <random>

using namespace wdx;
using wdx::test::LoadedContents;

namespace {

// Builds one contents entry: the title and record id on the first param line, the page path on the
// second, each ended by LF.
std::string ItemEntry(const std::string& title, const std::string& path, const std::string& id) {
    return "<li><param name=\"name\" value=\"" + title + "\" id=\"" + id +
           "\">\n<param name=\"local\" value=\"" + path + "\">\n";
}

// A resource line on a path; its id defaults to 9, outside the records the hand-written cases look
// at.
std::string Res(const std::string& path, const std::string& id = "9") {
    return "<res value=\"" + path + "\" id=\"" + id + "\">\n";
}

// For every record from first to last: the title and path of the item a search hit of that record gets
// from these items, or "-".
std::string Hits(const TIntHash& items, int32_t first, int32_t last) {
    // Both sides are looked up through a table built the same way, so any difference comes from
    // the items themselves.
    const TRecordItemTable table(items);
    std::string out;
    for (int32_t r = first; r <= last; ++r) {
        const TContentItem* item = table.Find(r);
        // A record without an item prints "-", so an item found on one side and missing on the
        // other shows up as differing text.
        out += std::to_string(r) + "=" + (item ? item->Node->Text + " " + item->PathText() : "-") + "\n";
    }
    return out;
}

// The hits of the full load against those of the walk for records asked for (the others are left out).
void ExpectSameAsTheFullLoad(const std::string& toc, int32_t last) {
    LoadedContents full(toc);
    std::vector<int32_t> all;
    // The range starts at -2 so that negative numbers are compared as well as those the ids name.
    for (int32_t r = -2; r <= last; ++r)
        all.push_back(r);
    EXPECT_EQ(Hits(TRecordItems(toc, all).Items(), -2, last), Hits(*full.server.Items(), -2, last)) << toc;
    // Asked for one record alone, in a list with repeats, the walk finds the same item.
    for (int32_t r = -2; r <= last; ++r) {
        // Asking for {r, r} checks that a repeated request still yields one item, as the size
        // check below requires.
        const TRecordItems walked(toc, {r, r});
        const TRecordItemTable one(walked.Items());
        const TContentItem* expected = TRecordItemTable(*full.server.Items()).Find(r);
        const TContentItem* found = one.Find(r);
        ASSERT_EQ(found != nullptr, expected != nullptr) << r << "\n" << toc;
        if (found) {
            EXPECT_EQ(found->Node->Text, expected->Node->Text);
            EXPECT_EQ(found->PathText(), expected->PathText());
        }
        // One entry when the record has an item and none otherwise: the walk keeps nothing for
        // records not asked for and no second copy for the repeat.
        EXPECT_EQ(one.Size(), found ? 1u : 0u);
    }
}

} // namespace

TEST(RecordItems, TheItemASearchHitGetsFromTheFullLoad) {
    // The titles are turned into GBK, so the contents and the expected hits hold the same bytes
    // the loader compares.
    const std::string first = Utf8ToGbk("第一章 总论"), again = Utf8ToGbk("再见第一章"),
                      third = Utf8ToGbk("第三节");
    struct Case {
        const char* what;
        std::string toc;
        std::string hits; // of records 2..4, from the full load
    } cases[] = {
        {"a record under several entries: the first in contents order",
         "<ul>\n" + ItemEntry(first, "a.htm", "2") + "<ul>\n" + ItemEntry(again, "b.htm", "2") + "</ul>\n" +
             ItemEntry(third, "c.htm", "3") + "</ul>\nend\n",
         "2=" + first + " a.htm\n3=" + third + " c.htm\n4=-\n"},
        {"a resource line displaces the first entry's item: the next entry of the record",
         ItemEntry("One", "a.htm", "2") + ItemEntry("Two", "b.htm", "2") + Res("a.htm") + "end\n",
         "2=Two b.htm\n3=-\n4=-\n"},
        {"a resource line before the entry: the entry takes a repeat key and stays",
         Res("a.htm") + ItemEntry("One", "a.htm", "2") + Res("x.gif") + "end\n", "2=One a.htm\n3=-\n4=-\n"},
        {"repeats of a path, the first displaced, a literal repeat key in the way",
         ItemEntry("Lit", "[[1]=p.htm", "4") + ItemEntry("P0", "p.htm", "2") + ItemEntry("P1", "p.htm", "3") +
             ItemEntry("P2", "p.htm", "3") + Res("p.htm") + Res("[[2]=p.htm") + "end\n",
         "2=-\n3=P2 p.htm\n4=Lit [[1]=p.htm\n"},
        {"an anchor's alias holds the page's key: the page's entry takes a repeat key a resource cannot "
         "reach",
         ItemEntry("Anchor", "Q.HTM#Sec", "3") + ItemEntry("Page", "q.htm", "2") + Res("q.htm") + "end\n",
         "2=Page q.htm\n3=Anchor q.htm#sec\n4=-\n"},
        {"groups, missing titles, ids that are no number, upper-case markup, CR line ends",
         "<UL>\r<LI><PARAM NAME=\"name\" VALUE=\"G\" ID=\"-1\">\r<PARAM NAME=\"local\" VALUE=\"\">\r" +
             ItemEntry("", "n.htm", "4") + ItemEntry("Zero", "z.htm", "x2") +
             ItemEntry("Four", "f.htm", " 4") + ItemEntry("Big", "b.htm", "2147483648") +
             ItemEntry("Tail", "t.htm", "4") + "</UL>\r\nend",
         "2=-\n3=-\n4=Tail t.htm\n"},
        {"the last line is never read on its own",
         ItemEntry("Kept", "k.htm", "2") + "<li><param name=\"name\" "
                                           "value=\"Lost\" id=\"3\"><param "
                                           "name=\"local\" value=\"l.htm\">",
         "2=Kept k.htm\n3=-\n4=-\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadedContents full(c.toc);
        // The expected hits fix the full load's answers for records 2 to 4; the walk is then held
        // to the full load over -2 to 5.
        EXPECT_EQ(Hits(*full.server.Items(), 2, 4), c.hits);
        ExpectSameAsTheFullLoad(c.toc, 5);
    }
}

TEST(RecordItems, RandomContentsGiveTheFullLoadsItems) {
    // Lines drawn from the pieces that decide where items go: repeated and anchored paths, resource lines
    // on the same paths, repeat keys written out, lists, groups, bare lines and line ends of every kind.
    const std::vector<std::string> paths = {"a.htm",      "A.HTM",   "b.htm#x", "b.htm",
                                            "[[1]=a.htm", "c.html#", "d.gif"};
    // An empty title and titles differing only in case or script are included, since a title is
    // part of what the hits compare.
    const std::vector<std::string> titles = {"T", Utf8ToGbk("标题"), "", "t"};
    const std::vector<std::string> ids = {"2", "3", "4", "5", "6", "7", "8", "-1", "x"};
    // LF, CRLF and a bare CR are mixed within one contents, so line splitting is exercised on
    // every kind of end.
    const std::vector<std::string> breaks = {"\n", "\r\n", "\r"};
    // A fixed seed builds the same thousand contents on every run, so a failure reproduces.
    std::mt19937 random(20240611);
    auto pick = [&](const std::vector<std::string>& v) { return v[random() % v.size()]; };
    for (int round = 0; round < 1000; ++round) {
        std::string toc;
        const int lines = 1 + static_cast<int>(random() % 30);
        for (int i = 0; i < lines; ++i) {
            // Three of eight draws give a whole entry; each of the other five gives one of list
            // open, list close, resource line, lone local param or bare text.
            switch (random() % 8) {
            case 0:
                toc += "<ul>";
                break;
            case 1:
                toc += "</ul>";
                break;
            case 2:
                toc += "<res value=\"" + pick(paths) + "\" id=\"" + pick(ids) + "\">";
                break;
            case 3:
                toc += "<param name=\"local\" value=\"" + pick(paths) + "\">";
                break;
            case 4:
                toc += "text";
                break;
            default:
                toc += "<li><param name=\"name\" value=\"" + pick(titles) + "\" id=\"" + pick(ids) + "\">";
                // Half the entries break between their two params, the rest keep both on one line.
                if (random() % 2) toc += pick(breaks);
                toc += "<param name=\"local\" value=\"" + pick(paths) + "\">";
            }
            toc += pick(breaks);
        }
        ExpectSameAsTheFullLoad(toc, 9);
        // Stops at the first failing contents, so the output shows one failing text rather than
        // hundreds.
        if (HasFailure()) return;
    }
}
