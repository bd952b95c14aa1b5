#include "book/WDXManage.h"
#include "book/BookWriter.h"
#include "book/Encrypt.h"
#include "support/TempDir.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace wdx;
using wdx::test::TempDir;

namespace {

std::string Header(uint32_t magic, uint32_t version, int32_t entryCount,
                   uint32_t passwordCrc = kNoPasswordCRC) {
    TBookVersionInfo vi{};
    vi.Magic = magic;
    vi.Version = version;
    SetShortStr(vi.Title, "T");
    TBookHeader h{};
    h.EntryCount = entryCount;
    h.PasswordCRC = passwordCrc;
    h.Checksum = 0x12345678; // stored value is replaced at open
    uint8_t header[TBookHeader::kSize];
    h.ToBytes(header);
    return std::string(reinterpret_cast<const char*>(&vi), kVersionInfoSize) +
           std::string(reinterpret_cast<const char*>(header), sizeof header);
}

// A book whose records are given as plain records (size prefix + zlib stream), enciphered with key.
std::string RawBook(const std::vector<std::string>& plainRecords, const std::string& key = "kqz",
                    uint32_t passwordCrc = kNoPasswordCRC) {
    const auto count = static_cast<int32_t>(plainRecords.size());
    std::string out = Header(kWdxMagic, kWdxVersion, count, passwordCrc);
    std::vector<TRecordEntry> table(plainRecords.size());
    std::string data;
    const size_t dataStart = 538 + 24 * plainRecords.size();
    for (size_t i = 0; i < plainRecords.size(); ++i) {
        std::string rec = plainRecords[i];
        const int64_t n = rec.size() < 64 ? static_cast<int64_t>(rec.size()) : 64;
        table[i].DataCRC = EncryptBuf(rec.data(), n, key);
        table[i].DataOffset = static_cast<uint32_t>(dataStart + data.size());
        table[i].StoredSize = static_cast<int32_t>(rec.size());
        data += rec;
    }
    out.append(reinterpret_cast<const char*>(table.data()), 24 * table.size());
    return out + data;
}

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
    const std::string good = Header(kWdxMagic, kWdxVersion, 0);
    struct Case {
        std::string name, bytes, message;
    } cases[] = {
        {"short.wdx", "abc", "读取文件版本信息失败"},
        // A bad magic wins over a bad version.
        {"magic.wdx", Header(0x00FF0907, 1, 0), "无效的Wdx文件格式"},
        {"newer.wdx", Header(kWdxMagic, 20090627, 0), "不支持的版本，请更新阅读器到最新版"},
        {"older.wdx", Header(kWdxMagic, 20090625, 0), "文件格式的版本太低，已不被支持"},
        {"noheader.wdx", good.substr(0, 500), "读取文件头信息失败"},
        {"table.wdx", Header(kWdxMagic, kWdxVersion, 5), "数据记录已损坏"},
        {"negative.wdx", Header(kWdxMagic, kWdxVersion, -3), "数据记录已损坏"},
        // Reaches the start of the last entry (step of the length check) but ends inside it.
        {"inside.wdx", Header(kWdxMagic, kWdxVersion, 2) + std::string(24 + 10, '\0'), "Stream read error"},
        {"huge.wdx", Header(kWdxMagic, kWdxVersion, 0x7FFFFFFF) + std::string(4096, '\0'),
         "Stream read error"},
        {"protected.wdx", Header(kWdxMagic, kWdxVersion, 0, StrCRC32("pw")), "密码错误, 请输入正确的密码"},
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
    const std::string path = dir.Write("p.wdx", Header(kWdxMagic, kWdxVersion, 0, StrCRC32("密码")));
    int calls = 0;
    EXPECT_EQ(OpenError(path, [&](TWDXManage&, std::string& p) { ++calls, p.clear(); }),
              "密码错误, 请输入正确的密码");
    EXPECT_EQ(OpenError(path, [](TWDXManage&, std::string& p) { p = "wrong"; }),
              "密码错误, 请输入正确的密码");
    EXPECT_EQ(OpenError(path, [](TWDXManage&, std::string& p) { p = "密码"; }), "opened");
    EXPECT_EQ(calls, 1);
    // A book without password never asks.
    const std::string open = dir.Write("o.wdx", Header(kWdxMagic, kWdxVersion, 0));
    EXPECT_EQ(OpenError(open, [&](TWDXManage&, std::string&) { ++calls; }), "opened");
    EXPECT_EQ(calls, 1);
}

TEST(WDXManageOpen, EmptyBookOf538BytesAndItsChecksum) {
    TempDir dir;
    const std::string bytes = Header(kWdxMagic, kWdxVersion, 0);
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
    auto withSize = [](int32_t size, const std::string& body) {
        std::string rec(4, '\0');
        std::memcpy(rec.data(), &size, 4);
        return rec + body;
    };
    const std::string z = TBookWriter::MakePlainRecord("hello").substr(4);
    TempDir dir;
    const std::string path = dir.Write(
        "s.wdx", RawBook({TBookWriter::MakePlainRecord("c"), withSize(0, z), withSize(-5, z), withSize(6, z),
                          withSize(0x7FFFFFFF, z), withSize(5, "not zlib data at all"), withSize(3, z)}));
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
