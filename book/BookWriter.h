#pragma once
// Writes book files that the reader accepts: version info, permissions, optional password,
// record table and enciphered zlib records, with record 1 holding the contents description.
// The same input always gives the same bytes. Records are deflated one piece at a time, and records
// taken from files are read only while the book is written, so memory stays small whatever the site.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace wdx {

struct TBookFields {
    std::string Title; // GBK; cut on a character boundary to its field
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

    // Stores data as the next record (2, 3, …) and returns its number. A record cannot hold nothing (its
    // size must be above 0), so empty data gets no record: -1, which the server answers with an empty body.
    int32_t AddRecord(const std::string& data);
    // Stores the file's content as the next record, read when the book is written; size is what the caller
    // found the file to hold (0: no record, -1 as above). The file must still hold bytes then.
    int32_t AddFileRecord(const std::string& path, int64_t size);
    // Record 1, given as ready text. Without it, Build generates one from the entries below.
    void SetContentsText(std::string text) { contentsText_ = std::move(text); }
    TBookFields& Fields() { return fields_; }
    std::vector<TContentsEntry>& Contents() { return contents_; }
    std::vector<TResourceEntry>& Resources() { return resources_; }

    // The contents description for the tree and resources, in the line form the reader parses.
    static std::string MakeContentsText(const std::vector<TContentsEntry>& contents,
                                        const std::vector<TResourceEntry>& resources);
    // Only the plain record: its 4-byte size, then the zlib stream.
    static std::string MakePlainRecord(const std::string& data);
    // DOS date-time of a Unix time, in local time.
    static uint32_t DosDateTime(int64_t unixTime);

    // The whole book in memory. Throws std::runtime_error when a record cannot be read or the book
    // cannot be represented.
    std::string Build() const;
    // Writes the book into a temporary file beside path, then renames it over path, so a failed or killed
    // write leaves whatever was at path as it was. False with a message that says why (the system's
    // error text) when it cannot be done.
    bool WriteFile(const std::string& path, std::string& error) const;
    bool WriteFile(const std::string& path) const {
        std::string error;
        return WriteFile(path, error);
    }

    // Called after the temporary file is complete and just before it replaces the target.
    std::function<void()> BeforeRename;

private:
    class TSink;
    class TMemorySink;
    class TFileSink;
    struct TRecordSource {
        std::string Data;
        std::string File; // when set, the record is read from this file
    };

    void WriteTo(TSink& sink) const;

    TBookFields fields_;
    std::string contentsText_;
    std::vector<TContentsEntry> contents_;
    std::vector<TResourceEntry> resources_;
    std::vector<TRecordSource> records_; // records 2, 3, …
};

} // namespace wdx
