#pragma once
// The reader's small data files (reading positions, the library): a first line naming the file's kind
// and version, then one record a line, its fields separated by tabs. A field may hold any bytes: "\",
// tab, CR and LF inside it are escaped. Files are replaced as a whole (ReplaceFileAtomically).
#include <string>
#include <string_view>
#include <vector>

namespace wdx {

using TFields = std::vector<std::string>;

std::string JoinFields(const TFields& fields);
// The fields of one line; an unknown escape keeps its character, a lone "\" at the end is dropped.
TFields SplitFields(std::string_view line);

// The records of the file. A missing file gives no records and true; an unreadable file, or one whose
// first line is not `kind`, gives no records and false.
bool ReadRecordFile(const std::string& path, std::string_view kind, std::vector<TFields>& records);
// False, with the old file left whole, when it cannot be written.
bool WriteRecordFile(const std::string& path, std::string_view kind, const std::vector<TFields>& records);

// Whole decimal numbers of a field; `fallback` for anything else.
long long FieldNumber(std::string_view field, long long fallback = 0);

} // namespace wdx
