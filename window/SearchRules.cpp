#include "window/SearchRules.h"

#include "common/AnsiCodec.h"
#include "common/TextUtils.h"

namespace wdx {

namespace {

// One character of a key with its letter case folded: ASCII letters, and the double-byte rows of GBK
// that hold full-width Latin (A3), Greek (A6) and Cyrillic (A7) letters, upper case to lower case.
void AppendFolded(std::string& out, std::string_view s, size_t i, size_t len) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (len == 1) {
        out += b0 >= 'A' && b0 <= 'Z' ? static_cast<char>(b0 - 'A' + 'a') : static_cast<char>(b0);
        return;
    }
    auto b1 = static_cast<unsigned char>(s[i + 1]);
    if (b0 == 0xA3 && b1 >= 0xC1 && b1 <= 0xDA)
        b1 += 0x20; // Ａ..Ｚ
    else if (b0 == 0xA6 && b1 >= 0xA1 && b1 <= 0xB8)
        b1 += 0x20; // Α..Ω
    else if (b0 == 0xA7 && b1 >= 0xA1 && b1 <= 0xC1)
        b1 += 0x30; // А..Я
    out += static_cast<char>(b0);
    out += static_cast<char>(b1);
}

std::string Folded(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const size_t len = GbkCharLength(s, i);
        AppendFolded(out, s, i, len);
        i += len;
    }
    return out;
}

} // namespace

int FindSearchKey(const std::vector<std::string>& items, std::string_view key) {
    const std::string folded = Folded(key);
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].size() == key.size() && Folded(items[i]) == folded) return static_cast<int>(i);
    return -1;
}

bool AddSearchKey(std::vector<std::string>& items, const std::string& key) {
    if (FindSearchKey(items, key) >= 0) return false;
    items.push_back(key);
    return true;
}

std::string WebSearchAddress(TSearchMode mode, std::string_view key) {
    switch (mode) {
    case TSearchMode::Google:
        return "https://www.google.com/search?hl=zh-CN&q=" + QueryValue(key);
    case TSearchMode::Bing:
        return "https://www.bing.com/search?q=" + QueryValue(key);
    case TSearchMode::Baidu:
        return "https://www.baidu.com/s?wd=" + QueryValue(key);
    default:
        return {};
    }
}

std::string FullSearchProgressText(std::string_view key, int32_t record, int32_t entryCount, int32_t found) {
    return Utf8ToGbk("正在搜索：") + std::string(key) + ", " + std::to_string(record) + "/" +
           std::to_string(entryCount) + Utf8ToGbk("，已找到：") + std::to_string(found) + Utf8ToGbk("个");
}

std::string FullSearchEndText(std::string_view typedKey, int32_t found) {
    // Said as done: a status that still read "正在搜索" would have the reader wait for more.
    return Utf8ToGbk("搜索完毕：") + std::string(typedKey) + Utf8ToGbk(", 找到 ") + std::to_string(found) +
           Utf8ToGbk(" 类似文档.");
}

std::string FullSearchSuffix(std::string_view typedKey) {
    return "?key=" + std::string(typedKey);
}

} // namespace wdx
