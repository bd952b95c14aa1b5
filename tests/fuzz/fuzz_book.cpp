// Feeds arbitrary bytes to the book reader as a file: open it, then read and walk every record.
#include "FuzzScratch.h"
#include "book/ContentServer.h"
#include "book/WDXManage.h"

#include <cstdint>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!wdx::fuzz::WriteScratch(data, size)) return 0;
    auto owned = std::make_unique<wdx::TWDXManage>(wdx::fuzz::ScratchPath());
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
    server.NewItems(4096); // the window's 200000 buckets would cost more than the rest of a run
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
