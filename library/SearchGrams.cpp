#include "library/SearchGrams.h"

#include "common/AnsiCodec.h"

#include <algorithm>

namespace wdx {

namespace {

TGram GramAt(std::string_view s, size_t i) {
    return static_cast<TGram>(static_cast<unsigned char>(s[i])) << 16 |
           static_cast<TGram>(static_cast<unsigned char>(s[i + 1])) << 8 |
           static_cast<unsigned char>(s[i + 2]);
}

// A GBK text's characters are found by walking from its first byte, as AnsiPos finds them.
void GbkGrams(std::string_view s, std::vector<TGram>& grams) {
    for (size_t i = 0; i + 3 <= s.size(); i += GbkCharLength(s, i))
        grams.push_back(GramAt(s, i));
}

// The search finds a UTF-8 key with a plain find: it can start at any byte that is not a continuation
// byte, whatever the text around it.
void Utf8Grams(std::string_view s, std::vector<TGram>& grams) {
    for (size_t i = 0; i + 3 <= s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) grams.push_back(GramAt(s, i));
}

void SortDistinct(std::vector<TGram>& grams) {
    std::sort(grams.begin(), grams.end());
    grams.erase(std::unique(grams.begin(), grams.end()), grams.end());
}

} // namespace

void RecordGrams(std::string& data, std::vector<TGram>& grams) {
    grams.clear();
    if (LowerForSearch(data))
        Utf8Grams(data, grams);
    else
        GbkGrams(data, grams);
}

bool KeyGrams(const TSearchKey& key, TKeyGrams& grams) {
    if (key.Gbk.size() < 3 || key.Utf8.size() < 3) return false;
    grams.Gbk.clear();
    grams.Utf8.clear();
    GbkGrams(key.Gbk, grams.Gbk);
    Utf8Grams(key.Utf8, grams.Utf8);
    SortDistinct(grams.Gbk);
    SortDistinct(grams.Utf8);
    return true;
}

} // namespace wdx
