// Any bytes as a EPUB book: the converter reads it, the writer stores what it found, and the reader parses
// the contents the converter made, as opening the file in the window would.
#include "FuzzScratch.h"
#include "book/BookWriter.h"
#include "book/ContentServer.h"
#include "library/EpubBook.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The library reads books only from files.
    if (!wdx::fuzz::WriteScratch(data, size)) return 0;
    wdx::TEbook book;
    std::string error;
    if (!wdx::ReadEpub(wdx::fuzz::ScratchPath(), book, error)) return 0;
    wdx::TBookWriter writer({});
    wdx::WriteEbook(book, writer);
    wdx::Tdm_wdxServer server(nullptr);
    server.NewItems(4096);
    wdx::TContentsModel model;
    server.LoadContents(wdx::TBookWriter::MakeContentsText(writer.Contents(), writer.Resources()), model);
    return 0;
}
