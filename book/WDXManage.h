#pragma once
// Reader of one book file: checks it at open, then reads, deciphers, verifies and inflates records.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "book/Stream.h"
#include "common/AnsiCodec.h"

namespace wdx {

static_assert(std::endian::native == std::endian::little, "the book layout is read as little-endian");

constexpr uint32_t kWdxMagic = 0x00FF0906u;
constexpr uint32_t kWdxVersion = 20090626u;
constexpr uint32_t kNoPasswordCRC = 0xFFFFFFFFu;
constexpr const char* kDefaultKey = "kqz";
// Follows "打开文件失败: " and the path when the path names a folder.
constexpr const char* kFolderNotBook = " 是一个文件夹，不是 WDX 文件";

// Bytes 0..494 of the file. Naturally aligned: only the first 495 bytes are read or written.
struct TBookVersionInfo {
    uint32_t Magic;
    uint32_t Version;
    uint32_t CreateTime; // DOS date-time: date in the high 16 bits
    uint8_t Maker[49];   // ShortStrings: a length byte, then GBK text
    uint8_t Author[49];
    uint8_t Title[129];
    uint8_t Remark[256];
};
constexpr size_t kVersionInfoSize = 495;
static_assert(offsetof(TBookVersionInfo, Remark) + 256 == kVersionInfoSize);

// Bytes 495..537 of the file. Its integers sit at odd offsets there, so it is decoded field by field
// rather than overlaid on the bytes.
struct TBookHeader {
    uint8_t Reserved1[4];
    uint8_t CanModify;
    uint8_t CanPrint;
    uint8_t CanCopy;
    int32_t EntryCount;
    uint32_t Checksum; // replaced at open by the checksum of version info, header and record table
    uint8_t Reserved2[24];
    uint32_t PasswordCRC;

    static constexpr size_t kSize = 43;
    static TBookHeader FromBytes(const uint8_t* bytes);
    void ToBytes(uint8_t* bytes) const;
};

struct TRecordEntry {
    uint32_t Reserved1;
    uint32_t DataOffset;
    int32_t StoredSize;
    uint32_t DataCRC;
    uint8_t Reserved2[8];
};
static_assert(sizeof(TRecordEntry) == 24);

// Text of a ShortString field; a length byte beyond the field's capacity is clamped to it.
template <size_t N> std::string ShortStr(const uint8_t (&field)[N]) {
    const size_t len = field[0] < N - 1 ? field[0] : N - 1;
    return std::string(reinterpret_cast<const char*>(field + 1), len);
}
// Stores text with its length byte; the rest of the field is zeroed. Text beyond the capacity is cut on a
// character boundary, so a double-byte character is never split in half.
template <size_t N> void SetShortStr(uint8_t (&field)[N], const std::string& text) {
    size_t len = 0;
    while (len < text.size()) {
        const size_t next = len + GbkCharLength(text, len);
        if (next > N - 1) break;
        len = next;
    }
    field[0] = static_cast<uint8_t>(len);
    for (size_t i = 0; i < N - 1; ++i)
        field[i + 1] = i < len ? static_cast<uint8_t>(text[i]) : 0;
}

// Raised by Open; what() is the sentence shown to the user (UTF-8).
class EWDXError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TInflater;

class TWDXManage {
public:
    using TGetPasswordEvent = std::function<void(TWDXManage& sender, std::string& password)>;
    using TRecordDataEvent =
        std::function<void(TWDXManage& sender, bool& stop, const std::string& data, int32_t number)>;

    explicit TWDXManage(std::string fileName);
    ~TWDXManage();
    TWDXManage(const TWDXManage&) = delete;
    TWDXManage& operator=(const TWDXManage&) = delete;

    // True, or throws EWDXError with the user-facing message of the first failed check.
    bool Open(const TGetPasswordEvent& onGetPassword = nullptr);
    // Open without the password: version info, header and checksum are read and checked as Open checks
    // them, the password is never asked for. The records of a book with a password stay unreadable.
    void OpenHeader();
    // On success dest holds the inflated record, positioned at 0.
    bool ReadDataByStream(int32_t number, TMemoryStream& dest);
    // ReadDataByStream in two halves, so that several threads can read, decipher and inflate at once:
    // ReadStoredRecord copies the stored, still enciphered bytes; DecodeRecord deciphers and inflates them.
    // Neither touches shared state; a thread decoding many records passes its own inflater.
    bool ReadStoredRecord(int32_t number, TMemoryStream& dest, uint32_t& dataCRC) const;
    // ReadStoredRecord for a run of records: their table entries in one read, then each one's bytes.
    bool ReadEntries(int32_t first, int32_t count, std::vector<TRecordEntry>& entries) const;
    bool ReadStoredBytes(const TRecordEntry& entry, TMemoryStream& dest, uint32_t& dataCRC) const;
    bool DecodeRecord(TMemoryStream& dest, uint32_t dataCRC) const;
    bool DecodeRecord(TMemoryStream& dest, uint32_t dataCRC, TInflater& inflater) const;
    // On failure s is left as it was.
    bool ReadDataByString(int32_t number, std::string& s);
    // Visits records 2 .. EntryCount-1 that can be read, in order, until the callback sets stop.
    void EnumRecords(const TRecordDataEvent& callback = nullptr);

    bool IORead(uint32_t offset, void* buffer, int64_t count) const;
    static uint32_t EntryOffset(int32_t number);
    // Replaces the stream's content (a record after its 4-byte size) by the inflated bytes.
    static bool UncompressStream(TMemoryStream& stream);
    static bool UncompressStream(TMemoryStream& stream, TInflater& inflater);

    const std::string& FileName() const { return FileName_; }
    const std::string& Password() const { return Password_; }
    // Whether `password` opens this book (its header read).
    bool PasswordMatches(const std::string& password) const;
    void SetPassword(std::string password) { Password_ = std::move(password); }
    bool IsOpen() const { return stream_ != nullptr; }

    TBookHeader Header{};
    TBookVersionInfo VersionInfo{};
    TRecordDataEvent OnRecordData;

private:
    // The steps of Open before and after the password.
    void ReadVersionAndHeader();
    void ReadChecksum();
    // Whether first .. first+count-1 are numbers of table entries.
    bool NamesEntries(int32_t first, int32_t count) const;
    std::string FileName_;
    std::string Password_;
    std::unique_ptr<TFileStream> stream_;
};

} // namespace wdx
