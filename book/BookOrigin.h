#pragma once
// Every book the reader opens gets an origin of its own in the engine: "wdx://<host>/…" with a host made
// up at random when the book is opened. Pages of one book can then never read another book's pages nor
// its storage, even a page left in a tab while another book is opened, and a closed book's origin is
// never served again. The window keeps seeing and storing "wdx://reader/…": the browser maps addresses at
// its edge, both ways, for the book open now.
#include <optional>
#include <string>
#include <vector>

namespace wdx {

class TBookOrigins {
public:
    static constexpr const char* kReaderHost = "reader";

    // The book now served (its file name, as the reader shows it): a new host, the previous book closed.
    void Open(const std::string& bookFile);
    // No book is served any more.
    void Close();

    // Host of the book served now, empty when none is.
    const std::string& Current() const { return current_; }
    // The file of a book served earlier under `host`, none for a host never given out or the current one.
    std::optional<std::string> ClosedBook(const std::string& host) const;

    // "wdx://reader/…" as the engine must load it now (the current book's host); other addresses as given.
    std::string ToEngine(const std::string& address) const;
    // The current book's "wdx://<host>/…" as the window knows it ("wdx://reader/…"); others as given.
    std::string FromEngine(const std::string& address) const;

private:
    std::string current_;
    std::string currentFile_;
    // Hosts of books closed in this run, newest last; a few hundred are plenty for the tabs still open.
    struct TClosed {
        std::string host;
        std::string file;
    };
    std::vector<TClosed> closed_;
};

// The one registry of the program (the engine has one scheme handler).
TBookOrigins& BookOrigins();

// The host of a "wdx://host/…" address (lower case), empty when the address is not of the book scheme.
std::string BookHostOf(const std::string& address);

} // namespace wdx
