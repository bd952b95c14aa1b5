/*
 * Folds traditional Chinese characters to their simplified forms in UTF-16, GBK and UTF-8 text
 * without changing the byte length. It also lists every GBK spelling that folds to a given key.
 * MakeTables builds, once and lazily, a forward map per encoding and a reverse map from each
 * folded GBK code to its sources. Every public function reads only those tables. The fold
 * functions rewrite in place, while ScriptFoldMatters and ScriptSpellings use the reverse map.
 */
#include "common/ScriptFold.h"

#include "common/AnsiCodec.h"
#include "common/ChineseScript.h"

#include <array>
#include <memory>
#include <unordered_map>

namespace wdx {

namespace {

// The two 65536-entry arrays take about 256 KB together, which is why the tables live on the heap
// behind a unique_ptr and not in a static array.
struct TFoldTables {
    std::array<char16_t, 0x10000> Unit{}; // UTF-16 unit -> its folded unit, 0: unchanged
    std::array<uint16_t, 0x10000> Gbk{};  // GBK code (lead << 8 | trail) -> folded code, 0: unchanged
    std::unordered_map<uint16_t, std::vector<uint16_t>>
        Spellings; // folded GBK code -> every code folding to it
};

// It returns 0, which the tables read as "no code", unless the unit becomes exactly one two-byte
// GBK character.
uint16_t GbkCode(char16_t unit) {
    const std::string bytes = Utf16ToGbk(std::u16string_view(&unit, 1));
    if (bytes.size() != 2 || GbkCharLength(bytes, 0) != 2) return 0;
    // A character GBK lacks comes back as "?", never as two bytes; a round trip proves the code is its own.
    if (GbkToUtf16(bytes) != std::u16string(1, unit)) return 0;
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes[0]) << 8 |
                                 static_cast<unsigned char>(bytes[1]));
}

std::unique_ptr<TFoldTables> MakeTables() {
    auto t = std::make_unique<TFoldTables>();
    for (std::size_t i = 0; i < kScriptTableSize; ++i) {
        const char16_t from = kTraditionalChars[i];
        // A simplified form that is itself on the traditional side folds on: folding stays idempotent.
        char16_t to = SimplifiedChar(from);
        // The chain is followed for at most 8 more steps to a character that maps to itself. A
        // chain still moving after that is skipped on the next line.
        for (int step = 0; step < 8 && SimplifiedChar(to) != to; ++step)
            to = SimplifiedChar(to);
        if (to == from || SimplifiedChar(to) != to) continue;
        // Both must be three-byte UTF-8 (no surrogates) and two-byte GBK, so a text keeps its length.
        const auto threeBytes = [](char16_t u) { return u >= 0x800 && (u < 0xD800 || u > 0xDFFF); };
        if (!threeBytes(from) || !threeBytes(to)) continue;
        const uint16_t gFrom = GbkCode(from), gTo = GbkCode(to);
        if (!gFrom || !gTo) continue;
        t->Unit[from] = to;
        t->Gbk[gFrom] = gTo;
    }
    // The reverse map is built after every entry is known, and each list comes out in ascending
    // code order.
    for (uint32_t code = 0; code < 0x10000; ++code)
        if (t->Gbk[code]) t->Spellings[t->Gbk[code]].push_back(static_cast<uint16_t>(code));
    for (auto& [folded, codes] : t->Spellings)
        codes.insert(codes.begin(), folded);
    return t;
}

const TFoldTables& Tables() {
    // A static is initialised once, thread-safely, on the first call.
    static const std::unique_ptr<TFoldTables> tables = MakeTables();
    return *tables;
}

uint16_t CodeAt(std::string_view s, size_t i) {
    return static_cast<uint16_t>(static_cast<unsigned char>(s[i]) << 8 |
                                 static_cast<unsigned char>(s[i + 1]));
}

} // namespace

char16_t FoldScriptChar(char16_t unit) {
    const char16_t folded = Tables().Unit[unit];
    return folded ? folded : unit;
}

void FoldScriptGbkInPlace(std::string& gbk) {
    const auto& table = Tables().Gbk;
    const size_t n = gbk.size();
    for (size_t i = 0; i < n;) {
        // Bytes below 0x80 are single-byte characters and are left as they are.
        if (static_cast<unsigned char>(gbk[i]) < 0x80) {
            ++i;
            continue;
        }
        // The step follows GbkCharLength, so only a character it reads as two bytes is looked up.
        const size_t length = GbkCharLength(gbk, i);
        if (length == 2) {
            if (const uint16_t folded = table[CodeAt(gbk, i)]) {
                gbk[i] = static_cast<char>(folded >> 8);
                gbk[i + 1] = static_cast<char>(folded & 0xFF);
            }
        }
        i += length;
    }
}

void FoldScriptUtf8InPlace(std::string& utf8) {
    const auto& table = Tables().Unit;
    const size_t n = utf8.size();
    for (size_t i = 0; i < n; ++i) {
        const auto b0 = static_cast<unsigned char>(utf8[i]);
        // Only three-byte characters fold; continuation bytes (0x80..0xBF) never look like a lead.
        if ((b0 & 0xF0) != 0xE0 || i + 2 >= n) continue;
        const auto b1 = static_cast<unsigned char>(utf8[i + 1]), b2 = static_cast<unsigned char>(utf8[i + 2]);
        if ((b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80) continue;
        // For example, bytes E4 B8 80 give 0x4000 | 0x38 << 6 | 0x00 = 0x4E00.
        const auto unit = static_cast<char16_t>((b0 & 0x0F) << 12 | (b1 & 0x3F) << 6 | (b2 & 0x3F));
        if (const char16_t folded = table[unit]) {
            // Every folded unit is at least 0x800, so it always re-encodes in exactly three bytes.
            utf8[i] = static_cast<char>(0xE0 | folded >> 12);
            utf8[i + 1] = static_cast<char>(0x80 | ((folded >> 6) & 0x3F));
            utf8[i + 2] = static_cast<char>(0x80 | (folded & 0x3F));
        }
        // Together with the loop's ++i, this moves past all three bytes of the character.
        i += 2;
    }
}

std::string FoldScriptGbk(std::string_view gbk) {
    std::string folded(gbk);
    FoldScriptGbkInPlace(folded);
    return folded;
}

bool ScriptFoldMatters(std::string_view key) {
    const auto& spellings = Tables().Spellings;
    // A key matters only when one of its two-byte characters is a folded form that has other
    // spellings.
    for (size_t i = 0; i < key.size(); i += GbkCharLength(key, i))
        if (GbkCharLength(key, i) == 2 && spellings.count(CodeAt(key, i))) return true;
    return false;
}

// Builds the cartesian product of each character's spellings. Only characters whose code is a
// folded form expand; a character still in traditional form is copied as it stands. Two expanding
// characters with 3 spellings each give 9 spellings.
bool ScriptSpellings(std::string_view key, size_t limit, std::vector<std::string>& result) {
    std::vector<std::string> spellings{std::string()};
    for (size_t i = 0; i < key.size();) {
        const size_t length = GbkCharLength(key, i);
        const auto found = length == 2 ? Tables().Spellings.find(CodeAt(key, i)) : Tables().Spellings.end();
        if (found == Tables().Spellings.end()) {
            for (std::string& s : spellings)
                s.append(key.substr(i, length));
        } else {
            // The product is checked before it is built, so a key that exceeds the limit allocates
            // nothing.
            if (spellings.size() * found->second.size() > limit) return false;
            std::vector<std::string> grown;
            grown.reserve(spellings.size() * found->second.size());
            for (const std::string& s : spellings)
                for (const uint16_t code : found->second)
                    grown.push_back(s + static_cast<char>(code >> 8) + static_cast<char>(code & 0xFF));
            spellings.swap(grown);
        }
        i += length;
    }
    // This check still applies when nothing expanded: with `limit` 0 the single unchanged spelling
    // exceeds it.
    if (spellings.size() > limit) return false;
    // `result` is replaced only on success, and it keeps its old contents whenever false is
    // returned.
    result = std::move(spellings);
    return true;
}

} // namespace wdx
