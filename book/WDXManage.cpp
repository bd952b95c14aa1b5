#include "book/WDXManage.h"

#include "book/Encrypt.h"
#include "common/DebugLog.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>
#include <vector>
#include <zlib.h>

namespace wdx {

namespace {

// Deflate cannot expand data by more than about 1032:1, so an announced size beyond that can never be
// reached: refusing it up front keeps a few stored bytes from claiming gigabytes of memory.
constexpr int64_t kMaxInflateRatio = 1032;

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The buffer starts small and doubles only as inflation really fills it, so a record that announces more
// than it holds costs what it produced, not what it claimed. A little room is kept beyond the data so a
// caller can put a short prefix in front without moving the record to a new buffer.
constexpr size_t kFirstInflateChunk = 64 * 1024;
constexpr size_t kPrefixRoom = 16;

// Inflates exactly `size` bytes from the zlib stream into out; data beyond is ignored. A stream that ends
// early or is corrupt is logged and gives false.
bool InflateUpTo(const char* in, int64_t inSize, size_t size, std::string& out) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) throw std::runtime_error("inflateInit failed");
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in));
    z.avail_in = static_cast<uInt>(inSize);
    size_t produced = 0;
    int rc = Z_OK;
    while (produced < size && rc == Z_OK) {
        if (produced == out.size()) {
            const size_t grown = std::min(size, std::max(kFirstInflateChunk, out.size() * 2));
            out.reserve(grown + kPrefixRoom);
            out.resize(grown);
        }
        const size_t room = std::min<size_t>(out.size() - produced, 1u << 30);
        z.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        z.avail_out = static_cast<uInt>(room);
        rc = inflate(&z, Z_NO_FLUSH);
        produced += room - z.avail_out;
    }
    inflateEnd(&z);
    if (produced < size) {
        DebugLog("UncompressStream",
                 rc == Z_STREAM_END || rc == Z_BUF_ERROR ? "data ended early" : "corrupt deflate data");
        return false;
    }
    return true;
}

} // namespace

TBookHeader TBookHeader::FromBytes(const uint8_t* b) {
    TBookHeader h{};
    std::memcpy(h.Reserved1, b, 4);
    h.CanModify = b[4];
    h.CanPrint = b[5];
    h.CanCopy = b[6];
    std::memcpy(&h.EntryCount, b + 7, 4);
    std::memcpy(&h.Checksum, b + 11, 4);
    std::memcpy(h.Reserved2, b + 15, 24);
    std::memcpy(&h.PasswordCRC, b + 39, 4);
    return h;
}

void TBookHeader::ToBytes(uint8_t* b) const {
    std::memcpy(b, Reserved1, 4);
    b[4] = CanModify;
    b[5] = CanPrint;
    b[6] = CanCopy;
    std::memcpy(b + 7, &EntryCount, 4);
    std::memcpy(b + 11, &Checksum, 4);
    std::memcpy(b + 15, Reserved2, 24);
    std::memcpy(b + 39, &PasswordCRC, 4);
}

TWDXManage::TWDXManage(std::string fileName) : FileName_(std::move(fileName)) {}

TWDXManage::~TWDXManage() = default;

uint32_t TWDXManage::EntryOffset(int32_t number) {
    if (number == 0) return 538;
    if (number == -1) return 0xFFFFFFFFu;
    return 538u + 24u * (static_cast<uint32_t>(number) - 1u);
}

bool TWDXManage::IORead(uint32_t offset, void* buffer, int64_t count) {
    try {
        if (!stream_) throw std::runtime_error("no file");
        if (stream_->Position() != static_cast<int64_t>(offset)) stream_->SetPosition(offset);
        return stream_->Read(buffer, count) == count;
    } catch (const std::exception& e) {
        DebugLog("TWDXManage.IORead", std::string("IORead: ") + e.what());
        return false;
    }
}

bool TWDXManage::Open(const TGetPasswordEvent& onGetPassword) {
    if (!FileExists(FileName_)) throw EWDXError("文件不存在");
    std::memset(&Header, 0, sizeof Header);
    std::memset(&VersionInfo, 0, sizeof VersionInfo);
    try {
        stream_ = std::make_unique<TFileStream>(FileName_);
    } catch (const std::exception& e) {
        throw EWDXError(std::string("打开文件失败: ") + e.what());
    }
    if (!IORead(0, &VersionInfo, kVersionInfoSize)) throw EWDXError("读取文件版本信息失败");
    if (VersionInfo.Magic != kWdxMagic) throw EWDXError("无效的Wdx文件格式");
    if (VersionInfo.Version > kWdxVersion) throw EWDXError("不支持的版本，请更新阅读器到最新版");
    if (VersionInfo.Version < kWdxVersion) throw EWDXError("文件格式的版本太低，已不被支持");
    uint8_t header[TBookHeader::kSize];
    if (!IORead(495, header, sizeof header)) throw EWDXError("读取文件头信息失败");
    Header = TBookHeader::FromBytes(header);
    // A negative count can only come from damage; the 32-bit offset arithmetic would otherwise wrap.
    if (Header.EntryCount < 0 || stream_->Size() < static_cast<int64_t>(EntryOffset(Header.EntryCount)))
        throw EWDXError("数据记录已损坏");
    if (Header.PasswordCRC != kNoPasswordCRC) {
        if (onGetPassword) onGetPassword(*this, Password_);
        // Keys are used modulo 256 bytes, so longer input can never be the book's password.
        if (Password_.size() >= 256 || StrCRC32(Password_) != Header.PasswordCRC)
            throw EWDXError("密码错误, 请输入正确的密码");
    }
    const int64_t tableEnd = 538 + 24 * static_cast<int64_t>(Header.EntryCount);
    if (stream_->Size() < tableEnd) throw EWDXError("Stream read error");
    std::vector<unsigned char> table(static_cast<size_t>(tableEnd));
    if (!IORead(0, table.data(), tableEnd)) throw EWDXError("Stream read error");
    Header.Checksum = GetCRC32(table.data(), tableEnd);
    return true;
}

bool TWDXManage::ReadDataByStream(int32_t number, TMemoryStream& dest) {
    std::lock_guard<std::mutex> guard(lock_);
    uint32_t dataCRC = 0;
    return ReadStoredLocked(number, dest, dataCRC) && DecodeRecord(dest, dataCRC);
}

bool TWDXManage::ReadStoredRecord(int32_t number, TMemoryStream& dest, uint32_t& dataCRC) {
    std::lock_guard<std::mutex> guard(lock_);
    return ReadStoredLocked(number, dest, dataCRC);
}

bool TWDXManage::ReadStoredLocked(int32_t number, TMemoryStream& dest, uint32_t& dataCRC) {
    if (!stream_) return false;
    // Only numbers that name a table entry: anything else would read the header or the records as an
    // entry. 0 is the same entry as 1.
    if (number < 0 || number > Header.EntryCount || (number == 0 && Header.EntryCount < 1)) return false;
    TRecordEntry entry{};
    if (!IORead(EntryOffset(number), &entry, sizeof entry)) return false;
    if (entry.StoredSize <= 0) return false;
    if (static_cast<int64_t>(entry.DataOffset) + entry.StoredSize > stream_->Size()) return false;
    dest.SetSize(entry.StoredSize);
    if (!IORead(entry.DataOffset, dest.Data().data(), entry.StoredSize)) return false;
    dataCRC = entry.DataCRC;
    return true;
}

bool TWDXManage::DecodeRecord(TMemoryStream& dest, uint32_t dataCRC) const {
    const int64_t n = dest.Size() >= 64 ? 64 : dest.Size();
    dest.SetPosition(0);
    const std::string_view key =
        Password_.empty() ? std::string_view(kDefaultKey) : std::string_view(Password_);
    if (!DecryptStream(&dest, n, key, dataCRC)) return false;
    return UncompressStream(dest);
}

bool TWDXManage::UncompressStream(TMemoryStream& stream) {
    stream.SetPosition(0);
    int32_t size = 0;
    if (stream.Read(&size, 4) != 4 || size <= 0) return false;
    try {
        const int64_t available = stream.Size() - 4;
        if (static_cast<int64_t>(size) > available * kMaxInflateRatio + 64)
            throw std::runtime_error("announced size exceeds what the stored bytes can inflate to");
        std::string out;
        if (!InflateUpTo(stream.Data().data() + 4, available, static_cast<size_t>(size), out)) return false;
        stream.Data() = std::move(out);
        stream.SetPosition(0);
        return true;
    } catch (const std::exception& e) {
        DebugLog("UncompressStream", e.what());
        return false;
    }
}

bool TWDXManage::ReadDataByString(int32_t number, std::string& s) {
    TMemoryStream m;
    if (!ReadDataByStream(number, m)) return false;
    s = std::move(m.Data());
    return true;
}

void TWDXManage::EnumRecords(const TRecordDataEvent& callback) {
    for (int32_t number = 2; number < Header.EntryCount; ++number) {
        std::string data;
        if (!ReadDataByString(number, data)) continue;
        bool stop = false;
        if (callback) {
            callback(*this, stop, data, number);
        } else if (OnRecordData) {
            OnRecordData(*this, stop, data, number);
        }
        if (stop) break;
    }
}

} // namespace wdx
