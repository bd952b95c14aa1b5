#pragma once
// The content server: parses a book's contents description into a contents model and an item map,
// and answers every "wdx://reader/…" address with the bytes of its record.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "book/ContentsModel.h"
#include "book/IntHash.h"
#include "book/Stream.h"
#include "book/WDXManage.h"
#include "book/WDXNs.h"

namespace wdx {

class Tdm_wdxServer {
public:
    static constexpr const char* kBaseURL = "wdx://reader/";
    static constexpr const char* kNotFoundPage = "<HTML><HEAD></HEAD><BODY><!--NODOC--></BODY><HTML>";

    // Registers the "wdx" scheme on the registration object (none: not registered) and answers its requests.
    explicit Tdm_wdxServer(TDynPtl* registration = &DynPtl());
    ~Tdm_wdxServer();
    Tdm_wdxServer(const Tdm_wdxServer&) = delete;
    Tdm_wdxServer& operator=(const Tdm_wdxServer&) = delete;

    static std::string GetBaseURL() { return kBaseURL; }

    // Takes the book to serve (none: no book). The item map stays: tree nodes and lines of the previous
    // book keep pointing into it until NewItems replaces it.
    void SetBook(std::unique_ptr<TWDXManage> book);
    // Replaces the item map by an empty one (200000 buckets, or as many as given); the old map frees all its
    // items. Fewer buckets suit callers that load many small contents, such as the fuzzers.
    void NewItems(uint32_t buckets = 0);
    // Drops the item map, then the book.
    void CloseBook();
    TWDXManage* Book() const { return Book_.get(); }
    TIntHash* Items() const { return Items_.get(); }

    void LoadContents(const std::string& text, TContentsModel& model);
    // The item of a book path in any letter case, as GBK bytes or as UTF-8 ("/" or "\\" between folders).
    TContentItem* FindItem(const std::string& path) const;
    // Writes the response body for an address; never fails. True when the address names an item whose
    // data was served (an item without a record counts as served, empty); false when no item was found or
    // its record could not be read, which the body alone does not tell.
    bool OnContent(const std::string& address, TStream& output);
    std::string CommentURL() const;

    // Asked before every 10th contents line so the window can process its events.
    std::function<void()> OnProcessMessages;
    // Told of every served item that has a contents node (the window selects that node).
    std::function<void(TContentItem*)> OnNodeServed;
    // Host of the comment server; the window sets it from its settings.
    std::string CommentHost;

private:
    class TContentsLoader;
    void PutItem(uint32_t key, TContentItem* item);
    void AddAlias(const std::string& path, const std::string& numberText);
    // The lookup steps for one path: as GBK, as UTF-8 turned into GBK, then either without its first folder.
    TContentItem* FindPath(std::string path) const;
    void ResetItems();

    TDynPtl* registration_;
    std::unique_ptr<TIntHash> Items_;
    std::unique_ptr<TWDXManage> Book_;
    // Items that a later resource line displaced from the map; nodes or lines may still point at them.
    std::vector<void*> displaced_;
};

// True when key (already lower-cased, GBK) occurs in the lower-cased record, compared as LowerAndFind
// compares; then *found is the first item in insertion order with this record number and a contents node
// (or none).
bool FullSearchRecord(const TIntHash& items, const std::string& lowerKey, int32_t record,
                      const std::string& data, TContentItem** found);

} // namespace wdx
