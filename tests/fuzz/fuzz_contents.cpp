// The contents parser alone: any text as record 1, then every lookup the window makes of what it built;
// and the walk that finds a few records' items (a search through an index) must find the very items the
// full load gives a search hit.
#include "book/ContentServer.h"
#include "book/FullTextSearch.h"
#include "book/RecordItems.h"
#include "common/AnsiCodec.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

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
    std::vector<int32_t> records = {-1, 0, 1, 2, 3};
    for (size_t i = 0; i < server.Items()->NodeCount(); ++i)
        if (auto* item = static_cast<wdx::TContentItem*>(server.Items()->NodeAt(i).Value))
            records.push_back(item->RecordNo);
    const wdx::TRecordItemTable full(*server.Items());
    const wdx::TRecordItems walked(text, records);
    const wdx::TRecordItemTable few(walked.Items());
    for (int32_t record : records) {
        const wdx::TContentItem* a = full.Find(record);
        const wdx::TContentItem* b = few.Find(record);
        if ((a == nullptr) != (b == nullptr) ||
            (a && (a->Node->Text != b->Node->Text || a->PathText() != b->PathText())))
            std::abort();
    }
    // Loading again replaces everything that the first load built.
    server.NewItems(kBuckets);
    server.LoadContents(text, model);
    return 0;
}
