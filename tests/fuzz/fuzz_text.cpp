// The byte-scanning helpers every untrusted text passes through: the GBK codec and its letter-case and
// search helpers, the address and text helpers, HTML character references and the content-type sniffing.
// The first byte picks the helper; a few laws that must hold for any input are checked.
#include "book/ContentType.h"
#include "common/AnsiCodec.h"
#include "common/HtmlCharRefs.h"
#include "common/TextUtils.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <stdexcept>
#include <string>

using namespace wdx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const int pick = in.ConsumeIntegralInRange(0, 7);
    const std::string a = in.ConsumeRandomLengthString(4096);
    const std::string b = in.ConsumeRandomLengthString(64);
    const std::string c = in.ConsumeRemainingBytesAsString();
    switch (pick) {
    case 0: {
        // A GBK text and back; lower-casing keeps the length and never touches a double-byte character.
        (void)Utf8ToGbk(GbkToUtf8(a));
        (void)Utf16ToGbk(GbkToUtf16(a));
        const std::string lower = AnsiLowerCase(a);
        if (lower.size() != a.size()) __builtin_trap();
        for (size_t i = 0; i < a.size();) {
            const size_t len = GbkCharLength(a, i);
            if (len == 2 && lower.compare(i, 2, a, i, 2) != 0) __builtin_trap();
            i += len;
        }
        break;
    }
    case 1: {
        const size_t at = AnsiPos(a, b, c.size() % (a.size() + 1));
        if (at != std::string::npos && a.compare(at, b.size(), b) != 0) __builtin_trap();
        break;
    }
    case 2:
        // An escaped value decodes to itself.
        if (UrlDecode(QueryValue(a)) != a) __builtin_trap();
        (void)UrlDecode(c);
        break;
    case 3: {
        std::string text = a;
        (void)CutBetween(text, b, c.substr(0, 8));
        (void)ExtractBetween(a, b, c.substr(0, 8));
        (void)ReplaceAllNoCase(a, b, c.substr(0, 8));
        (void)TrimBlanks(a);
        (void)FileNameWithoutExt(a);
        (void)TruncateText(a, static_cast<int>(c.size() % 300) - 10, b);
        break;
    }
    case 4:
        (void)TextToHtml(a);
        (void)HtmlEscape(a);
        break;
    case 5:
        (void)DecodeCharRefsUtf8(a);
        (void)DecodeCharRefsGbk(a);
        break;
    case 6:
        (void)ContentTypeFor(b, a);
        (void)DeclaredCharset(a);
        (void)DeclaresUtf8(a);
        break;
    default:
        try {
            (void)CharsetToUtf8(a, b);
        } catch (const std::invalid_argument&) {
            // a name iconv does not know: the documented answer
        }
        break;
    }
    return 0;
}
