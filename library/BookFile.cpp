/*
 * Builds the library's record of one book file. The size and the nanosecond modification time come
 * from stat, and the title, author, header checksum and password flag come from the header. That
 * header is the book's own, or that of the book converted from it for CHM and EPUB files.
 */
#include "library/BookFile.h"

#include "book/WDXManage.h"
#include "common/AnsiCodec.h"
#include "library/EbookCache.h"

#include <filesystem>
#include <sys/stat.h>

namespace wdx {

TFileStamp StampOf(const std::string& path) {
    struct stat st {};
    // A failed stat, or anything other than a regular file, gives the default stamp with Size -1.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return {static_cast<int64_t>(st.st_size),
            static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + static_cast<int64_t>(st.st_mtim.tv_nsec)};
}

std::optional<TBookRecord> ReadBookRecord(const std::string& path, std::string& error) {
    TBookRecord record;
    record.Path = path;
    record.Stamp = StampOf(path);
    try {
        // A CHM or EPUB book is read as the book converted from it.
        const std::string readable = ReadableBook(path, error);
        if (readable.empty()) return std::nullopt;
        TWDXManage book(readable);
        book.OpenHeader();
        record.Title = ShortStr(book.VersionInfo.Title);
        record.Author = ShortStr(book.VersionInfo.Author);
        record.Checksum = book.Header.Checksum;
        // Any PasswordCRC other than kNoPasswordCRC marks the book as protected.
        record.Password = book.Header.PasswordCRC != kNoPasswordCRC;
    } catch (const std::exception& e) {
        // Failures while opening or reading the header arrive as exceptions; the message becomes
        // `error` and no record is returned.
        error = e.what();
        return std::nullopt;
    }
    return record;
}

bool HasBookExtension(const std::string& path) {
    const std::string ext = AnsiLowerCase(std::filesystem::path(path).extension().string());
    return ext == ".wdx" || ext == ".chm" || ext == ".epub";
}

} // namespace wdx
