// A book with a password leaves nothing about its pages on disk in the clear: where it was left and its
// bookmarks are sealed with a key made from its password (library/PageSeal.h). The key is made once per
// opened book and forgotten with it.
#include "window/WDXReader3.h"

#include "library/BookIndex.h"
#include "library/PageSeal.h"

namespace wdx {

std::shared_ptr<TPageSeal> Tfm_WDXReader3::BookSeal() {
    const TWDXManage* book = dm_wdxServer ? dm_wdxServer->Book() : nullptr;
    if (!book || !HasPassword(*book)) {
        FBookSeal.reset();
        FSealedBook.clear();
        return nullptr;
    }
    // The same book opened again (its file, password and contents unchanged) keeps the key already made.
    const std::string identity = book->FileName() + '\n' + std::to_string(book->Header.PasswordCRC) + '\n' +
                                 std::to_string(book->Header.Checksum);
    if (!FBookSeal || FSealedBook != identity) {
        FBookSeal = std::make_shared<TPageSeal>(book->Password());
        FSealedBook = identity;
    }
    return FBookSeal;
}

} // namespace wdx
