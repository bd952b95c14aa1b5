#pragma once
// Book files made byte by byte, for tests that need what the writer never produces: damaged headers,
// records that lie about their size, tables that point anywhere.
#include <cstring>
#include <string>
#include <vector>

#include "book/Encrypt.h"
#include "book/WDXManage.h"

namespace wdx::test {

// Version info and header of a book: 538 bytes.
inline std::string RawHeader(uint32_t magic, uint32_t version, int32_t entryCount,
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
inline std::string RawBook(const std::vector<std::string>& plainRecords, const std::string& key = "kqz",
                           uint32_t passwordCrc = kNoPasswordCRC) {
    const auto count = static_cast<int32_t>(plainRecords.size());
    std::string out = RawHeader(kWdxMagic, kWdxVersion, count, passwordCrc);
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

// A plain record announcing `size` bytes in front of a zlib stream.
inline std::string WithSize(int32_t size, const std::string& zlibStream) {
    std::string rec(4, '\0');
    std::memcpy(rec.data(), &size, 4);
    return rec + zlibStream;
}

} // namespace wdx::test
