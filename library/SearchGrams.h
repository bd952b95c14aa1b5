#pragma once
// What the full-text index stores of a record and looks up for a key: the distinct three-byte runs that
// start at a character of the text as the search compares it (lower-cased, GBK or the UTF-8 a record
// declares). A key found in a record starts at a character there, and so does each of its own characters:
// every run the key has at its characters is among the record's. Looking them up can propose records that
// do not hold the key, never miss one that does.
//
// Made here rather than by a trigram tokenizer of UTF-8 text: that one reads UTF-8 characters, and GBK bytes
// read as UTF-8 are merged or replaced, so a record's grams would not be the key's; its three characters
// would leave a key of two Chinese characters to a full read; and runs that start inside a character (which
// the search never matches) would double the index. Made on the reading threads, each distinct run of a
// record once.
#include "book/FullTextSearch.h"

#include <cstdint>
#include <string>
#include <vector>

namespace wdx {

using TGram = uint32_t; // three bytes, the first one highest

// Lower-cases data in place as LowerAndFind compares it and puts its grams into grams, in the order of the
// text, a gram as often as it occurs.
void RecordGrams(std::string& data, std::vector<TGram>& grams);

// The grams of a key for the records compared in GBK and for those that declare UTF-8.
struct TKeyGrams {
    std::vector<TGram> Gbk;
    std::vector<TGram> Utf8;
};
// False when either form of the key is shorter than a gram: such a key is searched without the index.
bool KeyGrams(const TSearchKey& key, TKeyGrams& grams);

} // namespace wdx
