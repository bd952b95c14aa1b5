#include "book/BookWriter.h"

#include "book/Encrypt.h"
#include "book/WDXManage.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <zlib.h>

namespace wdx {

namespace {

// A double quote ends a value in the contents description, so it cannot appear inside one.
std::string QuoteSafe(std::string s) {
    for (char& c : s)
        if (c == '"') c = '\'';
    return s;
}

void AppendEntries(std::string& out, const std::vector<TContentsEntry>& entries) {
    out += "<ul>\r\n";
    for (const auto& e : entries) {
        out += "<li><param name=\"name\" value=\"" + QuoteSafe(e.Title) + "\" id=\"" +
               std::to_string(e.Record) + "\">\r\n";
        out += "<param name=\"local\" value=\"" + QuoteSafe(e.Path) + "\">\r\n";
        if (!e.Children.empty()) AppendEntries(out, e.Children);
    }
    out += "</ul>\r\n";
}

void PutLE32(std::string& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

} // namespace

int32_t TBookWriter::AddRecord(const std::string& data) {
    records_.push_back(data);
    return static_cast<int32_t>(records_.size()) + 1;
}

std::string TBookWriter::MakeContentsText(const std::vector<TContentsEntry>& contents,
                                          const std::vector<TResourceEntry>& resources) {
    std::string out = "<html><body>\r\n";
    AppendEntries(out, contents);
    out += "<ul>\r\n";
    for (const auto& r : resources)
        out += "<res value=\"" + QuoteSafe(r.Path) + "\" id=\"" + std::to_string(r.Record) + "\">\r\n";
    out += "</ul>\r\n";
    // The reader never interprets the last line on its own, so the description ends with a line of no
    // meaning.
    out += "</body></html>\r\n";
    return out;
}

std::string TBookWriter::MakePlainRecord(const std::string& data) {
    uLongf bound = compressBound(static_cast<uLong>(data.size()));
    std::string out(4 + bound, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data() + 4), &bound,
                  reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()),
                  Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("compress2 failed");
    out.resize(4 + bound);
    PutLE32(out, 0, static_cast<uint32_t>(data.size()));
    return out;
}

uint32_t TBookWriter::DosDateTime(int64_t unixTime) {
    const std::time_t t = static_cast<std::time_t>(unixTime);
    std::tm tm{};
    localtime_r(&t, &tm);
    const int year = tm.tm_year + 1900 < 1980 ? 1980 : tm.tm_year + 1900;
    const uint32_t date = static_cast<uint32_t>(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    const uint32_t time = static_cast<uint32_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
    return (date << 16) | time;
}

std::string TBookWriter::Build() const {
    std::vector<std::string> plain;
    plain.push_back(
        MakePlainRecord(contentsText_.empty() ? MakeContentsText(contents_, resources_) : contentsText_));
    for (const auto& r : records_)
        plain.push_back(MakePlainRecord(r));

    // The reader never visits the last record when it walks the book, so the table ends with one more
    // entry that points at the contents again: every real record stays searchable.
    const int32_t entryCount = static_cast<int32_t>(plain.size()) + 1;
    TBookVersionInfo vi{};
    vi.Magic = kWdxMagic;
    vi.Version = fields_.Version;
    vi.CreateTime = fields_.CreateTime;
    SetShortStr(vi.Maker, fields_.Maker);
    SetShortStr(vi.Author, fields_.Author);
    SetShortStr(vi.Title, fields_.Title);
    SetShortStr(vi.Remark, fields_.Remark);
    TBookHeader h{};
    h.CanModify = fields_.CanModify ? 1 : 0;
    h.CanPrint = fields_.CanPrint ? 1 : 0;
    h.CanCopy = fields_.CanCopy ? 1 : 0;
    h.EntryCount = entryCount;
    h.PasswordCRC = fields_.Password.empty() ? kNoPasswordCRC : StrCRC32(fields_.Password);
    const std::string key = fields_.Password.empty() ? std::string(kDefaultKey) : fields_.Password;

    std::string out(reinterpret_cast<const char*>(&vi), kVersionInfoSize);
    uint8_t header[TBookHeader::kSize];
    h.ToBytes(header);
    out.append(reinterpret_cast<const char*>(header), sizeof header);
    const size_t tableAt = out.size();
    out.resize(tableAt + 24 * static_cast<size_t>(entryCount));
    std::vector<TRecordEntry> table(static_cast<size_t>(entryCount));
    for (size_t i = 0; i < plain.size(); ++i) {
        std::string rec = plain[i];
        const int64_t n = rec.size() < 64 ? static_cast<int64_t>(rec.size()) : 64;
        TRecordEntry& e = table[i];
        e.DataCRC = EncryptBuf(rec.data(), n, key);
        e.DataOffset = static_cast<uint32_t>(out.size());
        e.StoredSize = static_cast<int32_t>(rec.size());
        out += rec;
    }
    table.back() = table.front();
    std::memcpy(out.data() + tableAt, table.data(), 24 * table.size());
    if (out.size() > 0xFFFFFFFFu) throw std::runtime_error("book larger than 4 GiB");
    return out;
}

bool TBookWriter::WriteFile(const std::string& path) const {
    const std::string bytes = Build();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

} // namespace wdx
