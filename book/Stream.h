#pragma once
// Minimal positioned byte streams: an in-memory one for record bodies and a read-only file one
// for book files. Reads report how many bytes came back; nothing here throws on short data.
#include <cstdint>
#include <string>

namespace wdx {

class TStream {
public:
    virtual ~TStream() = default;
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    virtual int64_t Position() const = 0;
    virtual void SetPosition(int64_t position) = 0;
    virtual int64_t Size() const = 0;
    void Seek(int64_t delta) { SetPosition(Position() + delta); }
};

class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::string data) : data_(std::move(data)) {}
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Position() const override { return pos_; }
    void SetPosition(int64_t position) override { pos_ = position < 0 ? 0 : position; }
    int64_t Size() const override { return static_cast<int64_t>(data_.size()); }
    void SetSize(int64_t size);
    const std::string& Data() const { return data_; }
    std::string& Data() { return data_; }

private:
    std::string data_;
    int64_t pos_ = 0;
};

// Appends what source holds to output. A memory stream written at its end takes the bytes over instead of
// copying them (a short text already in it goes in front), so a large record is never held twice.
void AppendTaking(TStream& output, TMemoryStream& source);

// Read-only view of a file through one descriptor and one position.
class TFileStream : public TStream {
public:
    // Throws std::runtime_error naming the path and the reason (the system's error text, or "Not a regular
    // file") when the path is not an openable regular file. Never blocks on a FIFO.
    explicit TFileStream(const std::string& path);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;
    int64_t Read(void* buffer, int64_t count) override;
    // Reads at an offset without moving the position: safe from several threads at once.
    int64_t ReadAt(int64_t offset, void* buffer, int64_t count) const;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Position() const override { return pos_; }
    void SetPosition(int64_t position) override { pos_ = position < 0 ? 0 : position; }
    int64_t Size() const override { return size_; }

private:
    int fd_ = -1;
    int64_t pos_ = 0;
    int64_t size_ = 0;
};

} // namespace wdx
