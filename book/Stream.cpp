/*
 * Implements the two stream kinds declared with it and a helper that moves a memory stream's bytes
 * into another stream. A memory stream keeps its bytes in one string with a cursor, and writing
 * past the end grows the string. A file stream checks and opens its path once, records the size,
 * then reads with pread at an offset, so Read only advances a position that ReadAt leaves alone.
 */
#include "book/Stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace wdx {

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
    // A negative or zero count, or a cursor at or past the end, reads nothing. With size 10, pos 7
    // and count 5, three bytes come back.
    if (count <= 0 || pos_ >= Size()) return 0;
    const int64_t n = std::min(count, Size() - pos_);
    std::memcpy(buffer, data_.data() + pos_, static_cast<size_t>(n));
    pos_ += n;
    return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
    if (count <= 0) return 0;
    // A cursor beyond the end leaves a gap that resize fills with zero bytes: with size 3, pos 5
    // and count 2, bytes 3 and 4 become zero.
    const auto end = static_cast<size_t>(pos_ + count);
    if (end > data_.size()) data_.resize(end);
    std::memcpy(data_.data() + pos_, buffer, static_cast<size_t>(count));
    pos_ += count;
    return count;
}

void TMemoryStream::SetSize(int64_t size) {
    data_.resize(static_cast<size_t>(std::max<int64_t>(size, 0)));
    // The cursor is pulled back inside a shrunk buffer.
    pos_ = std::min(pos_, Size());
}

void AppendTaking(TStream& output, TMemoryStream& source) {
    auto* memory = dynamic_cast<TMemoryStream*>(&output);
    // Any other stream, or a memory stream not at its end, gets a plain copy and leaves source
    // untouched.
    if (!memory || memory->Position() != memory->Size()) {
        output.Write(source.Data().data(), source.Size());
        return;
    }
    std::string& bytes = source.Data();
    // Output "ab" at position 2 with source "xyz" gives "abxyz", swapped into output; source then
    // ends empty.
    bytes.insert(0, memory->Data());
    memory->Data().swap(bytes);
    bytes.clear();
    memory->SetPosition(memory->Size());
}

TFileStream::TFileStream(const std::string& path) {
    const auto failWith = [&](const char* why) {
        // The destructor does not run when a constructor throws, so the descriptor is closed here.
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        throw std::runtime_error("Cannot open file \"" + path + "\". " + why);
    };
    const auto fail = [&](int err) { failWith(std::strerror(err)); };
    const auto notRegular = [&](mode_t mode) {
        S_ISDIR(mode) ? fail(EISDIR) : failWith("Not a regular file");
    };
    // A FIFO or a device would block the open or the reads for ever: only regular files are books. The
    // look before opening spares a FIFO its open; O_NONBLOCK and the look after cover a file swapped in
    // between.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) fail(errno);
    if (!S_ISREG(st.st_mode)) notRegular(st.st_mode);
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd_ < 0) fail(errno);
    if (::fstat(fd_, &st) != 0) fail(errno);
    if (!S_ISREG(st.st_mode)) notRegular(st.st_mode);
    // The size is taken once, and Size() does not follow later changes to the file.
    size_ = st.st_size;
}

TFileStream::~TFileStream() {
    if (fd_ >= 0) ::close(fd_);
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
    const int64_t done = ReadAt(pos_, buffer, count);
    pos_ += done;
    return done;
}

int64_t TFileStream::ReadAt(int64_t offset, void* buffer, int64_t count) const {
    // A count of zero or less skips the loop and returns 0.
    if (offset < 0) return 0;
    int64_t done = 0;
    auto* out = static_cast<char*>(buffer);
    while (done < count) {
        const ssize_t n = ::pread(fd_, out + done, static_cast<size_t>(count - done), offset + done);
        if (n < 0 && errno == EINTR) continue;
        // End of file or an error other than EINTR ends the loop, so a short count means the data
        // ran out.
        if (n <= 0) break;
        done += n;
    }
    return done;
}

int64_t TFileStream::Write(const void*, int64_t) {
    return 0;
}

} // namespace wdx
