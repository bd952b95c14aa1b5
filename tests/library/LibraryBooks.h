#pragma once
// Small books written by the project's writer for the library's tests.
#include "book/BookWriter.h"
#include "common/AnsiCodec.h"

#include <filesystem>
#include <string>

namespace wdx::test {

// A book of one page; title and author are UTF-8 here and GBK in the book.
inline std::string WriteSmallBook(const std::string& path, const std::string& title,
                                  const std::string& author, const std::string& password = {},
                                  const std::string& page = "<p>page</p>") {
    TBookFields fields;
    fields.Title = Utf8ToGbk(title);
    fields.Author = Utf8ToGbk(author);
    fields.Password = password;
    TBookWriter writer(fields);
    writer.Contents().push_back({"one", "one.htm", writer.AddRecord(page), {}});
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    if (!writer.WriteFile(path)) return {};
    return path;
}

} // namespace wdx::test
