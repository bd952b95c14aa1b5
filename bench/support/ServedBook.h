#pragma once
// A book opened and its contents loaded as the window loads them, for the benchmarks that search it.
#include "book/ContentServer.h"
#include "book/WDXManage.h"

#include <memory>
#include <string>

namespace wdx::bench {

struct Served {
    Tdm_wdxServer server{nullptr};
    TContentsModel model;
    explicit Served(const std::string& path) {
        auto book = std::make_unique<TWDXManage>(path);
        book->Open();
        std::string contents;
        book->ReadDataByString(1, contents);
        server.SetBook(std::move(book));
        server.LoadContents(contents, model);
    }
};

} // namespace wdx::bench
