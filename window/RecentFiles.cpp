#include "window/RecentFiles.h"

#include "common/AnsiCodec.h"
#include "common/AtomicFile.h"
#include "common/DataFile.h"
#include "common/DebugLog.h"

#include <QFile>

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <string_view>

namespace wdx {
namespace {

constexpr std::string_view kUrlSection = "urls"; // section and key names compare without letter case

void Log(std::string_view tag, const QString& file, std::string_view what) {
    DebugLog(tag, std::string(what) + ": " + file.toStdString());
}

// Whole content of a file. Missing: an empty optional with `missing` set. Unreadable, or not a regular
// file (a pipe there must not hold up the start): an empty optional.
std::optional<std::string> ReadWholeFile(const QString& file, bool& missing) {
    std::string bytes;
    if (!ReadDataFile(QFile::encodeName(file).toStdString(), bytes, missing)) return std::nullopt;
    return bytes;
}

// A new file beside the old one, renamed over it: a reader killed while saving keeps the old history.
bool WriteWholeFile(const QString& file, const std::string& bytes) {
    return ReplaceFileAtomically(QFile::encodeName(file).toStdString(), bytes);
}

// Lines as text files end them: CR LF, LF or a lone CR; a final line break opens no further line.
std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.emplace_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

std::string_view Trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// "[name]" gives the lower-cased name.
std::optional<std::string> SectionName(std::string_view line) {
    line = Trim(line);
    if (line.empty() || line.front() != '[') return std::nullopt;
    const size_t close = line.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return AnsiLowerCase(Trim(line.substr(1, close - 1)));
}

// "key=value" gives the lower-cased key and the value, both without surrounding blanks.
bool KeyValue(std::string_view line, std::string& key, std::string_view& value) {
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) return false;
    const std::string_view k = Trim(line.substr(0, eq));
    if (k.empty() || k.front() == ';') return false;
    key = AnsiLowerCase(k);
    value = Trim(line.substr(eq + 1));
    return true;
}

// Lines [first, end) of the first section with that (lower-case) name; first is the header line.
struct TSectionRange {
    size_t first = 0, end = 0;
    bool found = false;
};

TSectionRange FindSection(const std::vector<std::string>& lines, std::string_view name) {
    TSectionRange r;
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto section = SectionName(lines[i]);
        if (!section) continue;
        if (r.found) {
            r.end = i;
            return r;
        }
        if (*section == name) {
            r.found = true;
            r.first = i;
        }
    }
    r.end = lines.size();
    return r;
}

// A whole-text integer as the INI reader takes it; anything else counts as 0.
long long ParseCount(std::string_view text) {
    long long value = 0;
    const char* begin = text.data();
    if (!text.empty() && text.front() == '+') ++begin;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    return ec == std::errc() && ptr == end ? value : 0;
}

// k of a key "url<k>" written the way the writer writes it (decimal, no leading zeros).
std::optional<size_t> UrlKeyIndex(std::string_view key) {
    if (key.size() < 4 || key.substr(0, 3) != "url") return std::nullopt;
    const std::string_view digits = key.substr(3);
    if (digits.size() > 1 && digits.front() == '0') return std::nullopt;
    size_t k = 0;
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), k);
    if (ec != std::errc() || ptr != digits.data() + digits.size()) return std::nullopt;
    return k;
}

std::string WithoutLineBreaks(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (c != '\r' && c != '\n') out += c;
    return out;
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines)
        text.append(line).append("\r\n");
    return text;
}

} // namespace

bool LoadRecentURLs(const QString& file, std::vector<std::string>& out) {
    out.clear();
    bool missing = false;
    const auto text = ReadWholeFile(file, missing);
    if (!text) {
        if (!missing) Log("LoadRecentURLs", file, "cannot read");
        return missing;
    }
    const std::vector<std::string> lines = SplitLines(*text);
    const TSectionRange section = FindSection(lines, kUrlSection);
    if (!section.found) return true;

    // Collected first and then walked up to Count, so a huge Count costs nothing beyond the keys present.
    long long count = 0;
    bool haveCount = false;
    std::map<size_t, std::string> urls;
    for (size_t i = section.first + 1; i < section.end; ++i) {
        std::string key;
        std::string_view value;
        if (!KeyValue(lines[i], key, value)) continue;
        if (key == "count") {
            if (!haveCount) count = ParseCount(value);
            haveCount = true;
        } else if (const auto k = UrlKeyIndex(key)) {
            urls.emplace(*k, std::string(value)); // the first of duplicate keys wins
        }
    }
    for (const auto& [k, url] : urls) {
        if (static_cast<long long>(k) >= count) break;
        if (!url.empty()) out.push_back(url);
    }
    return true;
}

bool SaveRecentURLs(const QString& file, const std::vector<std::string>& items) {
    bool missing = false;
    const auto text = ReadWholeFile(file, missing);
    if (!text && !missing) {
        Log("SaveRecentURLs", file, "cannot read");
        return false;
    }
    std::vector<std::string> lines = text ? SplitLines(*text) : std::vector<std::string>{};

    // The values to write, in writing order, by lower-cased key.
    std::vector<std::pair<std::string, std::string>> values;
    for (const auto& item : items) {
        if (AnsiLowerCase(item) == "about:blank") continue;
        values.emplace_back("url" + std::to_string(values.size()), WithoutLineBreaks(item));
    }
    values.emplace_back("Count", std::to_string(values.size()));
    std::map<std::string, size_t> pending;
    for (size_t i = 0; i < values.size(); ++i)
        pending.emplace(AnsiLowerCase(values[i].first), i);

    TSectionRange section = FindSection(lines, kUrlSection);
    if (!section.found) {
        lines.emplace_back("[URLs]");
        section = {lines.size() - 1, lines.size(), true};
    }
    // Keys already in the section keep their place; the first of duplicate keys is the one replaced.
    // Address keys that are not written now (beyond the new count, or later duplicates) go: a cleared
    // address must leave the disk, not linger under a key that readers skip.
    std::vector<std::string> body;
    size_t lastUsed = 0; // lines of body up to the section's last non-blank one
    for (size_t i = section.first + 1; i < section.end; ++i) {
        std::string key;
        std::string_view value;
        if (KeyValue(lines[i], key, value)) {
            const auto it = pending.find(key);
            if (it == pending.end()) {
                if (UrlKeyIndex(key)) continue;
            } else {
                const auto& [name, newValue] = values[it->second];
                lines[i] = name + "=" + newValue;
                pending.erase(it);
            }
        }
        body.push_back(std::move(lines[i]));
        if (!Trim(body.back()).empty()) lastUsed = body.size();
    }
    // New keys go after the section's last line, in writing order.
    std::vector<std::string> added;
    for (const auto& [name, value] : values)
        if (pending.count(AnsiLowerCase(name))) added.push_back(name + "=" + value);
    body.insert(body.begin() + static_cast<std::ptrdiff_t>(lastUsed), added.begin(), added.end());
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(section.first + 1),
                lines.begin() + static_cast<std::ptrdiff_t>(section.end));
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(section.first + 1), body.begin(), body.end());

    if (!WriteWholeFile(file, JoinLines(lines))) {
        Log("SaveRecentURLs", file, "cannot write");
        return false;
    }
    return true;
}

bool LoadSearchKeys(const QString& file, std::vector<std::string>& out) {
    out.clear();
    bool missing = false;
    const auto text = ReadWholeFile(file, missing);
    if (!text) return missing;
    out = SplitLines(*text);
    return true;
}

bool SaveSearchKeys(const QString& file, const std::vector<std::string>& items) {
    return WriteWholeFile(file, JoinLines(items));
}

bool IsLocalPath(const std::string& item) {
    return (item.size() >= 3 && item[1] == ':' && item[2] == '\\') || (!item.empty() && item[0] == '/');
}

std::vector<int> ClearAddressItems(std::vector<std::string>& items, bool removeRemote) {
    std::vector<int> removed;
    for (size_t i = items.size(); i-- > 0;) {
        if (IsLocalPath(items[i]) != removeRemote) {
            items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
            removed.push_back(static_cast<int>(i));
        }
    }
    return removed;
}

int AddAddressItem(std::vector<std::string>& items, const std::string& address) {
    const bool blank = std::all_of(address.begin(), address.end(),
                                   [](char c) { return static_cast<unsigned char>(c) <= ' '; });
    const std::string lower = AnsiLowerCase(address);
    if (blank || lower == "http://" || lower == "http:///") return -1;
    std::string text = address;
    if (text.back() == '/') text.pop_back(); // '/' is never a GBK trail byte
    if (text.empty()) return -1;
    const std::string key = AnsiLowerCase(text);
    for (size_t i = 0; i < items.size(); ++i)
        if (AnsiLowerCase(items[i]) == key) return static_cast<int>(i);
    items.push_back(std::move(text));
    return static_cast<int>(items.size() - 1);
}

} // namespace wdx
