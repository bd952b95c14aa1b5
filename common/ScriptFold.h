#pragma once
// Traditional and simplified characters compared alike: every character of the script table folds to its
// simplified form. In GBK both forms take two bytes and in UTF-8 three, so a text folds in place and a
// match's offsets are the same in the folded and the original text.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace wdx {

// The simplified form of a UTF-16 unit; any unit the table does not fold comes back as it is. Folding a
// folded unit changes nothing.
char16_t FoldScriptChar(char16_t unit);

// GBK text (character boundaries as GbkCharLength reads them) and UTF-8 text folded in place.
void FoldScriptGbkInPlace(std::string& gbk);
void FoldScriptUtf8InPlace(std::string& utf8);
std::string FoldScriptGbk(std::string_view gbk);

// Whether another character folds to one of the (folded, GBK) key's: only then can folding a page change
// where the key occurs in it.
bool ScriptFoldMatters(std::string_view foldedGbkKey);

// Every GBK spelling whose characters fold to those of the folded key, the key among them; false (and
// nothing kept) when there would be more than limit.
bool ScriptSpellings(std::string_view foldedGbkKey, size_t limit, std::vector<std::string>& spellings);

} // namespace wdx
