// Everything from the news server: the answer as lines, the news document and its recommendations, and the
// markup helpers (XML serialised again, HTML reduced to text).
#include "online/Markup.h"
#include "online/NewsDocument.h"
#include "online/Recommendations.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

using namespace wdx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const int pick = in.ConsumeIntegralInRange(0, 2);
    const std::string text = in.ConsumeRemainingBytesAsString();
    switch (pick) {
    case 0: {
        const std::vector<std::string> lines = SplitLines(text);
        (void)IsAcceptedAnswer(text);
        const auto parts = ReadNewsDocument(lines);
        // The tree the window builds: bounded, every parent one of its nodes.
        const auto tree =
            ParseRecommendations(parts && parts->Recommendations ? *parts->Recommendations : lines);
        if (tree.size() > kMaxRecommendations) __builtin_trap();
        for (const TRecommendationNode& node : tree)
            if (node.Parent < -1 || node.Parent >= static_cast<int>(tree.size())) __builtin_trap();
        if (!lines.empty()) (void)AdvertisingSwitch(lines.front());
        break;
    }
    case 1:
        (void)SerializedXml(text);
        break;
    default:
        (void)ScriptsToComments(text);
        (void)HtmlToText(text, false);
        (void)HtmlToText(text, true);
        break;
    }
    return 0;
}
