#pragma once
// The contents items of a few records, found in one walk over the contents text that builds neither the
// tree nor the item map of the whole book. The item of a record is the one the full load
// (Tdm_wdxServer::LoadContents) gives a search hit of that record (TRecordItemTable): the first entry of the
// record, in contents order, whose item no later resource line displaced from the map. A search that knows
// its candidate records from an index reports its hits through these alone.
#include "book/ContentsModel.h"
#include "book/IntHash.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace wdx {

class TRecordItems {
public:
    // records in any order, repeats allowed.
    TRecordItems(std::string_view contents, std::vector<int32_t> records);
    TRecordItems(const TRecordItems&) = delete;
    TRecordItems& operator=(const TRecordItems&) = delete;
    // One item for each record asked for that has one, its node holding the entry's title (and neither
    // parent nor children): for a TFullTextSearch.
    const TIntHash& Items() const { return items_; }

private:
    TIntHash items_;
    std::vector<std::unique_ptr<TContentNode>> nodes_;
};

} // namespace wdx
