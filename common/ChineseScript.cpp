#include "common/ChineseScript.h"

#include "common/AnsiCodec.h"

#include <unordered_map>

namespace wdx {

namespace {

using CharMap = std::unordered_map<char16_t, char16_t>;

// Lookup of the first occurrence of each source character, the same answer as a scan of the source
// string from its start, without scanning 2,359 characters per input character.
CharMap FirstOccurrences(const char16_t* from, const char16_t* to) {
    CharMap map;
    map.reserve(kScriptTableSize);
    for (std::size_t i = 0; i < kScriptTableSize; ++i)
        map.emplace(from[i], to[i]); // keeps an existing entry: the first pair wins
    return map;
}

const CharMap& SimplifiedMap() {
    static const CharMap map = FirstOccurrences(kSimplifiedChars, kTraditionalChars);
    return map;
}

const CharMap& TraditionalMap() {
    static const CharMap map = FirstOccurrences(kTraditionalChars, kSimplifiedChars);
    return map;
}

std::string Convert(std::u16string_view text, const CharMap& map) {
    std::string result;
    result.reserve(text.size() * 2);
    for (char16_t unit : text) {
        const std::string ansi = Utf16ToGbk(std::u16string_view(&unit, 1));
        const std::u16string wide = GbkToUtf16(ansi);
        const auto found = wide.size() == 1 ? map.find(wide[0]) : map.end();
        if (found == map.end())
            result += ansi;
        else
            result += Utf16ToGbk(std::u16string_view(&found->second, 1));
    }
    return result;
}

} // namespace

std::string SimplifiedToTraditional(std::u16string_view text) {
    return Convert(text, SimplifiedMap());
}

std::string TraditionalToSimplified(std::u16string_view text) {
    return Convert(text, TraditionalMap());
}

char16_t SimplifiedChar(char16_t unit) {
    const auto found = TraditionalMap().find(unit);
    return found == TraditionalMap().end() ? unit : found->second;
}

std::string ConvertChineseScript(std::string_view text, int direction) {
    switch (direction) {
    case kToSimplified:
        return TraditionalToSimplified(GbkToUtf16(text));
    case kToTraditional:
        return SimplifiedToTraditional(GbkToUtf16(text));
    default:
        return {};
    }
}

} // namespace wdx
