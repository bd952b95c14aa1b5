#include "book/WDXManage.h"
#include "book/BookWriter.h"
#include "book/Encrypt.h"
#include "book/Inflater.h"
#include "support/RawBook.h"
#include "support/TempDir.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace wdx;
using namespace wdx::test;

namespace {

std::string OpenError(const std::string& path, TWDXManage::TGetPasswordEvent cb = nullptr) {
    TWDXManage book(path);
    try {
        book.Open(cb);
    } catch (const EWDXError& e) {
        return e.what();
    }
    return "opened";
}

} // namespace

TEST(WDXManageOpen, EveryFailureInOrderWithItsMessage) {
    TempDir dir;
    const std::string good = RawHeader(kWdxMagic, kWdxVersion, 0);
    struct Case {
        std::string name, bytes, message;
    } cases[] = {
        {"short.wdx", "abc", "读取文件版本信息失败"},
        // A bad magic wins over a bad version.
        {"magic.wdx", RawHeader(0x00FF0907, 1, 0), "无效的Wdx文件格式"},
        {"newer.wdx", RawHeader(kWdxMagic, 20090627, 0), "不支持的版本，请更新阅读器到最新版"},
        {"older.wdx", RawHeader(kWdxMagic, 20090625, 0), "文件格式的版本太低，已不被支持"},
        {"noheader.wdx", good.substr(0, 500), "读取文件头信息失败"},
        {"table.wdx", RawHeader(kWdxMagic, kWdxVersion, 5), "数据记录已损坏"},
        {"negative.wdx", RawHeader(kWdxMagic, kWdxVersion, -3), "数据记录已损坏"},
        // Reaches the start of the last entry (step of the length check) but ends inside it.
        {"inside.wdx", RawHeader(kWdxMagic, kWdxVersion, 2) + std::string(24 + 10, '\0'),
         "Stream read error"},
        {"huge.wdx", RawHeader(kWdxMagic, kWdxVersion, 0x7FFFFFFF) + std::string(4096, '\0'),
         "Stream read error"},
        {"protected.wdx", RawHeader(kWdxMagic, kWdxVersion, 0, StrCRC32("pw")), "密码错误, 请输入正确的密码"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OpenError(dir.Write(c.name, c.bytes)), c.message) << c.name;
    }
    EXPECT_EQ(OpenError(dir.File("missing.wdx")), "文件不存在");
    const std::string folderError = OpenError(dir.Path().string());
    EXPECT_EQ(folderError.rfind("打开文件失败: ", 0), 0u) << folderError;
    EXPECT_NE(folderError.find(dir.Path().string()), std::string::npos);
}

TEST(WDXManageOpen, PasswordCallbackAcceptsDeclinesAndRejects) {
    TempDir dir;
    const std::string path = dir.Write("p.wdx", RawHeader(kWdxMagic, kWdxVersion, 0, StrCRC32("密码")));
    int calls = 0;
    EXPECT_EQ(OpenError(path, [&](TWDXManage&, std::string& p) { ++calls, p.clear(); }),
              "密码错误, 请输入正确的密码");
    EXPECT_EQ(OpenError(path, [](TWDXManage&, std::string& p) { p = "wrong"; }),
              "密码错误, 请输入正确的密码");
    EXPECT_EQ(OpenError(path, [](TWDXManage&, std::string& p) { p = "密码"; }), "opened");
    EXPECT_EQ(calls, 1);
    // A book without password never asks.
    const std::string open = dir.Write("o.wdx", RawHeader(kWdxMagic, kWdxVersion, 0));
    EXPECT_EQ(OpenError(open, [&](TWDXManage&, std::string&) { ++calls; }), "opened");
    EXPECT_EQ(calls, 1);
}

TEST(WDXManageOpen, HeaderWithoutPasswordReadsFieldsAndChecksumOnly) {
    TempDir dir;
    TBookFields f;
    f.Title = "\xB5\xE7\xD7\xD3\xCA\xE9"; // GBK text
    f.Author = "A";
    f.Password = "pw";
    TBookWriter w(f);
    w.Contents().push_back({"A", "a.htm", w.AddRecord("<p>a</p>"), {}});
    const std::string path = dir.Write("p.wdx", w.Build());

    TWDXManage withPassword(path);
    ASSERT_TRUE(withPassword.Open([](TWDXManage&, std::string& p) { p = "pw"; }));
    TWDXManage header(path);
    header.OpenHeader();
    EXPECT_EQ(ShortStr(header.VersionInfo.Title), f.Title);
    EXPECT_EQ(ShortStr(header.VersionInfo.Author), "A");
    EXPECT_EQ(header.Header.Checksum, withPassword.Header.Checksum);
    EXPECT_NE(header.Header.PasswordCRC, kNoPasswordCRC);
    // The pages stay closed without the password.
    std::string contents;
    EXPECT_FALSE(header.ReadDataByString(1, contents));
    EXPECT_TRUE(withPassword.ReadDataByString(1, contents));

    // A file that is no book fails as Open fails.
    TWDXManage damaged(dir.Write("d.wdx", RawHeader(kWdxMagic, kWdxVersion, 5)));
    EXPECT_THROW(damaged.OpenHeader(), EWDXError);
}

TEST(WDXManageOpen, AFolderNamedLikeABookIsSaidToBeAFolder) {
    TempDir dir;
    const std::string folder = dir.File("x.wdx");
    std::filesystem::create_directories(folder);
    TWDXManage book(folder);
    try {
        book.Open();
        ADD_FAILURE() << "a folder opened";
    } catch (const EWDXError& e) {
        EXPECT_EQ(std::string(e.what()), "打开文件失败: " + folder + " 是一个文件夹，不是 WDX 文件");
    }
}

TEST(WDXManageOpen, EmptyBookOf538BytesAndItsChecksum) {
    TempDir dir;
    const std::string bytes = RawHeader(kWdxMagic, kWdxVersion, 0);
    ASSERT_EQ(bytes.size(), 538u);
    TWDXManage book(dir.Write("e.wdx", bytes));
    ASSERT_TRUE(book.Open());
    EXPECT_EQ(book.Header.Checksum, GetCRC32(bytes.data(), 538));
    EXPECT_EQ(ShortStr(book.VersionInfo.Title), "T");
    std::string s = "unchanged";
    EXPECT_FALSE(book.ReadDataByString(1, s));
    EXPECT_EQ(s, "unchanged");
    int visited = 0;
    book.EnumRecords([&](TWDXManage&, bool&, const std::string&, int32_t) { ++visited; });
    EXPECT_EQ(visited, 0);
}

TEST(WDXManageRead, RecordsZeroOneMinusOneAndKeys) {
    TempDir dir;
    TBookFields f;
    f.Password = "口令";
    TBookWriter w(f);
    w.SetContentsText("contents");
    w.AddRecord("page two");
    const std::string path = dir.Write("b.wdx", w.Build());
    TWDXManage book(path);
    ASSERT_TRUE(book.Open([](TWDXManage&, std::string& p) { p = "口令"; }));
    std::string r0, r1, r2, rm;
    ASSERT_TRUE(book.ReadDataByString(0, r0));
    ASSERT_TRUE(book.ReadDataByString(1, r1));
    EXPECT_EQ(r0, "contents");
    EXPECT_EQ(r0, r1);
    ASSERT_TRUE(book.ReadDataByString(2, r2));
    EXPECT_EQ(r2, "page two");
    EXPECT_FALSE(book.ReadDataByString(-1, rm));
    EXPECT_FALSE(book.ReadDataByString(99, rm));
    // The same file read with the default key fails the CRC of every record.
    TMemoryStream m;
    book.SetPassword("kqz");
    EXPECT_FALSE(book.ReadDataByStream(2, m));
}

TEST(WDXManageRead, ShortAndLongRecordsAreCheckedOverTheirFirst64Bytes) {
    TempDir dir;
    // "x" deflates into a record of 13 bytes; its first 10 already inflate to the one announced byte.
    const std::string ten = TBookWriter::MakePlainRecord("x").substr(0, 10);
    std::string text;
    for (int i = 0; i < 400; ++i)
        text += std::to_string(i * 7919 % 1000) + ",";
    const std::string big = TBookWriter::MakePlainRecord(text);
    ASSERT_GT(big.size(), 100u);
    const std::string clean = RawBook({TBookWriter::MakePlainRecord("c"), ten, big});
    const size_t tenAt = 538 + 3 * 24 + TBookWriter::MakePlainRecord("c").size();
    const size_t bigAt = tenAt + ten.size();
    auto readWithFlip = [&](size_t at, int32_t record) {
        std::string bytes = clean;
        if (at) bytes[at] ^= 0x01;
        TWDXManage book(dir.Write("r.wdx", bytes));
        EXPECT_TRUE(book.Open());
        std::string s;
        return book.ReadDataByString(record, s) ? s : std::string("<fail>");
    };
    EXPECT_EQ(readWithFlip(0, 2), "x");
    EXPECT_EQ(readWithFlip(tenAt + 9, 2), "<fail>"); // the CRC covers all ten bytes
    EXPECT_EQ(readWithFlip(0, 3), text);
    EXPECT_EQ(readWithFlip(bigAt + 63, 3), "<fail>"); // last byte under the CRC
    // Byte 64 onwards is not covered by the CRC: the read gets past it and what inflation makes of it
    // differs.
    EXPECT_NE(readWithFlip(bigAt + 64, 3), text);
}

TEST(WDXManageRead, BadSizesAndDeflateDataFailWithoutHarm) {
    const std::string z = TBookWriter::MakePlainRecord("hello").substr(4);
    TempDir dir;
    const std::string path = dir.Write(
        "s.wdx", RawBook({TBookWriter::MakePlainRecord("c"), WithSize(0, z), WithSize(-5, z), WithSize(6, z),
                          WithSize(0x7FFFFFFF, z), WithSize(5, "not zlib data at all"), WithSize(3, z)}));
    TWDXManage book(path);
    ASSERT_TRUE(book.Open());
    std::string s;
    for (int n : {2, 3, 4, 5, 6})
        EXPECT_FALSE(book.ReadDataByString(n, s)) << n;
    ASSERT_TRUE(book.ReadDataByString(7, s)); // more inflated data than announced is ignored
    EXPECT_EQ(s, "hel");
}

TEST(WDXManageRead, EntriesPointingOutsideTheFile) {
    TempDir dir;
    std::string bytes = RawBook({TBookWriter::MakePlainRecord("c"), TBookWriter::MakePlainRecord("d")});
    TRecordEntry e{};
    std::memcpy(&e, bytes.data() + 538 + 24, 24);
    const TRecordEntry original = e;
    struct Case {
        uint32_t offset;
        int32_t size;
    } cases[] = {{0xFFFFFFF0u, original.StoredSize},
                 {original.DataOffset, -1},
                 {original.DataOffset, 0},
                 {original.DataOffset, 0x7FFFFFFF},
                 {original.DataOffset + 3, original.StoredSize}};
    for (const auto& c : cases) {
        e.DataOffset = c.offset;
        e.StoredSize = c.size;
        std::memcpy(bytes.data() + 538 + 24, &e, 24);
        TWDXManage book(dir.Write("x.wdx", bytes));
        ASSERT_TRUE(book.Open());
        std::string s;
        EXPECT_FALSE(book.ReadDataByString(2, s)) << c.offset << " " << c.size;
    }
}

TEST(WDXManageEnum, VisitsTwoToCountMinusOneAndStops) {
    TempDir dir;
    std::vector<std::string> recs;
    for (int i = 1; i <= 5; ++i)
        recs.push_back(TBookWriter::MakePlainRecord("r" + std::to_string(i)));
    recs[2] = "broken"; // record 3 cannot be read and is skipped silently
    TWDXManage book(dir.Write("e.wdx", RawBook(recs)));
    ASSERT_TRUE(book.Open());
    std::vector<std::pair<int32_t, std::string>> seen;
    book.EnumRecords([&](TWDXManage&, bool&, const std::string& d, int32_t n) { seen.emplace_back(n, d); });
    EXPECT_EQ(seen, (std::vector<std::pair<int32_t, std::string>>{{2, "r2"}, {4, "r4"}}));
    seen.clear();
    book.OnRecordData = [&](TWDXManage&, bool& stop, const std::string& d, int32_t n) {
        seen.emplace_back(n, d);
        stop = true;
    };
    book.EnumRecords();
    EXPECT_EQ(seen, (std::vector<std::pair<int32_t, std::string>>{{2, "r2"}}));
}

TEST(BookWriter, SameInputSameBytesAndFieldsRoundTrip) {
    TBookFields f;
    f.Title = "\xB5\xE7\xD7\xD3\xCA\xE9"; // GBK text
    f.Author = "A";
    f.Maker = "M";
    f.Remark = std::string(300, 'r'); // longer than its field: cut to 255
    f.CreateTime = TBookWriter::DosDateTime(1262304000);
    f.CanPrint = false;
    auto build = [&] {
        TBookWriter w(f);
        w.Contents().push_back({"A", "a.htm", w.AddRecord("<p>a</p>"), {}});
        w.Resources().push_back({"img\\a.gif", w.AddRecord("GIF89a")});
        return w.Build();
    };
    const std::string bytes = build();
    EXPECT_EQ(bytes, build());
    TempDir dir;
    TWDXManage book(dir.Write("w.wdx", bytes));
    ASSERT_TRUE(book.Open());
    EXPECT_EQ(ShortStr(book.VersionInfo.Title), f.Title);
    EXPECT_EQ(ShortStr(book.VersionInfo.Remark), std::string(255, 'r'));
    EXPECT_EQ(book.Header.CanPrint, 0);
    EXPECT_NE(book.Header.CanCopy, 0);
    std::string contents;
    ASSERT_TRUE(book.ReadDataByString(1, contents));
    EXPECT_NE(
        contents.find("<param name=\"name\" value=\"A\" id=\"2\">\r\n<param name=\"local\" value=\"a.htm\">"),
        std::string::npos);
    EXPECT_NE(contents.find("<res value=\"img\\a.gif\" id=\"3\">"), std::string::npos);
    // Every real record is visited by the walk; the extra last entry is not.
    std::vector<int32_t> seen;
    book.EnumRecords([&](TWDXManage&, bool&, const std::string&, int32_t n) { seen.push_back(n); });
    EXPECT_EQ(seen, (std::vector<int32_t>{2, 3}));
}

TEST(WDXManageRead, NumbersOutsideTheTableFail) {
    TempDir dir;
    std::string bytes = RawBook({TBookWriter::MakePlainRecord("contents"),
                                 TBookWriter::MakePlainRecord("two"), TBookWriter::MakePlainRecord("three")});
    // Entry -2 would lie at 538 - 72 = 466, inside the remark: put a copy of entry 2 there, so a reader that
    // takes any number finds a record behind it.
    std::memcpy(bytes.data() + 466, bytes.data() + 538 + 24, 24);
    TWDXManage book(dir.Write("r.wdx", bytes));
    ASSERT_TRUE(book.Open());
    std::string s;
    for (int32_t n : {-2, -3, -100, INT32_MIN, 4, 5, INT32_MAX}) {
        s = "unchanged";
        EXPECT_FALSE(book.ReadDataByString(n, s)) << n;
        EXPECT_EQ(s, "unchanged");
    }
    for (auto [n, expected] : {std::pair{0, "contents"}, {1, "contents"}, {2, "two"}, {3, "three"}}) {
        ASSERT_TRUE(book.ReadDataByString(n, s)) << n;
        EXPECT_EQ(s, expected);
    }
}

TEST(WDXManageRead, BookWithoutEntriesServesNothing) {
    TempDir dir;
    // A whole table and record follow the header, but the header counts no entry.
    std::string bytes = RawBook({TBookWriter::MakePlainRecord("contents")});
    const int32_t zero = 0;
    std::memcpy(bytes.data() + 495 + 7, &zero, 4);
    TWDXManage book(dir.Write("z.wdx", bytes));
    ASSERT_TRUE(book.Open());
    EXPECT_EQ(book.Header.EntryCount, 0);
    std::string s;
    for (int32_t n : {0, 1, -1})
        EXPECT_FALSE(book.ReadDataByString(n, s)) << n;
}

TEST(WDXManageRead, InflatedSizeAroundTheBufferSteps) {
    TempDir dir;
    // Sizes on both sides of where the inflation buffer grows; each record also announces one byte more than
    // it holds (fails) and one byte less (cut).
    std::vector<std::string> plain;
    std::vector<std::string> texts;
    for (size_t size :
         {size_t{1}, size_t{65535}, size_t{65536}, size_t{65537}, size_t{131073}, size_t{300001}}) {
        std::string text(size, '\0');
        uint32_t x = static_cast<uint32_t>(size);
        for (char& c : text)
            c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
        const std::string z = TBookWriter::MakePlainRecord(text).substr(4);
        plain.push_back(WithSize(static_cast<int32_t>(size), z));
        plain.push_back(WithSize(static_cast<int32_t>(size + 1), z));
        plain.push_back(WithSize(static_cast<int32_t>(size - 1), z));
        texts.push_back(std::move(text));
    }
    TWDXManage book(dir.Write("s.wdx", RawBook(plain)));
    ASSERT_TRUE(book.Open());
    for (size_t i = 0; i < texts.size(); ++i) {
        const auto first = static_cast<int32_t>(3 * i + 1);
        std::string s;
        ASSERT_TRUE(book.ReadDataByString(first, s)) << texts[i].size();
        EXPECT_EQ(s, texts[i]);
        EXPECT_FALSE(book.ReadDataByString(first + 1, s)) << texts[i].size();
        if (texts[i].size() > 1) {
            ASSERT_TRUE(book.ReadDataByString(first + 2, s));
            EXPECT_EQ(s, texts[i].substr(0, texts[i].size() - 1));
        }
    }
}

TEST(WDXManageOpen, OnlyRegularFilesOpenAndAFifoDoesNotBlock) {
    TempDir dir;
    const std::string fifo = dir.File("pipe.wdx");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // No writer ever opens the FIFO: a reader that opened it for reading would wait here for ever.
    for (const std::string& path : {fifo, dir.Path().string(), std::string("/dev/null")}) {
        const std::string message = OpenError(path);
        EXPECT_EQ(message.rfind("打开文件失败: ", 0), 0u) << path << ": " << message;
        EXPECT_NE(message.find(path), std::string::npos) << message;
    }
    EXPECT_NE(OpenError(fifo).find("Not a regular file"), std::string::npos);
    // A link to a book is still a book.
    const std::string book = dir.Write("b.wdx", RawHeader(kWdxMagic, kWdxVersion, 0));
    const std::string link = dir.File("link.wdx");
    std::filesystem::create_symlink(book, link);
    EXPECT_EQ(OpenError(link), "opened");
}

TEST(BookWriter, EmptyDataGetsNoRecordAndTextsAreCutOnCharacters) {
    TBookFields f;
    const std::string zhong = "\xD6\xD0";     // one GBK character
    f.Title = std::string(127, 'a') + zhong;  // 129 bytes for a field of 128
    f.Author = std::string(47, 'b') + zhong;  // 49 bytes for 48
    f.Maker = std::string(46, 'c') + zhong;   // exactly 48: kept whole
    f.Remark = std::string(254, 'd') + zhong; // 256 bytes for 255
    TBookWriter w(f);
    EXPECT_EQ(w.AddRecord(""), -1);
    EXPECT_EQ(w.AddRecord("x"), 2);
    EXPECT_EQ(w.AddFileRecord("/no/such/file", 0), -1);
    TempDir dir;
    TWDXManage book(dir.Write("t.wdx", w.Build()));
    ASSERT_TRUE(book.Open());
    EXPECT_EQ(ShortStr(book.VersionInfo.Title), std::string(127, 'a'));
    EXPECT_EQ(ShortStr(book.VersionInfo.Author), std::string(47, 'b'));
    EXPECT_EQ(ShortStr(book.VersionInfo.Maker), f.Maker);
    EXPECT_EQ(ShortStr(book.VersionInfo.Remark), std::string(254, 'd'));
    EXPECT_EQ(book.Header.EntryCount, 3); // contents, "x", and the closing copy of the contents entry
}

TEST(BookWriter, WriteFileStreamsFilesAndReplacesTheBookOnlyWhenDone) {
    TempDir dir;
    // Larger than the writer's pieces, and not compressible, so the record spans many of them.
    std::string big(200000, '\0');
    uint32_t x = 7;
    for (char& c : big)
        c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
    const std::string bigFile = dir.Write("site/big.bin", big);
    const std::string target = dir.Write("out/book.wdx", "previous book");

    TBookWriter w(TBookFields{});
    w.Resources().push_back({"big.bin", w.AddFileRecord(bigFile, static_cast<int64_t>(big.size()))});
    std::string error;
    ASSERT_TRUE(w.WriteFile(target, error)) << error;
    EXPECT_EQ(ReadFile(target), w.Build()); // the streamed file and the book in memory are the same bytes
    {
        TWDXManage book(target);
        ASSERT_TRUE(book.Open());
        std::string s;
        ASSERT_TRUE(book.ReadDataByString(2, s));
        EXPECT_EQ(s, big);
    }
    const std::string good = ReadFile(target);

    // The file went away (or emptied) between the walk and the write: the book on disk stays as it was,
    // no temporary file is left, and the reason is given.
    std::filesystem::remove(bigFile);
    EXPECT_FALSE(w.WriteFile(target, error));
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
    EXPECT_NE(error.find(bigFile), std::string::npos) << error;
    EXPECT_EQ(ReadFile(target), good);
    dir.Write("site/big.bin", "");
    EXPECT_FALSE(w.WriteFile(target, error));
    EXPECT_NE(error.find("empty"), std::string::npos) << error;
    EXPECT_EQ(ReadFile(target), good);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("out")), {}), 1);

    // A folder that does not exist: the system's reason.
    TBookWriter small(TBookFields{});
    EXPECT_FALSE(small.WriteFile(dir.File("none/book.wdx"), error));
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}

// A search thread reads runs of table entries and decodes record after record through one inflater and one
// buffer: every record must come out as a fresh read gives it, whatever failed or grew before it.
TEST(WDXManageRead, RunsOfEntriesAndAReusedInflaterReadLikeSingleRecords) {
    TempDir dir;
    const std::string z = TBookWriter::MakePlainRecord("hello").substr(4);
    std::string big(200000, '\0');
    uint32_t x = 7;
    for (char& c : big)
        c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
    const std::string bigZ = TBookWriter::MakePlainRecord(big).substr(4);
    const std::vector<std::string> records = {TBookWriter::MakePlainRecord("contents"),
                                              WithSize(200000, bigZ),
                                              WithSize(5, "not zlib data at all"),
                                              TBookWriter::MakePlainRecord("short"),
                                              WithSize(6, z),
                                              WithSize(200001, bigZ),
                                              WithSize(3, z),
                                              WithSize(0, z),
                                              TBookWriter::MakePlainRecord(""),
                                              TBookWriter::MakePlainRecord("tail")};
    TWDXManage book(dir.Write("r.wdx", RawBook(records)));
    ASSERT_TRUE(book.Open());
    const int32_t count = book.Header.EntryCount;
    ASSERT_EQ(count, static_cast<int32_t>(records.size()));

    std::vector<TRecordEntry> entries;
    ASSERT_TRUE(book.ReadEntries(1, count, entries));
    TInflater inflater;
    TMemoryStream buffer;
    // Forwards and back, so that small records follow large ones and failures follow successes.
    for (int pass = 0; pass < 2; ++pass) {
        for (int32_t i = 0; i < count; ++i) {
            const int32_t n = pass == 0 ? i + 1 : count - i;
            std::string fresh;
            const bool freshOk = book.ReadDataByString(n, fresh);
            uint32_t crc = 0;
            const bool ok = book.ReadStoredBytes(entries[static_cast<size_t>(n - 1)], buffer, crc) &&
                            book.DecodeRecord(buffer, crc, inflater);
            ASSERT_EQ(ok, freshOk) << n;
            if (ok) {
                EXPECT_EQ(buffer.Data(), fresh) << n;
            }
        }
    }

    // Runs that reach outside the table are refused; 0 names entry 1 only when read alone.
    const struct {
        int32_t first, count;
        bool ok;
    } runs[] = {{1, count, true},      {0, 1, true},          {count, 1, true}, {0, 2, false},
                {count, 2, false},     {2, 0, false},         {-1, 1, false},   {-1, 3, false},
                {INT32_MAX, 1, false}, {1, INT32_MAX, false}, {2, -1, false},   {count + 1, 1, false}};
    for (const auto& r : runs) {
        entries.clear();
        EXPECT_EQ(book.ReadEntries(r.first, r.count, entries), r.ok) << r.first << " " << r.count;
    }
    ASSERT_TRUE(book.ReadEntries(0, 1, entries));
    std::vector<TRecordEntry> first;
    ASSERT_TRUE(book.ReadEntries(1, 1, first));
    EXPECT_EQ(std::memcmp(&entries[0], &first[0], sizeof(TRecordEntry)), 0);
}
