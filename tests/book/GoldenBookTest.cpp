// One book made byte by byte from the file layout alone, with zlib's own CRC-32 and deflate and a
// three-line cipher: no struct, writer or cipher of the reader. The reader must take it as it is, and the
// writer must produce the same bytes for the same book.
#include "book/BookWriter.h"
#include "book/WDXManage.h"
#include "support/TempDir.h"

#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <zlib.h>

using namespace wdx;
using namespace wdx::test;

namespace {

void Put32(std::string& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A length byte, then the text, in a field of `capacity` + 1 bytes.
void PutShortString(std::string& out, size_t at, const std::string& text) {
    out[at] = static_cast<char>(text.size());
    out.replace(at + 1, text.size(), text);
}

// The book's checksum: the complement of the standard CRC-32 (no final inversion).
uint32_t BookCrc(const std::string& bytes) {
    return ~static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// Size prefix, zlib stream; the first 64 bytes (or fewer) XORed with "kqz". Gives the stored bytes and the
// checksum of the plain first bytes.
std::string StoredRecord(const std::string& plainText, uint32_t& dataCrc) {
    uLongf length = compressBound(static_cast<uLong>(plainText.size()));
    std::string z(length, '\0');
    EXPECT_EQ(compress(reinterpret_cast<Bytef*>(z.data()), &length,
                       reinterpret_cast<const Bytef*>(plainText.data()),
                       static_cast<uLong>(plainText.size())),
              Z_OK);
    z.resize(length);
    std::string record(4, '\0');
    Put32(record, 0, static_cast<uint32_t>(plainText.size()));
    record += z;
    const size_t n = record.size() < 64 ? record.size() : 64;
    dataCrc = BookCrc(record.substr(0, n));
    const char key[] = "kqz";
    for (size_t i = 0; i < n; ++i)
        record[i] = static_cast<char>(record[i] ^ key[i % 3]);
    return record;
}

const char kContents[] = "<ul>\n<li><a href=\"one.htm\">One</a> 2\n</ul>\n";
const char kPage[] = "<html><body>GOLDEN PAGE</body></html>";

std::string GoldenBook(uint32_t& tableCrc) {
    std::string file(538, '\0');
    Put32(file, 0, 0x00FF0906);
    Put32(file, 4, 20090626);
    Put32(file, 8, (uint32_t{0x5A8C} << 16) | 0x6000); // 2025-04-12 12:00:00
    PutShortString(file, 12, "Maker M");
    PutShortString(file, 61, "Author A");
    PutShortString(file, 110, "Golden Title");
    PutShortString(file, 239, "Remark R");
    file[499] = 1; // may be modified
    file[500] = 0; // may not be printed
    file[501] = 1; // may be copied
    Put32(file, 502, 2);
    Put32(file, 534, 0xFFFFFFFF); // no password
    const std::string records[] = {kContents, kPage};
    std::string data;
    std::string table(24 * 2, '\0');
    const size_t dataStart = 538 + table.size();
    for (size_t i = 0; i < 2; ++i) {
        uint32_t crc = 0;
        const std::string stored = StoredRecord(records[i], crc);
        Put32(table, 24 * i + 4, static_cast<uint32_t>(dataStart + data.size()));
        Put32(table, 24 * i + 8, static_cast<uint32_t>(stored.size()));
        Put32(table, 24 * i + 12, crc);
        data += stored;
    }
    file += table;
    tableCrc = BookCrc(file);
    return file + data;
}

} // namespace

TEST(GoldenBook, TheReaderTakesABookMadeFromTheLayoutAlone) {
    TempDir dir;
    uint32_t tableCrc = 0;
    const std::string path = dir.File("golden.wdx");
    {
        std::ofstream out(path, std::ios::binary);
        const std::string bytes = GoldenBook(tableCrc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    TWDXManage book(path);
    ASSERT_TRUE(book.Open());
    EXPECT_EQ(ShortStr(book.VersionInfo.Title), "Golden Title");
    EXPECT_EQ(ShortStr(book.VersionInfo.Author), "Author A");
    EXPECT_EQ(ShortStr(book.VersionInfo.Maker), "Maker M");
    EXPECT_EQ(ShortStr(book.VersionInfo.Remark), "Remark R");
    EXPECT_EQ(book.VersionInfo.Version, 20090626u);
    EXPECT_EQ(book.VersionInfo.CreateTime, 0x5A8C6000u);
    EXPECT_EQ(book.Header.CanModify, 1);
    EXPECT_EQ(book.Header.CanPrint, 0);
    EXPECT_EQ(book.Header.CanCopy, 1);
    EXPECT_EQ(book.Header.EntryCount, 2);
    EXPECT_EQ(book.Header.Checksum, tableCrc);
    std::string text;
    ASSERT_TRUE(book.ReadDataByString(1, text));
    EXPECT_EQ(text, kContents);
    ASSERT_TRUE(book.ReadDataByString(0, text)); // the same entry as record 1
    EXPECT_EQ(text, kContents);
    ASSERT_TRUE(book.ReadDataByString(2, text));
    EXPECT_EQ(text, kPage);
}

TEST(GoldenBook, TheWriterWritesTheSameHeaderFields) {
    TBookFields fields;
    fields.Title = "Golden Title";
    fields.Author = "Author A";
    fields.Maker = "Maker M";
    fields.Remark = "Remark R";
    fields.CreateTime = 0x5A8C6000u;
    fields.CanPrint = false;
    TBookWriter w(fields);
    w.SetContentsText(kContents);
    w.AddRecord(kPage);
    const std::string written = w.Build();
    uint32_t tableCrc = 0;
    const std::string golden = GoldenBook(tableCrc);
    ASSERT_GE(written.size(), 538u);
    // The fields the reader reads, byte by byte (the writer may fill the bytes after a text as it likes).
    const struct {
        size_t at, size;
        const char* name;
    } fields_[] = {{0, 12, "magic, version, time"}, {12, 1 + 7, "maker"},   {61, 1 + 8, "author"},
                   {110, 1 + 12, "title"},          {239, 1 + 8, "remark"}, {499, 3, "permissions"},
                   {534, 4, "password check"}};
    for (const auto& f : fields_)
        EXPECT_EQ(written.substr(f.at, f.size), golden.substr(f.at, f.size)) << f.name;
    // The writer's table has one entry more than the book's records: a walk of the book never visits the
    // last entry.
    EXPECT_EQ(written.substr(502, 4), std::string("\x03\0\0\0", 4));
}
