#pragma once
// Writes book files that the reader accepts: version info, permissions, optional password,
// record table and enciphered zlib records, with record 1 holding the contents description.
// The same input always gives the same bytes.
#include <cstdint>
#include <string>
#include <vector>

namespace wdx {

struct TBookFields {
    std::string Title; // GBK
    std::string Author;
    std::string Maker;
    std::string Remark;
    uint32_t Version = 20090626u;
    uint32_t CreateTime = 0; // DOS date-time
    bool CanModify = true;
    bool CanPrint = true;
    bool CanCopy = true;
    std::string Password; // empty: no password
};

// One node of the contents tree. Record -1 gives a node without a page (a folder).
struct TContentsEntry {
    std::string Title; // GBK
    std::string Path;  // GBK, "\" between folders; may carry "#anchor"
    int32_t Record = -1;
    std::vector<TContentsEntry> Children;
};

struct TResourceEntry {
    std::string Path; // GBK, "\" between folders
    int32_t Record = -1;
};

class TBookWriter {
public:
    explicit TBookWriter(TBookFields fields) : fields_(std::move(fields)) {}

    // Stores data as the next record (2, 3, …) and returns its number.
    int32_t AddRecord(const std::string& data);
    // Record 1, given as ready text. Without it, Build generates one from the entries below.
    void SetContentsText(std::string text) { contentsText_ = std::move(text); }
    std::vector<TContentsEntry>& Contents() { return contents_; }
    std::vector<TResourceEntry>& Resources() { return resources_; }

    // The contents description for the tree and resources, in the line form the reader parses.
    static std::string MakeContentsText(const std::vector<TContentsEntry>& contents,
                                        const std::vector<TResourceEntry>& resources);
    // Only the plain record: its 4-byte size, then the zlib stream.
    static std::string MakePlainRecord(const std::string& data);
    // DOS date-time of a Unix time, in local time.
    static uint32_t DosDateTime(int64_t unixTime);

    std::string Build() const;
    // Writes Build() to path; false with errno set when the file cannot be written.
    bool WriteFile(const std::string& path) const;

private:
    TBookFields fields_;
    std::string contentsText_;
    std::vector<TContentsEntry> contents_;
    std::vector<TResourceEntry> resources_;
    std::vector<std::string> records_; // records 2, 3, …
};

} // namespace wdx
