// The contents parser alone: any text as record 1, then every lookup the window makes of what it built.
#include "book/ContentServer.h"
#include "common/AnsiCodec.h"

#include <cstdint>
#include <string>

// The window's 200000 buckets cost more to set up than the parse itself; the map works the same with fewer.
constexpr uint32_t kBuckets = 4096;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    wdx::Tdm_wdxServer server(nullptr);
    server.NewItems(kBuckets);
    wdx::TContentsModel model;
    server.LoadContents(text, model);
    for (const auto* node : model.NodesInOrder()) {
        (void)node->Level();
        if (node->Data) server.FindItem(wdx::AnsiLowerCase(node->Data->PathText()));
    }
    for (const auto& line : model.Index)
        if (line.Item) server.FindItem(wdx::AnsiLowerCase(line.Item->PathText()));
    for (const auto& line : model.Resources)
        server.FindItem(wdx::AnsiLowerCase(line.Text));
    // Loading again replaces everything that the first load built.
    server.NewItems(kBuckets);
    server.LoadContents(text, model);
    return 0;
}
