#pragma once
// The rules of the window's searches that need no widget: the search history of the key box, the
// addresses of the web search engines, the texts of the full-text search and the key a page carries.
// Texts are GBK byte strings. No GUI toolkit.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wdx {

// The modes of the search menu, in menu order (their tags).
enum class TSearchMode { Page = 0, FullText = 1, Google = 2, Bing = 3, Baidu = 4 };

// The index of the history item equal to `key` when letter case is ignored (ASCII, full-width Latin,
// Greek and Cyrillic letters, as the key box's own lookup folds them), or -1.
int FindSearchKey(const std::vector<std::string>& items, std::string_view key);
// Appends `key` unless the history holds it already (letter case ignored). True when it was appended.
bool AddSearchKey(std::vector<std::string>& items, const std::string& key);

// The result page of a web engine for a trimmed key: host + "/search?hl=zh-CN&q=", "/search?q=" or
// "/s?wd=" + key. Characters that would end or split the query ("%", "&", "#", "+", ";", "=" and
// controls) are percent-encoded, so the engine receives the whole key; everything else goes as typed.
// Empty for the modes that are not web engines.
std::string WebSearchAddress(TSearchMode mode, std::string_view key);

// "正在搜索：<key>, <record>/<entryCount>，已找到：<found>个"
std::string FullSearchProgressText(std::string_view key, int32_t record, int32_t entryCount, int32_t found);
// "搜索完毕：<key>, 找到 <found> 类似文档."
std::string FullSearchEndText(std::string_view typedKey, int32_t found);
// The suffix a full-text result adds to its page address: "?key=" + the key as typed.
std::string FullSearchSuffix(std::string_view typedKey);

} // namespace wdx
