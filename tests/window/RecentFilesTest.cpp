// The address history and search history files, and the address-list rules.
#include "window/RecentFiles.h"

#include "common/AnsiCodec.h"
#include "common/AtomicFile.h"
#include "support/GbkLiteral.h"
#include "support/RunProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include <string>
#include <vector>

namespace wdx::test {
namespace {

using Items = std::vector<std::string>;

// Wraps a std::string path as a QString for the RecentFiles functions; fromStdString reads the
// bytes as UTF-8, so every call site passes its TempDir path through this one conversion.
QString Q(const std::string& path) {
    return QString::fromStdString(path);
}

// The expected text shows the saved layout: a [URLs] section with one urlN key per kept entry,
// numbered from 0 with no gaps, then Count, each line ending in CRLF. All three spellings of
// about:blank are dropped whatever their case, so seven items give Count=4, and the kept item at
// index 5 is written as url3.
TEST(RecentUrlsTest, RoundTripKeepsGbkBytesAndSkipsAboutBlank) {
    TempDir dir;
    const std::string file = dir.File("RURLs.dat");
    const Items items = {G("/书/小说.wdx"), "http://a.test",       "ABOUT:blank",
                         "about:blank",     G("C:\\文档\\誠.wdx"), "http://b.test/?q=" + G("中文"),
                         "About:Blank"};
    ASSERT_TRUE(SaveRecentURLs(Q(file), items));
    EXPECT_EQ(ReadFile(file), "[URLs]\r\nurl0=" + G("/书/小说.wdx") +
                                  "\r\nurl1=http://a.test\r\nurl2=" + G("C:\\文档\\誠.wdx") +
                                  "\r\nurl3=http://b.test/?q=" + G("中文") + "\r\nCount=4\r\n");

    // loaded starts non-empty to show that a load replaces the vector's contents instead of
    // appending to them.
    Items loaded = {"left over"};
    ASSERT_TRUE(LoadRecentURLs(Q(file), loaded));
    EXPECT_EQ(loaded, (Items{items[0], items[1], items[4], items[5]}));
}

TEST(RecentUrlsTest, ShorterListKeepsTheRestOfTheFile) {
    TempDir dir;
    // The file has a comment line, an earlier section that also holds a url0 key, a Note key
    // inside [URLs] and a trailing section, so the save has to touch only urlN and Count inside
    // [URLs].
    const std::string file = dir.Write("RURLs.dat", "; history\r\n[Other]\r\nurl0=keep me\r\n\r\n[URLs]\r\n"
                                                    "Count=3\r\nurl0=http://a.test\r\nurl1=http://b.test\r\n"
                                                    "url2=http://c.test\r\nNote=x\r\n\r\n[Last]\r\nk=v\r\n");
    // Two items, one of them about:blank, leave one address: Count becomes 1, url0 is rewritten in
    // place, and url1 and url2 are deleted while Note and the blank line before [Last] stay.
    ASSERT_TRUE(SaveRecentURLs(Q(file), {"http://new.test", "about:blank"}));
    // The keys beyond the new count go; other keys and sections stay.
    EXPECT_EQ(ReadFile(file), "; history\r\n[Other]\r\nurl0=keep me\r\n\r\n[URLs]\r\n"
                              "Count=1\r\nurl0=http://new.test\r\nNote=x\r\n\r\n[Last]\r\nk=v\r\n");
    Items loaded;
    ASSERT_TRUE(LoadRecentURLs(Q(file), loaded));
    EXPECT_EQ(loaded, Items{"http://new.test"});

    // Growing again reuses the old keys and adds the new ones at the end of the section.
    ASSERT_TRUE(SaveRecentURLs(Q(file), {"1", "2", "3", "4"}));
    // Count and url0 still exist and are updated where they stand; url1 to url3 are new and go
    // after Note, ahead of the blank line before [Last].
    EXPECT_EQ(ReadFile(file),
              "; history\r\n[Other]\r\nurl0=keep me\r\n\r\n[URLs]\r\n"
              "Count=4\r\nurl0=1\r\nNote=x\r\nurl1=2\r\nurl2=3\r\nurl3=4\r\n\r\n[Last]\r\nk=v\r\n");
}

TEST(RecentUrlsTest, ClearedAddressesLeaveTheFile) {
    TempDir dir;
    const std::string file = dir.File("RURLs.dat");
    Items items = {G("/书/a.wdx"), "http://secret.test/one", "/b.wdx", "https://secret.test/two"};
    ASSERT_TRUE(SaveRecentURLs(Q(file), items));
    // A hand-edited file may repeat a key or spell it in another case; readers take only the first.
    std::string text = ReadFile(file);
    // These lines repeat url3 and url1 after the saved keys. Loading would ignore them, but the
    // raw bytes are checked for "secret" below, so the save has to delete every spelling and
    // repeat of a key it drops or rewrites, not only the first.
    text += "URL3=http://secret.test/three\r\nurl1=http://secret.test/four\r\n";
    dir.Write("RURLs.dat", text);

    // With removeRemote true the http and https entries at 1 and 3 go, highest index first,
    // leaving the two local paths.
    const std::vector<int> removed = ClearAddressItems(items, /*removeRemote=*/true);
    ASSERT_EQ(removed, (std::vector<int>{3, 1}));
    ASSERT_TRUE(SaveRecentURLs(Q(file), items));
    EXPECT_EQ(ReadFile(file).find("secret"), std::string::npos) << ReadFile(file);
    Items loaded;
    ASSERT_TRUE(LoadRecentURLs(Q(file), loaded));
    EXPECT_EQ(loaded, items);

    // Clearing everything leaves a count of 0 and no address at all.
    ClearAddressItems(items, /*removeRemote=*/false);
    ASSERT_TRUE(SaveRecentURLs(Q(file), items));
    EXPECT_EQ(ReadFile(file), "[URLs]\r\nCount=0\r\n");
}

TEST(RecentUrlsTest, ReadsHandWrittenFiles) {
    TempDir dir;
    struct Case {
        const char* name;
        std::string text;
        Items expected;
    };
    // Section and key names match without case, blanks around keys and values are trimmed, bare LF
    // breaks work and empty values are skipped. Count caps which urlN keys are read, yet a huge
    // count still reads only the keys present (url0 and url7 here). A count that is missing,
    // negative or not wholly digits gives nothing, url01 is not url1, a repeated key keeps its
    // first value, and the value is everything after the first "=".
    const Case cases[] = {
        {"lf and blanks",
         "[urls]\nCOUNT = 3\n URL0 = http://a.test \nurl1=\nUrl2=http://c.test\n",
         {"http://a.test", "http://c.test"}},
        {"count cuts", "[URLs]\r\nCount=1\r\nurl0=a\r\nurl1=b\r\n", {"a"}},
        {"keys in any order", "[URLs]\r\nurl1=b\r\nurl0=a\r\nCount=2\r\n", {"a", "b"}},
        {"huge count", "[URLs]\r\nCount=99999999999\r\nurl0=a\r\nurl7=h\r\n", {"a", "h"}},
        {"bad count", "[URLs]\r\nCount=2x\r\nurl0=a\r\n", {}},
        {"negative count", "[URLs]\r\nCount=-2\r\nurl0=a\r\n", {}},
        {"no count", "[URLs]\r\nurl0=a\r\n", {}},
        {"leading zero is another key", "[URLs]\r\nCount=2\r\nurl01=x\r\nurl1=b\r\n", {"b"}},
        {"other section ignored", "[Old]\r\nCount=1\r\nurl0=x\r\n[URLs]\r\nCount=1\r\nurl0=a\r\n", {"a"}},
        {"first duplicate wins", "[URLs]\r\nCount=1\r\nurl0=a\r\nurl0=b\r\nCount=0\r\n", {"a"}},
        {"value keeps its equals signs",
         "[URLs]\r\nCount=1\r\nurl0=http://a.test/?x=1&y=2\r\n",
         {"http://a.test/?x=1&y=2"}},
        {"no section", "Count=1\r\nurl0=a\r\n", {}},
        {"empty file", "", {}},
    };
    // Each case overwrites the same file; a load that finds the file reports success even when it
    // yields no addresses.
    for (const auto& c : cases) {
        const std::string file = dir.Write("RURLs.dat", c.text);
        Items loaded;
        EXPECT_TRUE(LoadRecentURLs(Q(file), loaded)) << c.name;
        EXPECT_EQ(loaded, c.expected) << c.name;
    }
}

TEST(RecentUrlsTest, LineBreaksInAnAddressCannotForgeKeys) {
    TempDir dir;
    const std::string file = dir.File("RURLs.dat");
    // Written raw, the first address would add a Count=99 line and a second url1 key. The load
    // shows its line breaks are dropped, so the text stays one value and the second address still
    // reads back as url1.
    ASSERT_TRUE(SaveRecentURLs(Q(file), {"http://x.test/\r\nCount=99\r\nurl1=evil", "http://y.test"}));
    Items loaded;
    ASSERT_TRUE(LoadRecentURLs(Q(file), loaded));
    EXPECT_EQ(loaded, (Items{"http://x.test/Count=99url1=evil", "http://y.test"}));
}

// A missing file, even one in a folder that does not exist, counts as success and clears the
// caller's vector.
TEST(RecentUrlsTest, MissingFileIsAnEmptyHistory) {
    TempDir dir;
    Items loaded = {"stale"};
    EXPECT_TRUE(LoadRecentURLs(Q(dir.File("RURLs.dat")), loaded));
    EXPECT_TRUE(loaded.empty());
    EXPECT_TRUE(LoadRecentURLs(Q(dir.File("no/such/folder/RURLs.dat")), loaded));
    EXPECT_TRUE(loaded.empty());
}

TEST(RecentUrlsTest, FilesThatCannotBeUsedAreReported) {
    TempDir dir;
    // A folder where the file should be cannot be read or replaced (whoever runs the test).
    const std::string folder = (dir.Path() / "RURLs.dat").string();
    std::filesystem::create_directories(folder);
    Items loaded = {"stale"};
    EXPECT_FALSE(LoadRecentURLs(Q(folder), loaded));
    // A failed load still empties the vector, so callers never keep stale entries.
    EXPECT_TRUE(loaded.empty());
    EXPECT_FALSE(SaveRecentURLs(Q(folder), {"http://a.test"}));
    // The failed save leaves the directory where it was.
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // A folder that does not exist cannot take the file.
    EXPECT_FALSE(SaveRecentURLs(Q(dir.File("no/such/folder/RURLs.dat")), {"http://a.test"}));
    // A save does not create missing parent folders.
    EXPECT_FALSE(std::filesystem::exists(dir.File("no")));
}

// The child's half of the next test: started by it as a process of its own, the child saves a longer
// history and is killed between writing the new file and renaming it over the old one.
TEST(RecentUrlsTest, ChildKilledWhileSaving) {
    // Only the parent test sets this variable, so in an ordinary run this test is skipped.
    const char* file = std::getenv("WDX_KILLED_SAVE_FILE");
    if (!file) GTEST_SKIP() << "run by RecentUrlsTest.KillBeforeRenameLeavesThePreviousFile";
    // The hook runs after the new file is written and before it replaces the old one; SIGKILL
    // stops the process right there with no cleanup or unwinding.
    BeforeReplaceHook() = [](const std::string&) { std::raise(SIGKILL); };
    // 500 long addresses make the new content far larger than the two-entry file, so any partial
    // replacement would change the bytes the parent compares.
    SaveRecentURLs(Q(file), Items(500, "http://new.test/a-long-address-that-makes-the-file-larger"));
    // If the hook never fires, the child exits with status 3 and no signal, which fails the
    // parent's signal check.
    std::_Exit(3); // not reached
}

TEST(RecentUrlsTest, KillBeforeRenameLeavesThePreviousFile) {
    TempDir dir;
    const std::string file = dir.File("RURLs.dat");
    const Items before = {"http://a.test", G("/书/小说.wdx")};
    ASSERT_TRUE(SaveRecentURLs(Q(file), before));
    const std::string bytes = ReadFile(file);

    ::setenv("WDX_KILLED_SAVE_FILE", file.c_str(), 1);
    // The child is this same test binary, found through /proc/self/exe and filtered to the child
    // test alone; the variable carries the file path and is removed afterwards so later tests in
    // this process do not see it.
    const ProcessResult child = RunProcess({std::filesystem::canonical("/proc/self/exe").string(),
                                            "--gtest_filter=RecentUrlsTest.ChildKilledWhileSaving"});
    ::unsetenv("WDX_KILLED_SAVE_FILE");
    ASSERT_EQ(child.signal, SIGKILL) << child.out << child.err;
    // Byte-for-byte equality shows the old file was neither truncated nor partly replaced by the
    // killed save.
    EXPECT_EQ(ReadFile(file), bytes);
    Items loaded;
    ASSERT_TRUE(LoadRecentURLs(Q(file), loaded));
    EXPECT_EQ(loaded, before);
    // The next save replaces it as usual.
    ASSERT_TRUE(SaveRecentURLs(Q(file), {"http://b.test"}));
    ASSERT_TRUE(LoadRecentURLs(Q(file), loaded));
    EXPECT_EQ(loaded, Items{"http://b.test"});
}

// The search file is plain lines, each ending in CRLF including the last; unlike an empty address,
// an empty key is kept as an empty line.
TEST(SearchKeysTest, RoundTripWithCrLf) {
    TempDir dir;
    const std::string file = dir.File("SearchKey.dat");
    const Items keys = {G("中文关键字"), "", "two words", G("誠")};
    ASSERT_TRUE(SaveSearchKeys(Q(file), keys));
    EXPECT_EQ(ReadFile(file), G("中文关键字") + "\r\n\r\ntwo words\r\n" + G("誠") + "\r\n");
    Items loaded = {"stale"};
    ASSERT_TRUE(LoadSearchKeys(Q(file), loaded));
    EXPECT_EQ(loaded, keys);

    // An empty list writes an empty file, and loading that file gives an empty list.
    ASSERT_TRUE(SaveSearchKeys(Q(file), {}));
    EXPECT_EQ(ReadFile(file), "");
    ASSERT_TRUE(LoadSearchKeys(Q(file), loaded));
    EXPECT_TRUE(loaded.empty());
}

TEST(SearchKeysTest, ReadsEveryLineEnding) {
    TempDir dir;
    struct Case {
        std::string text;
        Items expected;
    };
    // LF, CRLF and a lone CR each end a line. A break at the very end adds no empty last key, so
    // "\r\n" alone gives one empty key, and a last line with no break is still kept.
    const Case cases[] = {
        {"a\nb\r\nc\rd", {"a", "b", "c", "d"}},
        {"a\n\nb\n", {"a", "", "b"}},
        {"\r\n", {""}},
        {"last without break", {"last without break"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        const std::string file = dir.Write("SearchKey.dat", c.text);
        Items loaded;
        EXPECT_TRUE(LoadSearchKeys(Q(file), loaded)) << c.text;
        EXPECT_EQ(loaded, c.expected) << c.text;
    }
}

TEST(SearchKeysTest, MissingAndUnusableFiles) {
    TempDir dir;
    Items loaded = {"stale"};
    EXPECT_TRUE(LoadSearchKeys(Q(dir.File("SearchKey.dat")), loaded));
    EXPECT_TRUE(loaded.empty());
    // As with the address file, a save fails when the folder is missing, and a directory at the
    // path makes both load and save fail.
    EXPECT_FALSE(SaveSearchKeys(Q(dir.File("missing/SearchKey.dat")), {"a"}));
    std::filesystem::create_directories(dir.Path() / "folder");
    EXPECT_FALSE(LoadSearchKeys(Q(dir.File("folder")), loaded));
    EXPECT_FALSE(SaveSearchKeys(Q(dir.File("folder")), {"a"}));
}

TEST(AddressItemsTest, LocalPaths) {
    struct Case {
        std::string item;
        bool local;
    };
    // Only a drive letter followed by a backslash, or a path starting with "/", counts as local; a
    // drive with forward slashes, a bare drive, a UNC path, URLs, about:blank, empty text and
    // other schemes do not.
    const Case cases[] = {
        {"C:\\books\\a.wdx", true},
        {"c:\\", true},
        {"/home/u/a.wdx", true},
        {"http://a.test", false},
        {"C:/books/a.wdx", false},
        {"C:", false},
        {"\\\\server\\a", false},
        {"about:blank", false},
        {"", false},
        {"wdx://reader/a.htm", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsLocalPath(c.item), c.local) << c.item;
}

TEST(AddressItemsTest, ClearRemovesOneKindFromTheEnd) {
    const Items start = {"/b/1.wdx",    "http://a.test", "C:\\b\\2.wdx",
                         "about:blank", "http://b.test", "/b/3.wdx"};

    Items items = start;
    // Indices refer to the list before removal and come in descending order. about:blank at 3 goes
    // with the remote items here and stays when local items are cleared.
    EXPECT_EQ(ClearAddressItems(items, true), (std::vector<int>{4, 3, 1}));
    EXPECT_EQ(items, (Items{"/b/1.wdx", "C:\\b\\2.wdx", "/b/3.wdx"}));

    items = start;
    EXPECT_EQ(ClearAddressItems(items, false), (std::vector<int>{5, 2, 0}));
    EXPECT_EQ(items, (Items{"http://a.test", "about:blank", "http://b.test"}));

    // Deleting the given indices one by one from a copy (as a combo box does) gives the same list.
    Items mirror = start;
    items = start;
    // Erasing highest index first means no erase shifts an index still to come, which is why the
    // copy ends up equal.
    for (int i : ClearAddressItems(items, true))
        mirror.erase(mirror.begin() + i);
    EXPECT_EQ(mirror, items);

    Items none;
    EXPECT_TRUE(ClearAddressItems(none, false).empty());
}

TEST(AddressItemsTest, AddFollowsTheAddressRules) {
    Items items = {"http://a.test", G("/书/小说.wdx")};
    struct Case {
        std::string address;
        int index;
        size_t size; // of the list afterwards
    };
    const Case cases[] = {
        {"", -1, 2},
        {"   ", -1, 2},
        {"\t\r\n", -1, 2},
        {"http://", -1, 2},
        {"HTTP://", -1, 2},
        {"Http:///", -1, 2},
        {"https://", -1, 2},
        {"HTTPS:///", -1, 2},
        {"/", -1, 2},
        {"HTTP://A.TEST/", 0, 2},  // trailing "/" removed, then found without case
        {G("/书/小说.WDX"), 1, 2}, // found: GBK bytes compared as they are, ASCII without case
        {"http://b.test//", 2, 3}, // only one "/" removed
        {"http://b.test/", 3, 4},  // becomes "http://b.test", which is not "http://b.test/"
        {"http://b.test", 3, 4},   // found
        {"about:blank", 4, 5},
        {"ABOUT:BLANK", 4, 5},
        {" http://c.test", 5, 6}, // blanks are kept: only a wholly blank text is ignored
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AddAddressItem(items, c.address), c.index) << c.address;
        EXPECT_EQ(items.size(), c.size) << c.address;
    }
    EXPECT_EQ(items, (Items{"http://a.test", G("/书/小说.wdx"), "http://b.test/", "http://b.test",
                            "about:blank", " http://c.test"}));
}

TEST(AddressItemsTest, ManyAtOnceFollowTheSameRulesAsOneByOne) {
    const Items start = {"http://a.test", G("/书/小说.wdx")};
    const Items addresses = {"HTTP://A.TEST/",
                             "https://",
                             "",
                             "http://b.test//",
                             "http://b.test/",
                             "http://B.TEST",
                             G("/书/小说.WDX"),
                             "  ",
                             "about:blank",
                             "ABOUT:BLANK",
                             "http://c.test/",
                             "/"};
    Items oneByOne = start;
    int lastIndex = -1;
    for (const std::string& a : addresses) {
        const int index = AddAddressItem(oneByOne, a);
        if (index >= 0) lastIndex = index;
    }
    Items atOnce = start;
    EXPECT_EQ(AddAddressItems(atOnce, addresses), lastIndex);
    EXPECT_EQ(atOnce, oneByOne);
    EXPECT_EQ(atOnce, (Items{"http://a.test", G("/书/小说.wdx"), "http://b.test/", "http://b.test",
                             "about:blank", "http://c.test"}));
    Items none = start;
    // When every address is ignored the result is -1 and the list is unchanged.
    EXPECT_EQ(AddAddressItems(none, {"", "http://"}), -1);
    EXPECT_EQ(none, start);
}

} // namespace
} // namespace wdx::test
