#include "book/WDXManage.h"

#include "book/Encrypt.h"
#include "book/Inflater.h"
#include "common/DebugLog.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <vector>

namespace wdx {

namespace {

// Deflate cannot expand data by more than about 1032:1, so an announced size beyond that can never be
// reached: refusing it up front keeps a few stored bytes from claiming gigabytes of memory.
constexpr int64_t kMaxInflateRatio = 1032;

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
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

bool TWDXManage::IORead(uint32_t offset, void* buffer, int64_t count) const {
    // Reads at an offset move no shared position, so threads read records side by side without a lock.
    return stream_ && stream_->ReadAt(offset, buffer, count) == count;
}

bool TWDXManage::Open(const TGetPasswordEvent& onGetPassword) {
    ReadVersionAndHeader();
    if (Header.PasswordCRC != kNoPasswordCRC) {
        if (onGetPassword) onGetPassword(*this, Password_);
        if (!PasswordMatches(Password_)) throw EWDXError("密码错误, 请输入正确的密码");
    }
    ReadChecksum();
    return true;
}

bool TWDXManage::PasswordMatches(const std::string& password) const {
    // Keys are used modulo 256 bytes, so longer input can never be the book's password.
    return password.size() < 256 && StrCRC32(password) == Header.PasswordCRC;
}

void TWDXManage::OpenHeader() {
    ReadVersionAndHeader();
    ReadChecksum();
}

void TWDXManage::ReadVersionAndHeader() {
    if (!FileExists(FileName_)) throw EWDXError("文件不存在");
    // A folder named like a book: said in words, not in the stream's error text.
    if (std::error_code ec; std::filesystem::is_directory(FileName_, ec))
        throw EWDXError(std::string("打开文件失败: ") + FileName_ + kFolderNotBook);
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
}

void TWDXManage::ReadChecksum() {
    const int64_t tableEnd = 538 + 24 * static_cast<int64_t>(Header.EntryCount);
    if (stream_->Size() < tableEnd) throw EWDXError("Stream read error");
    std::vector<unsigned char> table(static_cast<size_t>(tableEnd));
    if (!IORead(0, table.data(), tableEnd)) throw EWDXError("Stream read error");
    Header.Checksum = GetCRC32(table.data(), tableEnd);
}

bool TWDXManage::ReadDataByStream(int32_t number, TMemoryStream& dest) {
    uint32_t dataCRC = 0;
    return ReadStoredRecord(number, dest, dataCRC) && DecodeRecord(dest, dataCRC);
}

bool TWDXManage::ReadStoredRecord(int32_t number, TMemoryStream& dest, uint32_t& dataCRC) const {
    TRecordEntry entry{};
    return NamesEntries(number, 1) && IORead(EntryOffset(number), &entry, sizeof entry) &&
           ReadStoredBytes(entry, dest, dataCRC);
}

bool TWDXManage::NamesEntries(int32_t first, int32_t count) const {
    // Only numbers that name a table entry: anything else would read the header or the records as an
    // entry. 0 is the same entry as 1, so it can only be read alone.
    const bool zeroAlone = first == 0 && count == 1 && Header.EntryCount >= 1;
    return stream_ && count > 0 && (first >= 1 || zeroAlone) && first <= Header.EntryCount - (count - 1);
}

bool TWDXManage::ReadEntries(int32_t first, int32_t count, std::vector<TRecordEntry>& entries) const {
    if (!NamesEntries(first, count)) return false;
    entries.resize(static_cast<size_t>(count));
    return IORead(EntryOffset(first), entries.data(), int64_t{count} * sizeof(TRecordEntry));
}

bool TWDXManage::ReadStoredBytes(const TRecordEntry& entry, TMemoryStream& dest, uint32_t& dataCRC) const {
    if (!stream_ || entry.StoredSize <= 0) return false;
    if (static_cast<int64_t>(entry.DataOffset) + entry.StoredSize > stream_->Size()) return false;
    dest.SetSize(entry.StoredSize);
    if (!IORead(entry.DataOffset, dest.Data().data(), entry.StoredSize)) return false;
    dataCRC = entry.DataCRC;
    return true;
}

bool TWDXManage::DecodeRecord(TMemoryStream& dest, uint32_t dataCRC) const {
    TInflater inflater;
    return DecodeRecord(dest, dataCRC, inflater);
}

bool TWDXManage::DecodeRecord(TMemoryStream& dest, uint32_t dataCRC, TInflater& inflater) const {
    const int64_t n = dest.Size() >= 64 ? 64 : dest.Size();
    dest.SetPosition(0);
    const std::string_view key =
        Password_.empty() ? std::string_view(kDefaultKey) : std::string_view(Password_);
    if (!DecryptStream(&dest, n, key, dataCRC)) return false;
    return UncompressStream(dest, inflater);
}

bool TWDXManage::UncompressStream(TMemoryStream& stream) {
    TInflater inflater;
    return UncompressStream(stream, inflater);
}

bool TWDXManage::UncompressStream(TMemoryStream& stream, TInflater& inflater) {
    // A decoder's spare buffer keeps no more than this between records.
    constexpr size_t kKeptRoom = size_t{4} << 20;
    stream.SetPosition(0);
    int32_t size = 0;
    if (stream.Read(&size, 4) != 4 || size <= 0) return false;
    try {
        const int64_t available = stream.Size() - 4;
        if (static_cast<int64_t>(size) > available * kMaxInflateRatio + 64)
            throw std::runtime_error("announced size exceeds what the stored bytes can inflate to");
        std::string& out = inflater.Spare();
        if (!inflater.Inflate(stream.Data().data() + 4, available, static_cast<size_t>(size), out))
            return false;
        // The stored bytes' buffer becomes the spare, so a thread decoding record after record reuses both.
        stream.Data().swap(out);
        if (out.capacity() > kKeptRoom) std::string().swap(out);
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
