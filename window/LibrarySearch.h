#pragma once
// The full-text search over every book of the library, on a thread of its own: book after book, each
// through its index (found or made in the user's index folder) and the search engine, as `wdx search`
// does. A book with a password is not read: its pages cannot be read without it and are never indexed.
// The results are listed grouped under each book's title with their count.
#include <QObject>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace wdx {

class TLibraryResultsModel;

struct TLibraryBookToSearch {
    std::string Path;  // the file system's name
    std::string Title; // GBK; empty: the file name is shown
    bool Password = false;
};

class TLibrarySearch : public QObject {
    Q_OBJECT
public:
    explicit TLibrarySearch(QObject* parent = nullptr);
    ~TLibrarySearch() override;

    // Starts a search of the books for the typed key (GBK), ending an earlier one first; foldScript:
    // simplified and traditional characters alike.
    void Start(std::vector<TLibraryBookToSearch> books, std::string typedKey, bool foldScript = false);
    // The search ends after the book it is reading; Finished comes as usual.
    void RequestStop();
    // Ends the search and waits for its thread; nothing more is reported.
    void Stop();
    bool Running() const { return running_; }

    TLibraryResultsModel* Model() const { return model_; }
    const std::string& Key() const { return key_; }
    // The book file and record of a result line; false for a book's line.
    bool ResultAt(int row, std::string& book, int32_t& record) const;

signals:
    // Texts for the status bar (UTF-8).
    void Progress(const QString& text);
    void Finished(const QString& text);

private:
    struct THit {
        std::string Title;   // GBK
        std::string Chapter; // GBK: the title of the entry it sits under
        int32_t RecordNo;
    };
    void Work(std::vector<TLibraryBookToSearch> books, std::string key, bool foldScript, uint64_t generation);
    void AddBook(const TLibraryBookToSearch& book, std::vector<THit> hits);
    void AddLocked(const TLibraryBookToSearch& book);

    TLibraryResultsModel* model_;
    std::string key_;
    bool running_ = false;
    uint64_t generation_ = 0; // the window's thread only: reports of an earlier search are dropped
    int found_ = 0, books_ = 0, locked_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace wdx
