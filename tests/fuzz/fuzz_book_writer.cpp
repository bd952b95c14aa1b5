// Structure-aware: turns the input into fields, records and a contents description, has the project's
// writer make a valid book of them (checksums right, so the reader gets past them) and reads back what it
// wrote (the fields, every record, the contents text); may then make a record lie about its size behind a
// still valid checksum, and reads the book as the reader does: open, parse the contents, serve every
// address, search every record.
#include "FuzzScratch.h"
#include "book/BookWriter.h"
#include "book/ContentServer.h"
#include "book/Encrypt.h"
#include "book/WDXManage.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace wdx;

// The pieces a contents description is made of, so that the parser sees its markers often.
const char* const kTokens[] = {"<ul>",
                               "<li>",
                               "<param name=\"name\" value=\"",
                               "<param name=\"local\" value=\"",
                               "<res value=\"",
                               "\" id=\"",
                               "\">",
                               "</ul>",
                               "\r\n",
                               "\n",
                               "\r",
                               "\"",
                               ".htm",
                               ".html#a",
                               "#",
                               "\\",
                               "/",
                               "[[1]=",
                               "-1",
                               "0",
                               "2",
                               "?key=",
                               "\xD6\xD0",
                               "A",
                               "<UL>",
                               "<PARAM NAME=\"NAME\" VALUE=\""};

std::string ContentsFromTokens(FuzzedDataProvider& in) {
    std::string text;
    const size_t count = in.ConsumeIntegralInRange<size_t>(0, 400);
    for (size_t i = 0; i < count && in.remaining_bytes() > 0; ++i) {
        if (in.ConsumeBool()) {
            text += kTokens[in.ConsumeIntegralInRange<size_t>(0, std::size(kTokens) - 1)];
        } else {
            text += in.ConsumeRandomLengthString(12);
        }
    }
    return text;
}

void AddEntries(FuzzedDataProvider& in, std::vector<TContentsEntry>& into, int32_t records, int depth) {
    const int n = in.ConsumeIntegralInRange(0, 6);
    for (int i = 0; i < n && in.remaining_bytes() > 0; ++i) {
        TContentsEntry e;
        e.Title = in.ConsumeRandomLengthString(16);
        e.Path = in.ConsumeRandomLengthString(24);
        e.Record = in.ConsumeBool() ? in.ConsumeIntegralInRange<int32_t>(-1, records + 1)
                                    : in.ConsumeIntegral<int32_t>();
        if (depth < 8 && in.ConsumeBool()) AddEntries(in, e.Children, records, depth + 1);
        into.push_back(std::move(e));
    }
}

// Makes record `number` announce `size` bytes while its checksum still verifies.
void SetAnnouncedSize(std::string& book, int32_t number, int32_t size, std::string_view key) {
    TRecordEntry e{};
    const uint32_t at = TWDXManage::EntryOffset(number);
    if (at + sizeof e > book.size()) return;
    std::memcpy(&e, book.data() + at, sizeof e);
    if (e.StoredSize < 4 || static_cast<uint64_t>(e.DataOffset) + e.StoredSize > book.size()) return;
    const int64_t n = e.StoredSize < 64 ? e.StoredSize : 64;
    char* head = book.data() + e.DataOffset;
    XorKey(head, n, key); // back to the plain bytes
    std::memcpy(head, &size, 4);
    e.DataCRC = EncryptBuf(head, n, key);
    std::memcpy(book.data() + at, &e, sizeof e);
}

// The book as written opens with its password, and gives back its fields, every record and the contents
// text as they were given.
void ReadBack(const std::string& bytes, const TBookFields& fields,
              const std::vector<std::pair<int32_t, std::string>>& records,
              const std::optional<std::string>& contentsText) {
    if (!fuzz::WriteScratch(bytes.data(), bytes.size())) return;
    TWDXManage book(fuzz::ScratchPath());
    try {
        book.Open([&](TWDXManage&, std::string& p) { p = fields.Password; });
    } catch (const EWDXError&) {
        __builtin_trap();
    }
    // A field is cut on a character boundary: what is stored begins the text given.
    for (const auto& [stored, given] : {std::pair{ShortStr(book.VersionInfo.Title), fields.Title},
                                        {ShortStr(book.VersionInfo.Author), fields.Author},
                                        {ShortStr(book.VersionInfo.Remark), fields.Remark}})
        if (given.compare(0, stored.size(), stored) != 0) __builtin_trap();
    for (const auto& [number, record] : records) {
        std::string back;
        if (!book.ReadDataByString(number, back) || back != record) __builtin_trap();
    }
    // An empty text given is no text: the writer makes the contents from its entries then.
    if (contentsText && !contentsText->empty()) {
        std::string back;
        if (!book.ReadDataByString(1, back) || back != *contentsText) __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    TBookFields fields;
    fields.Title = in.ConsumeRandomLengthString(140);
    fields.Author = in.ConsumeRandomLengthString(60);
    fields.Remark = in.ConsumeRandomLengthString(300);
    fields.CanCopy = in.ConsumeBool();
    if (in.ConsumeBool()) fields.Password = in.ConsumeRandomLengthString(8);
    TBookWriter writer(fields);

    const int32_t recordCount = in.ConsumeIntegralInRange<int32_t>(0, 12);
    int32_t last = 1;
    std::vector<std::pair<int32_t, std::string>> records;
    for (int32_t i = 0; i < recordCount; ++i) {
        std::string record = in.ConsumeRandomLengthString(4096);
        const int32_t n = writer.AddRecord(record);
        if (n > 0) {
            last = n;
            records.emplace_back(n, std::move(record));
        }
    }
    std::optional<std::string> contentsText;
    if (in.ConsumeBool()) {
        contentsText = ContentsFromTokens(in);
        writer.SetContentsText(*contentsText);
    } else {
        AddEntries(in, writer.Contents(), last, 0);
        const int r = in.ConsumeIntegralInRange(0, 6);
        for (int i = 0; i < r; ++i)
            writer.Resources().push_back(
                {in.ConsumeRandomLengthString(24), in.ConsumeIntegralInRange(-1, last + 1)});
    }
    std::string bytes;
    try {
        bytes = writer.Build();
    } catch (const std::exception&) {
        return 0;
    }
    ReadBack(bytes, fields, records, contentsText);
    const std::string key = fields.Password.empty() ? std::string(kDefaultKey) : fields.Password;
    const int lies = in.ConsumeIntegralInRange(0, 2);
    for (int i = 0; i < lies; ++i)
        SetAnnouncedSize(bytes, in.ConsumeIntegralInRange(1, last + 1), in.ConsumeIntegral<int32_t>(), key);
    if (!fuzz::WriteScratch(bytes.data(), bytes.size())) return 0;

    auto owned = std::make_unique<TWDXManage>(fuzz::ScratchPath());
    try {
        owned->Open([&](TWDXManage&, std::string& p) { p = fields.Password; });
    } catch (const EWDXError&) {
        __builtin_trap(); // the writer's books always open with their own password
    }
    std::string contents;
    if (!owned->ReadDataByString(1, contents)) return 0;
    Tdm_wdxServer server(nullptr);
    server.SetBook(std::move(owned));
    server.NewItems(4096); // the window's 200000 buckets would cost more than the rest of a run
    TContentsModel model;
    server.LoadContents(contents, model);
    for (const auto* node : model.NodesInOrder()) {
        (void)node->Level();
        if (!node->Data) continue;
        TMemoryStream out;
        server.OnContent("wdx://reader/" + node->Data->PathText(), out);
    }
    for (const auto& line : model.Resources) {
        TMemoryStream out;
        server.OnContent("wdx://reader/" + line.Text, out);
    }
    {
        TMemoryStream out;
        server.OnContent("wdx://reader/" + in.ConsumeRandomLengthString(32), out);
    }
    const std::string searchKey = AnsiLowerCase(in.ConsumeRandomLengthString(8));
    server.Book()->EnumRecords([&](TWDXManage&, bool&, const std::string& record, int32_t n) {
        TContentItem* found = nullptr;
        FullSearchRecord(*server.Items(), searchKey, n, record, &found);
    });
    return 0;
}
