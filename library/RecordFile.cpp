/*
 * A record file is a line naming its kind followed by one line per record, fields separated by
 * tabs, with backslash, tab, CR and LF escaped inside fields. Writing replaces the whole file
 * atomically; reading checks the kind line before taking records.
 */
#include "library/RecordFile.h"

#include "common/AtomicFile.h"
#include "common/DataFile.h"

#include <charconv>

namespace wdx {

std::string JoinFields(const TFields& fields) {
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) line += '\t';
        for (char c : fields[i]) {
            switch (c) {
            case '\\':
                line += "\\\\";
                break;
            case '\t':
                line += "\\t";
                break;
            case '\r':
                line += "\\r";
                break;
            case '\n':
                line += "\\n";
                break;
            default:
                line += c;
            }
        }
    }
    return line;
}

// Each line gives at least one field, empty for an empty line; an unknown escape keeps its
// character and a lone backslash at the end is dropped.
TFields SplitFields(std::string_view line) {
    TFields fields(1);
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\t') {
            fields.emplace_back();
        } else if (c != '\\') {
            fields.back() += c;
        } else if (i + 1 < line.size()) {
            const char e = line[++i];
            fields.back() += e == 't' ? '\t' : e == 'r' ? '\r' : e == 'n' ? '\n' : e;
        }
    }
    return fields;
}

bool ReadRecordFile(const std::string& path, std::string_view kind, std::vector<TFields>& records) {
    records.clear();
    std::string text;
    bool missing = false;
    // A missing file reads as true with no records; any other read failure is false.
    if (!ReadDataFile(path, text, missing)) return missing;
    size_t start = 0;
    bool first = true;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        // Lines ending in CR LF are read the same as LF.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (first) {
            if (line != kind) return false;
            first = false;
        } else if (!line.empty()) {
            records.push_back(SplitFields(line));
        }
        start = end + 1;
    }
    // A file with no kind line, such as an empty one, is false.
    return !first;
}

bool WriteRecordFile(const std::string& path, std::string_view kind, const std::vector<TFields>& records) {
    std::string text(kind);
    text += '\n';
    for (const TFields& record : records)
        text.append(JoinFields(record)).append("\n");
    return ReplaceFileAtomically(path, text);
}

long long FieldNumber(std::string_view field, long long fallback) {
    long long value = 0;
    const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
    // The whole field must be a number; an empty or partly numeric one gives fallback.
    return ec == std::errc() && end == field.data() + field.size() && !field.empty() ? value : fallback;
}

} // namespace wdx
