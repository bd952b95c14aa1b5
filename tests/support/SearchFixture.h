#pragma once
// Books of given pages, served as the window serves them, and a recorder of everything a full-text search
// reports: what the search tests compare.
#include "book/BookWriter.h"
#include "book/ContentServer.h"
#include "book/FullTextSearch.h"
#include "book/WDXManage.h"
#include "common/AnsiCodec.h"
#include "support/TempDir.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace wdx::test {

struct Page {
    std::string Body;        // GBK
    int Nodes = 1;           // contents entries that point at the page (0: only a resource line)
    bool Unreadable = false; // its table entry claims no stored bytes
};

// A served book of the given pages (records 2, 3, …), its contents loaded as the window loads them.
struct Book {
    TempDir dir;
    Tdm_wdxServer server{nullptr};
    TContentsModel model;

    // The file is b.wdx in the fixture's own folder unless path names another.
    explicit Book(const std::vector<Page>& pages, const std::string& password = "",
                  const std::string& path = "") {
        TBookFields f;
        f.Password = password;
        TBookWriter w(f);
        std::vector<int32_t> unreadable;
        for (size_t i = 0; i < pages.size(); ++i) {
            const int32_t rec = w.AddRecord(pages[i].Body);
            const std::string n = std::to_string(rec);
            if (pages[i].Nodes == 0) w.Resources().push_back({"r" + n + ".css", rec});
            // Several entries of one record: the search names the first of them.
            for (int k = 0; k < pages[i].Nodes; ++k)
                w.Contents().push_back({Utf8ToGbk("第" + n + "页") + (k ? "#" + std::to_string(k) : ""),
                                        "p" + n + (k ? "#a" + std::to_string(k) : "") + ".htm",
                                        rec,
                                        {}});
            if (pages[i].Unreadable) unreadable.push_back(rec);
        }
        std::string bytes = w.Build();
        for (int32_t rec : unreadable) {
            const int32_t zero = 0;
            std::memcpy(&bytes[TWDXManage::EntryOffset(rec) + 8], &zero, 4); // StoredSize
        }
        std::string file = path;
        if (file.empty())
            file = dir.Write("b.wdx", bytes);
        else
            std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        Load(file, password);
    }
    // The book file that is at path.
    struct FromFile {};
    Book(FromFile, const std::string& path, const std::string& password = "") { Load(path, password); }

    void Load(const std::string& file, const std::string& password) {
        auto book = std::make_unique<TWDXManage>(file);
        book->Open([&](TWDXManage&, std::string& p) { p = password; });
        std::string contents;
        EXPECT_TRUE(book->ReadDataByString(1, contents));
        server.SetBook(std::move(book));
        server.LoadContents(contents, model);
    }
    TWDXManage& Reader() { return *server.Book(); }
};

struct Line {
    int32_t Record;
    std::string Title;
    bool operator==(const Line&) const = default;
};
struct Tick {
    std::string Key;
    int32_t Record, Total, Found;
    bool operator==(const Tick&) const = default;
};

inline void PrintTo(const Line& l, std::ostream* os) {
    *os << l.Record << ":" << GbkToUtf8(l.Title);
}
inline void PrintTo(const Tick& t, std::ostream* os) {
    *os << t.Key << " " << t.Record << "/" << t.Total << " " << t.Found;
}

// Everything one search reported, in the order reported.
struct Observed {
    std::mutex m;
    std::vector<Line> Lines;
    std::vector<Tick> Ticks;
    std::vector<int32_t> Ends;
    bool OnOwnerThread = false;

    void Attach(TFullTextSearch& s) {
        const auto owner = std::this_thread::get_id();
        s.OnResult = [this, owner](const TSearchHit& h) {
            std::lock_guard<std::mutex> lk(m);
            OnOwnerThread |= std::this_thread::get_id() == owner;
            Lines.push_back({h.RecordNo, h.Item->Node->Text});
        };
        s.OnProgress = [this](const TSearchProgress& p) {
            std::lock_guard<std::mutex> lk(m);
            Ticks.push_back({p.Key, p.RecordNo, p.EntryCount, p.Found});
        };
        s.OnEnd = [this](int32_t found) {
            std::lock_guard<std::mutex> lk(m);
            Ends.push_back(found);
        };
    }
};

} // namespace wdx::test
