/*
 * Builds the news query address and reads the lines of a news answer. ReadNewsDocument joins the
 * lines with CR LF. It takes an advertisement switch from the first line's comment. It then
 * extracts the advertisement and the recommendation lines between their bracket markers.
 */
#include "online/NewsDocument.h"

#include "book/Encrypt.h"
#include "common/AnsiCodec.h"
#include "common/TextUtils.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace wdx {

namespace {

std::string_view Trimmed(std::string_view text) {
    // Every byte up to the blank, control characters included, counts as trim space.
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ')
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
        text.remove_suffix(1);
    return text;
}

} // namespace

std::string NewsQueryAddress(std::string_view base, std::string_view client, int version,
                             std::uint32_t machineId) {
    // Base "B", client "x", version 3 and id 7 give "B/wdx?cl=x&vs=3&mc=7". Client text is
    // inserted without escaping.
    return std::string(base) + "/wdx?cl=" + std::string(client) + "&vs=" + std::to_string(version) +
           "&mc=" + std::to_string(machineId);
}

std::uint32_t MachineId(std::string_view macText) {
    return StrCRC32(macText);
}

bool IsAcceptedAnswer(std::string_view text) {
    return text.find(kAcceptanceMarker) != std::string_view::npos;
}

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        // CR LF counts as one break, and a lone CR or LF as one each. "a\r\n\r\nb" gives ["a", "",
        // "b"]. A break at the very end adds no empty line, and empty text gives no lines.
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        // Comparing addresses skips the separator before the first line only.
        if (&line != &lines.front()) text += "\r\n";
        text += line;
    }
    return text;
}

bool TextToBool(std::string_view text, bool fallback) {
    const std::string lower = AnsiLowerCase(text);
    if (lower == "true") return true;
    if (lower == "false") return false;
    // A leading blank gives the fallback, since strtod would otherwise skip it.
    if (text.empty() || static_cast<unsigned char>(text.front()) <= ' ') return fallback;
    const std::string number(text);
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(number.c_str(), &end);
    // Only decimal numbers: no hexadecimal, infinity or NaN spellings.
    const bool decimal = number.find_first_not_of("0123456789+-.eE") == std::string::npos;
    // "1.5" and "-2" give true, and "0e0" gives false. "0x1", "inf" and "1a" give the fallback.
    if (!decimal || end != number.c_str() + number.size() || std::isnan(value)) return fallback;
    return value != 0;
}

bool AdvertisingSwitch(std::string_view firstLine) {
    // "<!-- TRUE -->" is lower-cased, trimmed to "true" and switches advertising on. A missing or
    // unreadable comment gives false.
    return TextToBool(Trimmed(ExtractBetween(AnsiLowerCase(firstLine), "<!--", "-->")), false);
}

std::optional<TNewsParts> ReadNewsDocument(const std::vector<std::string>& lines) {
    if (lines.empty()) return std::nullopt;
    TNewsParts parts;
    const std::string text = JoinLines(lines);
    parts.ShowAdvertisement = AdvertisingSwitch(lines.front());
    // The advertisement is extracted only when the switch is on, so it stays empty otherwise.
    if (parts.ShowAdvertisement) parts.Advertisement = ExtractBetween(text, "[[DATA", "]]");
    const std::string block = ExtractBetween(text, "[[FRESS", "]]");
    if (!block.empty()) {
        std::vector<std::string> items = SplitLines(block);
        // An empty block leaves Recommendations as TNewsParts sets it.
        if (!items.empty()) parts.Recommendations = std::move(items);
    }
    return parts;
}

} // namespace wdx
