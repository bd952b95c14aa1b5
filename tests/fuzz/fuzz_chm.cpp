// What the CHM converter makes of a help file's description and files, as chmlib hands them over: the
// input is cut at "\xFF\xFE" into #SYSTEM, /toc.hhc, /index.hhk, /index.htm and further pages. chmlib
// itself is not fuzzed here: it runs in the converter's own process (see library/EbookCache.cpp), where a
// crash of it becomes a damaged book's message.
#include "book/BookWriter.h"
#include "book/ContentServer.h"
#include "library/ChmBook.h"

#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> parts;
    for (size_t at = 0;;) {
        const size_t cut = input.find("\xFF\xFE", at);
        parts.emplace_back(
            input.substr(at, cut == std::string_view::npos ? std::string_view::npos : cut - at));
        if (cut == std::string_view::npos) break;
        at = cut + 2;
    }
    std::vector<wdx::TEbookFile> files;
    for (size_t i = 1; i < parts.size(); ++i) {
        const std::string name = i == 1   ? "/toc.hhc"
                                 : i == 2 ? "/index.hhk"
                                 : i == 3 ? "/index.htm"
                                          : "/p" + std::to_string(i) + ".htm";
        files.push_back({name, parts[i]});
    }
    wdx::TEbook book;
    std::string error;
    if (!wdx::ChmBookFromFiles(parts[0], std::move(files), book, error)) return 0;
    wdx::TBookWriter writer({});
    wdx::WriteEbook(book, writer);
    wdx::Tdm_wdxServer server(nullptr);
    server.NewItems(4096);
    wdx::TContentsModel model;
    server.LoadContents(wdx::TBookWriter::MakeContentsText(writer.Contents(), writer.Resources()), model);
    return 0;
}
