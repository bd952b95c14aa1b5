#pragma once
// The address history and the search history kept between runs in the program's data folder, and
// the rules of the address list that the address box mirrors. Texts are GBK byte strings, stored
// in the files as they are.
#include <QString>

#include <string>
#include <vector>

namespace wdx {

inline constexpr const char* kRecentURLsFileName = "RURLs.dat";
inline constexpr const char* kSearchKeyFileName = "SearchKey.dat";
// Shown (UTF-8) when the address history cannot be read or written.
inline constexpr const char* kRecentURLsFailureText = "不能创建文件，请确定您应用程序安装目录是否可写？";

// Address history: an INI file with section "URLs", "Count" = M and "url0" .. "url<M-1>".
// `out` is emptied, then receives the non-empty stored addresses in file order; the caller puts each
// into the address list with AddAddressItem. A missing file gives an empty list and true; a file that
// cannot be read gives false (and an empty `out`).
bool LoadRecentURLs(const QString& file, std::vector<std::string>& out);
// Writes every item except "about:blank" (any letter case) as "url0", "url1", … and then "Count".
// The rest of the file is kept, but "url" keys beyond the new count (from a longer list) and repeated
// "url" keys are removed, so cleared addresses leave the disk.
// Line breaks inside an item are dropped so that an address can never forge a line of its own.
// False when the file cannot be read back or written; the file is then left as it was.
bool SaveRecentURLs(const QString& file, const std::vector<std::string>& items);

// The search box's items marked with this role are kept for the run only, never written to the file.
inline constexpr int kRunOnlyKeyRole = Qt::UserRole + 1;

// Search history: one key per line (CR LF, LF or CR end a line; empty lines are kept as empty keys).
// `out` is emptied first. A missing file gives an empty list and true; an unreadable one false.
bool LoadSearchKeys(const QString& file, std::vector<std::string>& out);
// Replaces the file by the keys, each followed by CR LF. False when it cannot be written.
bool SaveSearchKeys(const QString& file, const std::vector<std::string>& items);

// A local path: a drive path (":\" as the second and third characters) or an absolute "/" path.
bool IsLocalPath(const std::string& item);
// Walks the items from the last to the first and deletes every item that is not a local path
// (removeRemote) or every local path (!removeRemote). Returns the deleted indices in the order they
// were deleted (descending), so a combo box can delete the same rows one by one.
std::vector<int> ClearAddressItems(std::vector<std::string>& items, bool removeRemote);
// Puts an address into the list: -1 (nothing changes) for a blank text, "http://" or "http:///"
// (any letter case). One trailing "/" is removed; an item equal to the result without regard to
// ASCII letter case is only found, otherwise the address is appended. Returns the index of the
// item (found or appended), which the address box then selects.
int AddAddressItem(std::vector<std::string>& items, const std::string& address);

} // namespace wdx
