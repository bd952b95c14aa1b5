/*
 * Builds a book from records, contents and resources added earlier, into memory (Build) or into a
 * file that replaces the target in one rename (WriteFile). WriteTo lays out the version info, the
 * header and a zeroed table, then streams each record through one shared deflater into the sink,
 * patching and enciphering each record's first bytes after it is written. The table is written
 * over its placeholder only at the end, when every offset is known. Record sources are strings
 * held by the writer or files that are opened and read only while the book is written.
 */
#include "book/BookWriter.h"

#include "book/Encrypt.h"
#include "book/WDXManage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace wdx {

namespace {

// A double quote ends a value in the contents description, so it cannot appear inside one.
std::string QuoteSafe(std::string s) {
    // Only double quotes change, into single quotes; every other character passes as is.
    for (char& c : s)
        if (c == '"') c = '\'';
    return s;
}

// Each level of Children becomes a nested list, and each entry gives its title with its record
// number as id, then its path.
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

void PutLE32(char* out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

} // namespace

// Empty data adds nothing and returns -1. Record 1 is the contents, so the first record added gets
// 2, the next 3.
int32_t TBookWriter::AddRecord(const std::string& data) {
    if (data.empty()) return -1;
    records_.push_back({data, {}});
    return static_cast<int32_t>(records_.size()) + 1;
}

// The file is only named here and read later, in WriteTo; WriteRecord rejects it then if it has
// become empty.
int32_t TBookWriter::AddFileRecord(const std::string& path, int64_t size) {
    if (size <= 0) return -1;
    records_.push_back({{}, path});
    return static_cast<int32_t>(records_.size()) + 1;
}

// Resources follow the contents tree in a list of their own, one line each with path and record
// number.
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

// A 4-byte little-endian size of the plain data, then a zlib stream; compressBound sizes the
// buffer so compress2 cannot run short, and the string is then trimmed to what was written.
std::string TBookWriter::MakePlainRecord(const std::string& data) {
    uLongf bound = compressBound(static_cast<uLong>(data.size()));
    std::string out(4 + bound, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data() + 4), &bound,
                  reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()),
                  Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("compress2 failed");
    out.resize(4 + bound);
    PutLE32(out.data(), static_cast<uint32_t>(data.size()));
    return out;
}

// The date fills the high 16 bits, the time the low 16; years before 1980 become 1980, and seconds
// are stored in 2-second steps, so 59 s is stored as 29.
uint32_t TBookWriter::DosDateTime(int64_t unixTime) {
    const std::time_t t = static_cast<std::time_t>(unixTime);
    std::tm tm{};
    localtime_r(&t, &tm);
    const int year = tm.tm_year + 1900 < 1980 ? 1980 : tm.tm_year + 1900;
    const uint32_t date = static_cast<uint32_t>(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    const uint32_t time = static_cast<uint32_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
    return (date << 16) | time;
}

// Where the book's bytes go: appended in order, with the header, the table and each record's first bytes
// patched once they are known. Failures throw std::runtime_error with the reason.
class TBookWriter::TSink {
public:
    virtual ~TSink() = default;
    virtual void Append(const char* data, size_t count) = 0;
    virtual void ReadAt(uint64_t offset, char* data, size_t count) = 0;
    virtual void WriteAt(uint64_t offset, const char* data, size_t count) = 0;
    // Bytes appended so far, which is also the offset the next Append writes at.
    uint64_t Size() const { return size_; }

protected:
    uint64_t size_ = 0;
};

class TBookWriter::TMemorySink : public TSink {
public:
    void Append(const char* data, size_t count) override {
        bytes.append(data, count);
        size_ = bytes.size();
    }
    // offset and count must lie within bytes already appended.
    void ReadAt(uint64_t offset, char* data, size_t count) override {
        std::memcpy(data, bytes.data() + offset, count);
    }
    void WriteAt(uint64_t offset, const char* data, size_t count) override {
        std::memcpy(bytes.data() + offset, data, count);
    }
    std::string bytes;
};

class TBookWriter::TFileSink : public TSink {
public:
    TFileSink(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
    // Writing at size_ keeps size_ equal to the file's end; WriteAt used alone for patching leaves
    // size_ as it is.
    void Append(const char* data, size_t count) override {
        WriteAt(size_, data, count);
        size_ += count;
    }
    void ReadAt(uint64_t offset, char* data, size_t count) override {
        // pread may return fewer bytes, so the loop goes on; EINTR is retried, and an end of file
        // before count bytes is reported as EIO.
        for (size_t done = 0; done < count;) {
            const ssize_t n = ::pread(fd_, data + done, count - done, static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) Fail(n < 0 ? errno : EIO);
            done += static_cast<size_t>(n);
        }
    }
    void WriteAt(uint64_t offset, const char* data, size_t count) override {
        for (size_t done = 0; done < count;) {
            const ssize_t n = ::pwrite(fd_, data + done, count - done, static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR) continue;
            // A pwrite that writes nothing is reported as ENOSPC.
            if (n <= 0) Fail(n < 0 ? errno : ENOSPC);
            done += static_cast<size_t>(n);
        }
    }

private:
    [[noreturn]] void Fail(int err) const {
        throw std::runtime_error("cannot write " + name_ + ": " + std::strerror(err));
    }
    int fd_;
    std::string name_;
};

namespace {

// Size of the input and output buffers of the deflater and of each read from a source.
constexpr size_t kChunk = 64 * 1024;

// Hands out the bytes of one record piece by piece; 0 at the end.
class TRecordReader {
public:
    explicit TRecordReader(const std::string& data) : data_(&data) {}
    // The int argument only selects this form, the one that reads a file.
    explicit TRecordReader(const std::string& file, int) : file_(file) {
        // Never blocks on something that is no longer a regular file, and never takes one that is not.
        fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd_ < 0) Fail(errno);
        struct stat st {};
        if (::fstat(fd_, &st) != 0) Fail(errno);
        if (!S_ISREG(st.st_mode)) throw std::runtime_error("cannot read " + file_ + ": not a regular file");
    }
    ~TRecordReader() {
        if (fd_ >= 0) ::close(fd_);
    }
    TRecordReader(const TRecordReader&) = delete;
    TRecordReader& operator=(const TRecordReader&) = delete;

    size_t Read(char* buffer, size_t count) {
        if (data_) {
            // Returns 0 once every byte of the string has been handed out.
            const size_t n = std::min(count, data_->size() - pos_);
            std::memcpy(buffer, data_->data() + pos_, n);
            pos_ += n;
            return n;
        }
        for (;;) {
            // A read of 0 bytes is the end of the file; EINTR is retried.
            const ssize_t n = ::read(fd_, buffer, count);
            if (n >= 0) return static_cast<size_t>(n);
            if (errno != EINTR) Fail(errno);
        }
    }

private:
    [[noreturn]] void Fail(int err) const {
        throw std::runtime_error("cannot read " + file_ + ": " + std::strerror(err));
    }
    const std::string* data_ = nullptr;
    size_t pos_ = 0;
    std::string file_;
    int fd_ = -1;
};

// One deflater and its buffers for all records of a book: setting them up per record would cost more than
// deflating a small page.
class TDeflater {
public:
    TDeflater() : in_(new char[kChunk]), out_(new char[kChunk]) {
        if (deflateInit(&z_, Z_BEST_COMPRESSION) != Z_OK) throw std::runtime_error("deflateInit failed");
    }
    ~TDeflater() { deflateEnd(&z_); }
    TDeflater(const TDeflater&) = delete;
    TDeflater& operator=(const TDeflater&) = delete;

    // Deflates everything the source holds into one zlib stream at the end of the sink; returns the number
    // of bytes read.
    template <class Sink> uint64_t Deflate(TRecordReader& source, Sink& sink) {
        // Without the reset a second record would continue the previous record's stream instead of
        // starting its own.
        deflateReset(&z_);
        uint64_t total = 0;
        for (bool end = false; !end;) {
            const size_t n = source.Read(in_.get(), kChunk);
            total += n;
            // The read that returns nothing is still deflated with Z_FINISH, so every stream is
            // closed, even one with no input.
            end = n == 0;
            z_.next_in = reinterpret_cast<Bytef*>(in_.get());
            z_.avail_in = static_cast<uInt>(n);
            // While deflate fills the whole output buffer it may have more to give, so the loop
            // drains it chunk by chunk.
            do {
                z_.next_out = reinterpret_cast<Bytef*>(out_.get());
                z_.avail_out = static_cast<uInt>(kChunk);
                deflate(&z_, end ? Z_FINISH : Z_NO_FLUSH);
                sink.Append(out_.get(), kChunk - z_.avail_out);
            } while (z_.avail_out == 0);
        }
        return total;
    }

private:
    z_stream z_{};
    std::unique_ptr<char[]> in_, out_;
};

// Streams one plain record (4-byte size, zlib stream) to the end of the sink, then enciphers its first
// bytes in place. Returns its table entry.
template <class Sink>
TRecordEntry WriteRecord(Sink& sink, TDeflater& deflater, TRecordReader& source, std::string_view key,
                         const std::string& name) {
    const uint64_t offset = sink.Size();
    const char sizePlaceholder[4] = {};
    // The uncompressed size is known only after deflating, so four zero bytes hold its place until
    // the patch below.
    sink.Append(sizePlaceholder, 4);
    const uint64_t total = deflater.Deflate(source, sink);
    const uint64_t stored = sink.Size() - offset;
    // The size field and the stored size are signed 32-bit, and a record of nothing cannot be read back.
    if (total == 0) throw std::runtime_error(name + ": the file became empty while the book was written");
    if (total > 0x7FFFFFFFu || stored > 0x7FFFFFFFu)
        throw std::runtime_error(name + ": larger than a book record can hold (2 GiB)");
    // Table offsets are 32-bit, so the record's end must stay below 4 GiB.
    if (offset + stored > 0xFFFFFFFFu) throw std::runtime_error("book larger than 4 GiB");
    char head[64];
    // At most the first 64 bytes are read back, given the real size and enciphered; the rest of
    // the stream stays as deflated. A record stored in 40 bytes is enciphered whole.
    const size_t n = std::min<uint64_t>(stored, sizeof head);
    sink.ReadAt(offset, head, n);
    PutLE32(head, static_cast<uint32_t>(total));
    TRecordEntry e{};
    // DataCRC takes what EncryptBuf returns for these bytes.
    e.DataCRC = EncryptBuf(head, static_cast<int64_t>(n), key);
    sink.WriteAt(offset, head, n);
    e.DataOffset = static_cast<uint32_t>(offset);
    e.StoredSize = static_cast<int32_t>(stored);
    return e;
}

} // namespace

void TBookWriter::WriteTo(TSink& sink) const {
    // A contents text set earlier is used as is; otherwise one is built from the entries and
    // resources.
    const std::string contents =
        contentsText_.empty() ? MakeContentsText(contents_, resources_) : contentsText_;
    // The reader never visits the last record when it walks the book, so the table ends with one more
    // entry that points at the contents again: every real record stays searchable.
    const int64_t entryCount = static_cast<int64_t>(records_.size()) + 2;
    // 538 bytes plus 24 per entry must fit in 32 bits, so at most (4294967295 - 538) / 24 =
    // 178956948 entries.
    if (entryCount > (0xFFFFFFFFLL - 538) / 24) throw std::runtime_error("too many records for one book");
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
    h.EntryCount = static_cast<int32_t>(entryCount);
    h.PasswordCRC = fields_.Password.empty() ? kNoPasswordCRC : StrCRC32(fields_.Password);
    // With no password the table keeps kNoPasswordCRC and the records are enciphered with
    // kDefaultKey.
    const std::string key = fields_.Password.empty() ? std::string(kDefaultKey) : fields_.Password;

    sink.Append(reinterpret_cast<const char*>(&vi), kVersionInfoSize);
    uint8_t header[TBookHeader::kSize];
    h.ToBytes(header);
    sink.Append(reinterpret_cast<const char*>(header), sizeof header);
    const uint64_t tableAt = sink.Size();
    std::vector<TRecordEntry> table(static_cast<size_t>(entryCount));
    TDeflater deflater;
    // Zeros hold the table's place so the first record starts after it; the real table overwrites
    // them at the end.
    sink.Append(reinterpret_cast<const char*>(table.data()), 24 * table.size());
    {
        TRecordReader reader(contents);
        // The contents are record 1 and therefore entry 0.
        table[0] = WriteRecord(sink, deflater, reader, key, "contents");
    }
    for (size_t i = 0; i < records_.size(); ++i) {
        const TRecordSource& r = records_[i];
        if (r.File.empty()) {
            TRecordReader reader(r.Data);
            table[i + 1] = WriteRecord(sink, deflater, reader, key, "record " + std::to_string(i + 2));
        } else {
            // Each file is opened just before its record and closed when the reader leaves this
            // block, so one file at most is open at a time.
            TRecordReader reader(r.File, 0);
            table[i + 1] = WriteRecord(sink, deflater, reader, key, r.File);
        }
    }
    table.back() = table.front();
    // Only now is every offset known; if a record throws before this point, the table stays zero.
    sink.WriteAt(tableAt, reinterpret_cast<const char*>(table.data()), 24 * table.size());
}

std::string TBookWriter::Build() const {
    TMemorySink sink;
    WriteTo(sink);
    return std::move(sink.bytes);
}

bool TBookWriter::WriteFile(const std::string& path, std::string& error) const {
    namespace fs = std::filesystem;
    const fs::path target(path);
    // A bare file name has no parent, so the temporary file goes into the current directory.
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    // Beside the target, so the final rename stays on one file system and replaces the book in one step.
    std::string temp;
    int fd = -1;
    // O_EXCL never reuses a file that exists: a taken name moves on to the next attempt, up to
    // attempt 101, and any other error fails at once.
    for (unsigned attempt = 0; fd < 0; ++attempt) {
        temp = (folder / ("." + target.filename().string() + ".tmp" + std::to_string(::getpid()) + "-" +
                          std::to_string(attempt)))
                   .string();
        fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && (errno != EEXIST || attempt > 100)) {
            error = "cannot write " + path + ": " + std::strerror(errno);
            return false;
        }
    }
    try {
        // The sink does not own fd; this function closes it on every path.
        TFileSink sink(fd, path);
        WriteTo(sink);
        // The bytes reach the disk before the rename, so the name never points at a half-written
        // book.
        if (::fsync(fd) != 0) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
        const int closed = ::close(fd);
        // fd is cleared before its result is checked, so the catch below never closes it a second
        // time.
        fd = -1;
        if (closed != 0) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
        // BeforeRename, when set, runs on the complete temporary file; an exception from it leads
        // to the same cleanup as any failure.
        if (BeforeRename) BeforeRename();
        if (::rename(temp.c_str(), path.c_str()) != 0)
            throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
        return true;
    } catch (const std::exception& e) {
        // On any failure the temporary file is removed, the target keeps its old contents, and
        // error gets the reason.
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        error = e.what();
        return false;
    }
}

} // namespace wdx
