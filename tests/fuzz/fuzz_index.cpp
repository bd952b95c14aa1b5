// The index database as a whole: a sound index of a small book with bytes changed anywhere in it is opened
// and asked as the search asks it. It is refused, or it answers as the sound index does: a changed index
// must never propose other records (a search would miss pages without a word).
#include "book/BookWriter.h"
#include "book/WDXManage.h"
#include "library/BookIndex.h"
#include "library/BookIndexBuilder.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace wdx;

namespace {

struct TAnswer {
    bool Given = false;
    TRecordCandidates Candidates;
};

struct TSetUp {
    std::string Folder;
    std::unique_ptr<TWDXManage> Book;
    std::string IndexFile;
    std::string Sound; // the index file's bytes
    std::vector<TSearchKey> Keys;
    std::vector<TAnswer> Answers; // of the sound index, key by key
};

TAnswer Ask(TBookIndex* index, const TSearchKey& key) {
    TAnswer a;
    if (index) a.Given = index->Candidates(key, a.Candidates);
    return a;
}

TSetUp& SetUp() {
    static TSetUp s = [] {
        TSetUp s;
        char tmpl[] = "/tmp/fuzz-index-XXXXXX";
        s.Folder = ::mkdtemp(tmpl);
        TBookWriter w{TBookFields()};
        for (int i = 0; i < 300; ++i) {
            std::string page =
                "<html><body>page " + std::to_string(i * 7919) + " common " + std::to_string(i % 37);
            if (i % 3 == 0) page += " \xD6\xD0\xCE\xC4"; // 中文
            if (i % 50 == 7) page += " HayStack";
            w.Contents().push_back(
                {"P", "p" + std::to_string(i) + ".htm", w.AddRecord(page + "</body></html>"), {}});
        }
        const std::string book = s.Folder + "/book.wdx";
        if (!w.WriteFile(book)) std::abort();
        s.Book = std::make_unique<TWDXManage>(book);
        s.Book->Open();
        std::atomic<bool> stop{false};
        if (BuildBookIndex(s.Folder, *s.Book, stop, 1) != TIndexBuild::Built) std::abort();
        s.IndexFile = IndexFileFor(s.Folder, book);
        std::ifstream in(s.IndexFile, std::ios::binary);
        s.Sound.assign(std::istreambuf_iterator<char>(in), {});
        for (const char* key : {"haystack", "common 12", "\xD6\xD0\xCE\xC4", "page 7919"})
            s.Keys.push_back(SearchKeyOf(key));
        auto index = TBookIndex::Open(s.Folder, *s.Book);
        if (!index) std::abort();
        for (const TSearchKey& key : s.Keys)
            s.Answers.push_back(Ask(index.get(), key));
        return s;
    }();
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TSetUp& s = SetUp();
    FuzzedDataProvider in(data, size);
    std::string bytes = s.Sound;
    const int edits = in.ConsumeIntegralInRange(1, 8);
    for (int i = 0; i < edits && in.remaining_bytes() > 0; ++i) {
        const size_t at = in.ConsumeIntegralInRange<size_t>(0, bytes.size() - 1);
        const std::string put = in.ConsumeRandomLengthString(16);
        bytes.replace(at, std::min(put.size(), bytes.size() - at), put.substr(0, bytes.size() - at));
    }
    {
        std::ofstream out(s.IndexFile, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    auto index = TBookIndex::Open(s.Folder, *s.Book);
    for (size_t k = 0; k < s.Keys.size(); ++k) {
        const TAnswer a = Ask(index.get(), s.Keys[k]);
        if (!a.Given) continue; // refused: the search reads every record
        const TAnswer& sound = s.Answers[k];
        if (!sound.Given || a.Candidates.Candidates != sound.Candidates.Candidates ||
            a.Candidates.Unreadable != sound.Candidates.Unreadable)
            __builtin_trap();
    }
    return 0;
}
