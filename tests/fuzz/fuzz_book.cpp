// Feeds arbitrary bytes to the book reader as a file: open it, then read and walk every record.
#include "book/ContentServer.h"
#include "book/WDXManage.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

const std::string& ScratchPath() {
    static const std::string path = [] {
        char tmpl[] = "/tmp/fuzz-book-XXXXXX";
        const int fd = ::mkstemp(tmpl);
        if (fd >= 0) ::close(fd);
        return std::string(tmpl);
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(ScratchPath().c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    auto owned = std::make_unique<wdx::TWDXManage>(ScratchPath());
    wdx::TWDXManage& book = *owned;
    try {
        book.Open([](wdx::TWDXManage&, std::string& p) { p = "pw"; });
    } catch (const wdx::EWDXError&) {
        return 0;
    }
    std::string s;
    const int32_t last = book.Header.EntryCount < 2000 ? book.Header.EntryCount : 2000;
    for (int32_t n = -1; n <= last + 1; ++n)
        book.ReadDataByString(n, s);
    book.EnumRecords([](wdx::TWDXManage&, bool& stop, const std::string&, int32_t n) { stop = n > 2000; });
    // The contents description is untrusted too: parse it and serve what it names.
    std::string contents;
    if (!book.ReadDataByString(1, contents)) return 0;
    wdx::Tdm_wdxServer server(nullptr);
    server.SetBook(std::move(owned));
    wdx::TContentsModel model;
    server.LoadContents(contents, model);
    for (const auto* node : model.NodesInOrder()) {
        if (!node->Data) continue;
        wdx::TMemoryStream out;
        server.OnContent("wdx://reader/" + node->Data->PathText(), out);
    }
    for (const auto& line : model.Resources) {
        wdx::TMemoryStream out;
        server.OnContent("wdx://reader/" + line.Text, out);
    }
    return 0;
}
