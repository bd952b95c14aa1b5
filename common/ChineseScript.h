#pragma once
// Simplified and traditional Chinese characters, converted one character at a time with a fixed table.
#include <cstddef>
#include <string>
#include <string_view>

namespace wdx {

// The table: two parallel strings (not counting their terminating zero). Where a character occurs twice
// on its side, the first pair wins: 冲 becomes 沖, and 寧 becomes 宁.
inline constexpr std::size_t kScriptTableSize = 2359;
extern const char16_t kSimplifiedChars[];
extern const char16_t kTraditionalChars[];

enum ScriptDirection { kToSimplified = 0, kToTraditional = 1 };

// `text` is GBK. Direction 0: traditional to simplified, 1: simplified to traditional; any other
// direction gives an empty string. Characters outside the table pass through unchanged.
std::string ConvertChineseScript(std::string_view text, int direction);

// Each UTF-16 unit goes through GBK first, so a character GBK cannot represent comes out as "?".
// The results are GBK.
std::string SimplifiedToTraditional(std::u16string_view text);
std::string TraditionalToSimplified(std::u16string_view text);

// One UTF-16 unit through the table to its simplified form, without passing through GBK; a unit the
// table lacks (a simplified character, or none at all) comes back as it is.
char16_t SimplifiedChar(char16_t unit);

} // namespace wdx
