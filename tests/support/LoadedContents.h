#pragma once
// Contents descriptions parsed by a content server of their own, for tests of the contents and the models
// over them.
#include "book/ContentServer.h"
#include "book/ContentsModel.h"

#include <string>

namespace wdx::test {

// One page entry of a contents description: its title and record, the page "p<record>.htm".
inline std::string TocEntry(const std::string& title, int record) {
    return "<li><param name=\"name\" value=\"" + title + "\" id=\"" + std::to_string(record) +
           "\">\n<param name=\"local\" value=\"p" + std::to_string(record) + ".htm\">\n";
}

struct LoadedContents {
    Tdm_wdxServer server{nullptr};
    TContentsModel model;
    explicit LoadedContents(const std::string& toc) {
        server.NewItems();
        server.LoadContents(toc, model);
    }
};

} // namespace wdx::test
