/*
 * Replaces HTML character references in page text, in UTF-8 or in GBK. Decode walks the text from
 * one "&" to the next and lets ReadReference measure each reference and find its code point.
 * Numeric references go through NumberedCharacter; named ones go through a table that
 * BuildNamedTable fills once from the Latin-1, Greek and other name lists. A reference that reads
 * as nothing stays in place. The caller's encoder turns each code point found into bytes of the
 * output encoding: the UTF-8 form uses CodePointToUtf8 directly, and the GBK form passes that
 * UTF-8 through Utf8ToGbk.
 */
#include "common/HtmlCharRefs.h"

#include "common/AnsiCodec.h"

#include <unordered_map>

namespace wdx {

namespace {

// What a number outside the characters HTML allows becomes.
constexpr char32_t kReplacement = 0xFFFD;

// The named references of HTML 4. Latin-1 from U+00A0 on, in code order.
constexpr std::string_view kLatin1[96] = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",
    "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",
    "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12",
    "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil",
    "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde",
    "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",
    "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",
    "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",
    "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
    "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

// A name paired with its code point, for the names that follow no run of codes.
struct TNamed {
    std::string_view Name;
    char32_t Code;
};

// Greek capitals and small letters run from U+0391 and U+03B1 in alphabet order (U+03A2 is unassigned).
constexpr std::string_view kGreek[25] = {"alpha",   "beta", "gamma", "delta",  "epsilon", "zeta", "eta",
                                         "theta",   "iota", "kappa", "lambda", "mu",      "nu",   "xi",
                                         "omicron", "pi",   "rho",   "sigmaf", "sigma",   "tau",  "upsilon",
                                         "phi",     "chi",  "psi",   "omega"};

// Names whose code points lie apart, each given with its code in decimal; their order does not
// matter, since all of them go into a hash table.
constexpr TNamed kOthers[] = {
    {"quot", 34},     {"amp", 38},      {"apos", 39},      {"lt", 60},        {"gt", 62},
    {"OElig", 338},   {"oelig", 339},   {"Scaron", 352},   {"scaron", 353},   {"Yuml", 376},
    {"fnof", 402},    {"circ", 710},    {"tilde", 732},    {"thetasym", 977}, {"upsih", 978},
    {"piv", 982},     {"ensp", 8194},   {"emsp", 8195},    {"thinsp", 8201},  {"zwnj", 8204},
    {"zwj", 8205},    {"lrm", 8206},    {"rlm", 8207},     {"ndash", 8211},   {"mdash", 8212},
    {"lsquo", 8216},  {"rsquo", 8217},  {"sbquo", 8218},   {"ldquo", 8220},   {"rdquo", 8221},
    {"bdquo", 8222},  {"dagger", 8224}, {"Dagger", 8225},  {"bull", 8226},    {"hellip", 8230},
    {"permil", 8240}, {"prime", 8242},  {"Prime", 8243},   {"lsaquo", 8249},  {"rsaquo", 8250},
    {"oline", 8254},  {"frasl", 8260},  {"euro", 8364},    {"image", 8465},   {"weierp", 8472},
    {"real", 8476},   {"trade", 8482},  {"alefsym", 8501}, {"larr", 8592},    {"uarr", 8593},
    {"rarr", 8594},   {"darr", 8595},   {"harr", 8596},    {"crarr", 8629},   {"lArr", 8656},
    {"uArr", 8657},   {"rArr", 8658},   {"dArr", 8659},    {"hArr", 8660},    {"forall", 8704},
    {"part", 8706},   {"exist", 8707},  {"empty", 8709},   {"nabla", 8711},   {"isin", 8712},
    {"notin", 8713},  {"ni", 8715},     {"prod", 8719},    {"sum", 8721},     {"minus", 8722},
    {"lowast", 8727}, {"radic", 8730},  {"prop", 8733},    {"infin", 8734},   {"ang", 8736},
    {"and", 8743},    {"or", 8744},     {"cap", 8745},     {"cup", 8746},     {"int", 8747},
    {"there4", 8756}, {"sim", 8764},    {"cong", 8773},    {"asymp", 8776},   {"ne", 8800},
    {"equiv", 8801},  {"le", 8804},     {"ge", 8805},      {"sub", 8834},     {"sup", 8835},
    {"nsub", 8836},   {"sube", 8838},   {"supe", 8839},    {"oplus", 8853},   {"otimes", 8855},
    {"perp", 8869},   {"sdot", 8901},   {"lceil", 8968},   {"rceil", 8969},   {"lfloor", 8970},
    {"rfloor", 8971}, {"lang", 9001},   {"rang", 9002},    {"loz", 9674},     {"spades", 9824},
    {"clubs", 9827},  {"hearts", 9829}, {"diams", 9830}};

// Builds the name-to-code table from the three lists. Latin-1 index i maps to 0xA0 + i, so "nbsp"
// at index 0 gives U+00A0 and "yuml" at index 95 gives U+00FF.
std::unordered_map<std::string, char32_t> BuildNamedTable() {
    std::unordered_map<std::string, char32_t> t;
    for (char32_t i = 0; i < 96; ++i)
        t.emplace(kLatin1[i], 0xA0 + i);
    // Each Greek name at index i maps to 0x3B1 + i, and its capital, made by upper-casing the
    // first letter, maps to 0x391 + i: "sigma" at 18 gives U+03C3 and "Sigma" gives U+03A3. Giving
    // "sigmaf" at 17 no capital keeps the unassigned U+03A2 out of the table.
    for (char32_t i = 0; i < 25; ++i) {
        std::string name(kGreek[i]);
        t.emplace(name, 0x3B1 + i);
        if (name == "sigmaf") continue; // the final sigma has no capital
        name[0] = static_cast<char>(name[0] - 'a' + 'A');
        t.emplace(name, 0x391 + i);
    }
    for (const TNamed& n : kOthers)
        t.emplace(n.Name, n.Code);
    return t;
}

// What browsers read for the numbers 128..159, which HTML takes as Windows-1252 bytes (0: unassigned).
constexpr char16_t kWindows1252[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                       0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Maps the number of a numeric reference to its character. Zero, surrogates and values beyond
// U+10FFFF become U+FFFD. Numbers 128..159 are looked up at n - 0x80, and a zero entry there
// leaves the number as it is. Any other number is its own code point.
char32_t NumberedCharacter(uint64_t n) {
    if (n == 0 || n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return kReplacement;
    if (n >= 0x80 && n <= 0x9F && kWindows1252[n - 0x80]) return kWindows1252[n - 0x80];
    return static_cast<char32_t>(n);
}

// Decimal digits count in every base; the letters a-f in either case count only in base 16, so in
// "&#1a;" the number ends at "a".
bool IsDigitOf(char c, int base) {
    if (c >= '0' && c <= '9') return true;
    return base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
}

// Letters and digits only; the digits are needed for names such as "frac14" and "there4".
bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The reference at text[at] == '&': its character and its length, or length 0 when there is none.
// "&" never stands inside a double-byte GBK character or a UTF-8 sequence, so either text is scanned
// byte by byte.
size_t ReadReference(std::string_view text, size_t at, char32_t& c) {
    size_t i = at + 1;
    if (i < text.size() && text[i] == '#') {
        ++i;
        int base = 10;
        if (i < text.size() && (text[i] == 'x' || text[i] == 'X')) {
            base = 16;
            ++i;
        }
        // Where the digits begin, so that a "#" or "#x" with no digit after it is no reference.
        const size_t digits = i;
        uint64_t n = 0;
        for (; i < text.size() && IsDigitOf(text[i], base); ++i) {
            const char d = text[i];
            // A digit's value: "0"-"9" directly, or a letter lowered by setting bit 0x20 and
            // counted from 10, so "F" and "f" both give 15.
            const int v = d <= '9' ? d - '0' : (d | 0x20) - 'a' + 10;
            // Once n passes 0x10FFFF it stops growing, but the digits are still consumed. A long
            // number therefore cannot overflow, and "&#99999999999999999999;" is taken whole as
            // one U+FFFD.
            if (n <= 0x10FFFF) n = n * static_cast<uint64_t>(base) + static_cast<uint64_t>(v);
        }
        if (i == digits) return 0;
        // The ";" is optional after a number: "&#65x" yields "A" and leaves the "x".
        if (i < text.size() && text[i] == ';') ++i;
        c = NumberedCharacter(n);
        return i - at;
    }
    while (i < text.size() && IsNameChar(text[i]))
        ++i;
    // A named reference needs at least one name character and a ";" right after the name, so
    // "&amp" at the end of the text, or "&amp " inside it, stays as written.
    if (i == at + 1 || i >= text.size() || text[i] != ';') return 0;
    // Built at the first named lookup only, and kept for the rest of the run.
    static const std::unordered_map<std::string, char32_t> table = BuildNamedTable();
    // The match is exact, so case matters and "&AMP;" is not found.
    const auto it = table.find(std::string(text.substr(at + 1, i - at - 1)));
    if (it == table.end()) return 0;
    c = it->second;
    return i + 1 - at;
}

// Copies the text between references unchanged and puts the encoder's bytes in place of each
// reference; `i` is the start of the text not yet copied.
template <class Encode> std::string Decode(std::string_view text, Encode encode) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    for (size_t amp = text.find('&'); amp != std::string_view::npos; amp = text.find('&', amp + 1)) {
        char32_t c = 0;
        const size_t len = ReadReference(text, amp, c);
        // No reference here: the "&" stays in the uncopied text, and the search moves on to the
        // next "&".
        if (!len) continue;
        out.append(text.substr(i, amp - i));
        out += encode(c);
        i = amp + len;
        // The search resumes at the first byte after the reference, since find starts at amp + 1.
        // For "a&b&lt;c": "&b" has no ";" and is passed over, "&lt;" at 3 is replaced, i becomes
        // 7, and the output is "a&b<c".
        amp = i - 1;
    }
    out.append(text.substr(i));
    return out;
}

} // namespace

// Encodes the code point in one to four bytes, split at 0x80, 0x800 and 0x10000. For U+2014:
// 0x2014 >> 12 = 2 gives 0xE2, (0x2014 >> 6) & 0x3F = 0 gives 0x80, and 0x2014 & 0x3F = 0x14 gives
// 0x94, so the result is E2 80 94.
std::string CodePointToUtf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

std::string DecodeCharRefsUtf8(std::string_view utf8) {
    return Decode(utf8, CodePointToUtf8);
}

std::string DecodeCharRefsGbk(std::string_view gbk) {
    // GBK has no non-breaking space: a space reads as one.
    return Decode(gbk,
                  [](char32_t c) { return c == 0xA0 ? std::string(" ") : Utf8ToGbk(CodePointToUtf8(c)); });
}

} // namespace wdx
