#include "library/EbookCache.h"

#include "book/BookWriter.h"
#include "book/WDXManage.h"
#include "library/BookIndex.h"
#include "library/Ebook.h"

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace wdx {

namespace {

uint64_t Fnv1a(const std::string& s, uint64_t h = 1469598103934665603ull) {
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::string Hex(uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// Whether the book opens as the window opens it: header, record table and the contents record.
bool OpensWhole(const std::string& path) {
    try {
        TWDXManage book(path);
        book.Open([](TWDXManage&, std::string& password) { password.clear(); });
        std::string contents;
        return book.ReadDataByString(1, contents) && !contents.empty();
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

std::string DefaultEbookFolder() {
    return DefaultIndexFolder() + "/converted";
}

std::string ConvertedBook(const std::string& source, const std::string& folder, std::string& error) {
    struct stat st {};
    if (::stat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "文件不存在";
        return {};
    }
    std::error_code ec;
    const std::string absolute = fs::absolute(source, ec).lexically_normal().string();
    const std::string prefix = Hex(Fnv1a(absolute)) + "-";
    const std::string identity = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" +
                                 std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
                                 std::to_string(st.st_mtim.tv_nsec);
    const std::string name = prefix + Hex(Fnv1a(identity)) + ".wdx";
    const fs::path target = fs::path(folder) / name;
    if (fs::is_regular_file(target, ec) && OpensWhole(target.string())) return target.string();

    TEbook book;
    if (!ReadEbook(source, book, error)) return {};
    TBookWriter writer({});
    WriteEbook(book, writer);
    writer.Fields().CreateTime = TBookWriter::DosDateTime(st.st_mtim.tv_sec);
    fs::create_directories(folder, ec);
    std::string writeError;
    if (!writer.WriteFile(target.string(), writeError)) {
        error = "无法保存转换后的电子书: " + writeError;
        return {};
    }
    // Books converted from earlier states of the same file are stale now.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string other = entry.path().filename().string();
        if (other != name && other.rfind(prefix, 0) == 0 && entry.path().extension() == ".wdx")
            fs::remove(entry.path(), ec);
    }
    return target.string();
}

std::string ReadableBook(const std::string& path, std::string& error) {
    return IsEbookFileName(path) ? ConvertedBook(path, DefaultEbookFolder(), error) : path;
}

} // namespace wdx
