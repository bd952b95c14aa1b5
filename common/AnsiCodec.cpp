#include "common/AnsiCodec.h"

#include "common/DebugLog.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <stdexcept>

namespace wdx {

namespace {

// UTF-16 in the byte order of char16_t, so the result can be copied into a std::u16string as is.
constexpr const char* kUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

enum class Direction { GbkToUtf8, Utf8ToGbk, GbkToUtf16, Utf16ToGbk, Count };

// Source encoding of a conversion, which decides how far to skip over a byte it cannot convert.
enum class Source { Gbk, Utf8, Utf16, Other };

struct DirectionInfo {
    const char* to;
    const char* from;
    Source source;
};

DirectionInfo InfoOf(Direction d) {
    switch (d) {
    case Direction::GbkToUtf8:
        return {"UTF-8", "GBK", Source::Gbk};
    case Direction::Utf8ToGbk:
        return {"GBK", "UTF-8", Source::Utf8};
    case Direction::GbkToUtf16:
        return {kUtf16, "GBK", Source::Gbk};
    case Direction::Utf16ToGbk:
    default:
        return {"GBK", kUtf16, Source::Utf16};
    }
}

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// iconv descriptors are not thread-safe and opening one per call is wasteful on a full-text search,
// so every thread keeps its own, opened on first use.
class ConverterCache {
public:
    ConverterCache() { handles_.fill(kNoConverter); }
    ~ConverterCache() {
        for (iconv_t cd : handles_)
            if (cd != kNoConverter) iconv_close(cd);
    }
    ConverterCache(const ConverterCache&) = delete;
    ConverterCache& operator=(const ConverterCache&) = delete;

    // The descriptor in its initial state, or kNoConverter when the system lacks the encoding.
    iconv_t Get(Direction d) {
        const auto index = static_cast<size_t>(d);
        if (!opened_[index]) {
            opened_[index] = true;
            const DirectionInfo info = InfoOf(d);
            handles_[index] = iconv_open(info.to, info.from);
            if (handles_[index] == kNoConverter)
                DebugLog("AnsiCodec", std::string("iconv cannot convert ") + info.from + " to " + info.to);
        }
        iconv_t cd = handles_[index];
        if (cd != kNoConverter) iconv(cd, nullptr, nullptr, nullptr, nullptr);
        return cd;
    }

private:
    std::array<iconv_t, static_cast<size_t>(Direction::Count)> handles_{};
    std::array<bool, static_cast<size_t>(Direction::Count)> opened_{};
};

// Length of the well-formed UTF-8 sequence at the start of s, or 1 when it is not well-formed.
size_t Utf8SequenceLength(const unsigned char* s, size_t left) {
    const unsigned char c = s[0];
    size_t n = 0;
    unsigned char min2 = 0x80, max2 = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) min2 = 0xA0;
        if (c == 0xED) max2 = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) min2 = 0x90;
        if (c == 0xF4) max2 = 0x8F;
    } else {
        return 1;
    }
    if (left < n || s[1] < min2 || s[1] > max2) return 1;
    for (size_t i = 2; i < n; ++i)
        if ((s[i] & 0xC0) != 0x80) return 1;
    return n;
}

// How many input bytes make up the character iconv refused, so it becomes a single '?'.
size_t SkipLength(Source source, const char* in, size_t left) {
    const auto* s = reinterpret_cast<const unsigned char*>(in);
    switch (source) {
    case Source::Gbk:
        return GbkCharLength(std::string_view(in, left), 0);
    case Source::Utf8:
        return Utf8SequenceLength(s, left);
    case Source::Other:
        return 1; // the width of a character of an arbitrary source is unknown
    case Source::Utf16:
    default: {
        if (left < 2) return left;
        char16_t unit = 0, next = 0;
        std::memcpy(&unit, in, 2);
        if (left >= 4) std::memcpy(&next, in + 2, 2);
        const bool pair = unit >= 0xD800 && unit <= 0xDBFF && left >= 4 && next >= 0xDC00 && next <= 0xDFFF;
        return pair ? 4 : 2;
    }
    }
}

// Without a converter: ASCII passes, every other character becomes '?'.
std::string FallbackConvert(Source source, std::string_view in, bool toUtf16) {
    std::string out;
    const auto put = [&](char16_t unit) {
        if (toUtf16)
            out.append(reinterpret_cast<const char*>(&unit), sizeof unit);
        else
            out += static_cast<char>(unit);
    };
    const size_t unitSize = source == Source::Utf16 ? 2 : 1;
    size_t i = 0;
    while (i + unitSize <= in.size()) {
        char16_t unit = static_cast<unsigned char>(in[i]);
        if (source == Source::Utf16) std::memcpy(&unit, in.data() + i, 2);
        if (unit < 0x80) {
            put(unit);
            i += unitSize;
        } else {
            put(u'?');
            i += SkipLength(source, in.data() + i, in.size() - i);
        }
    }
    return out;
}

// Runs `cd` (in its initial state) over `in`; every character that cannot be read or written becomes one
// `question` and the conversion goes on after it. Every failure step consumes input, so the loop always ends.
std::string RunConverter(iconv_t cd, Source source, std::string_view in, std::string_view question) {
    std::string out;
    out.reserve(in.size() * 2);
    std::array<char, 4096> buffer;
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    bool badSeen = false;
    while (true) {
        char* dst = buffer.data();
        size_t dstLeft = buffer.size();
        const size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        const int error = errno;
        out.append(buffer.data(), buffer.size() - dstLeft);
        if (rc != static_cast<size_t>(-1)) {
            if (srcLeft == 0) {
                // Flush any final state once; nothing more is pending after it.
                char* flushDst = buffer.data();
                size_t flushLeft = buffer.size();
                iconv(cd, nullptr, nullptr, &flushDst, &flushLeft);
                out.append(buffer.data(), buffer.size() - flushLeft);
                break;
            }
            continue;
        }
        if (error == E2BIG) continue;
        badSeen = true;
        out += question;
        if (error == EINVAL) break; // an incomplete character at the end of the input
        // EILSEQ (and anything unexpected): skip the offending character and go on.
        const size_t skip = std::max<size_t>(1, std::min(srcLeft, SkipLength(source, src, srcLeft)));
        src += skip;
        srcLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (srcLeft == 0) break;
    }
    if (badSeen) DebugLog("AnsiCodec", "unconvertible characters replaced by '?'");
    return out;
}

std::string Convert(Direction d, std::string_view in, std::string_view question) {
    thread_local ConverterCache cache;
    const Source source = InfoOf(d).source;
    if (in.empty()) return {};
    iconv_t cd = cache.Get(d);
    if (cd == kNoConverter) return FallbackConvert(source, in, question.size() == 2);
    return RunConverter(cd, source, in, question);
}

std::u16string BytesToU16(const std::string& bytes) {
    std::u16string result(bytes.size() / 2, u'\0');
    if (!result.empty()) std::memcpy(result.data(), bytes.data(), result.size() * 2);
    return result;
}

constexpr std::string_view kQuestion8 = "?";

std::string_view Question16() {
    static const std::string q = [] {
        const char16_t unit = u'?';
        return std::string(reinterpret_cast<const char*>(&unit), 2);
    }();
    return q;
}

} // namespace

std::string GbkToUtf8(std::string_view gbk) {
    return Convert(Direction::GbkToUtf8, gbk, kQuestion8);
}

std::string Utf8ToGbk(std::string_view utf8) {
    return Convert(Direction::Utf8ToGbk, utf8, kQuestion8);
}

std::string GbkLacks(std::string_view utf8) {
    if (GbkToUtf8(Utf8ToGbk(utf8)) == utf8) return {};
    std::string lacks;
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        n = std::min(n, utf8.size() - i);
        const std::string_view ch = utf8.substr(i, n);
        if (GbkToUtf8(Utf8ToGbk(ch)) != ch && lacks.find(ch) == std::string::npos) lacks += ch;
        i += n;
    }
    return lacks;
}

std::u16string GbkToUtf16(std::string_view gbk) {
    return BytesToU16(Convert(Direction::GbkToUtf16, gbk, Question16()));
}

std::string Utf16ToGbk(std::u16string_view utf16) {
    const std::string_view bytes(reinterpret_cast<const char*>(utf16.data()),
                                 utf16.size() * sizeof(char16_t));
    return Convert(Direction::Utf16ToGbk, bytes, kQuestion8);
}

std::string CharsetToUtf8(std::string_view bytes, const std::string& charset) {
    // An empty name would make iconv take the locale's character set.
    iconv_t cd = charset.empty() ? kNoConverter : iconv_open("UTF-8", charset.c_str());
    if (cd == kNoConverter) throw std::invalid_argument("unknown character set: " + charset);
    std::string out;
    try {
        out = RunConverter(cd, Source::Other, bytes, kQuestion8);
    } catch (...) {
        iconv_close(cd);
        throw;
    }
    iconv_close(cd);
    return out;
}

std::string AnsiLowerCase(std::string_view s) {
    std::string result(s);
    AnsiLowerCaseInPlace(result);
    return result;
}

void AnsiLowerCaseInPlace(std::string& s) {
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    size_t i = 0;
    while (i < s.size()) {
        // Eight bytes below 0x80 from a character's start are eight characters of their own: no lead byte
        // is among them. Their letters are lowered together: a byte's top bit is set by +0x3F from 'A' on
        // and by +0x25 from past 'Z' on, without a carry into the next byte.
        uint64_t w = 0;
        if (i + 8 <= s.size() && (std::memcpy(&w, s.data() + i, 8), (w & kHigh) == 0)) {
            const uint64_t upper = (w + 0x3F3F3F3F3F3F3F3Full) & ~(w + 0x2525252525252525ull) & kHigh;
            w |= upper >> 2;
            std::memcpy(s.data() + i, &w, 8);
            i += 8;
            continue;
        }
        const size_t len = GbkCharLength(s, i);
        if (len == 1 && s[i] >= 'A' && s[i] <= 'Z') s[i] = static_cast<char>(s[i] - 'A' + 'a');
        i += len;
    }
}

size_t AnsiPos(std::string_view haystack, std::string_view needle, size_t from) {
    if (needle.empty() || from >= haystack.size()) return std::string_view::npos;
    // `boundary` is always the start of a character, found by walking from the first byte.
    size_t boundary = 0;
    size_t candidate = haystack.find(needle, from);
    while (candidate != std::string_view::npos) {
        while (boundary < candidate)
            boundary += GbkCharLength(haystack, boundary);
        if (boundary == candidate) return candidate;
        candidate = haystack.find(needle, candidate + 1);
    }
    return std::string_view::npos;
}

} // namespace wdx
