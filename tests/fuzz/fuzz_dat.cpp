// The reader's own data files beside the program (reading positions, the library): any bytes load without
// harm, and what loaded is saved and loaded again to the same file. Fields of any bytes survive a line.
#include "FuzzScratch.h"
#include "library/BookList.h"
#include "library/ReadingPositions.h"
#include "library/RecordFile.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

using namespace wdx;

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Loads the scratch file, saves it twice through a second load: both saves are the same bytes.
template <class T> void RoundTrip() {
    const std::string saved = fuzz::ScratchPath() + ".saved";
    T first;
    (void)first.Load(fuzz::ScratchPath());
    if (!first.Save(saved)) return;
    const std::string once = ReadAll(saved);
    T second;
    if (!second.Load(saved)) __builtin_trap(); // what it wrote it must read
    if (!second.Save(saved)) return;
    if (ReadAll(saved) != once) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const int pick = in.ConsumeIntegralInRange(0, 2);
    if (pick == 2) {
        TFields fields;
        const int n = in.ConsumeIntegralInRange(1, 12);
        for (int i = 0; i < n; ++i)
            fields.push_back(in.ConsumeRandomLengthString(64));
        const std::string line = JoinFields(fields);
        if (line.find('\n') != std::string::npos || line.find('\r') != std::string::npos) __builtin_trap();
        if (SplitFields(line) != fields) __builtin_trap();
        return 0;
    }
    // Mostly with the right first line, so that the records are read.
    std::string text;
    if (in.ConsumeBool())
        text = std::string(pick == 0 ? TReadingPositions::kFileKind : TBookList::kFileKind) + "\n";
    text += in.ConsumeRemainingBytesAsString();
    if (!fuzz::WriteScratch(text.data(), text.size())) return 0;
    if (pick == 0) {
        RoundTrip<TReadingPositions>();
    } else {
        RoundTrip<TBookList>();
    }
    return 0;
}
