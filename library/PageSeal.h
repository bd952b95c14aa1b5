#pragma once
// What the reader keeps on disk about a book with a password (the page it was left at, its bookmarks)
// is sealed with a key made from that password: without the password the stored text says nothing of
// the book's pages. Each sealed text carries the salt its key was made with and its own nonce;
// the password itself is never stored. No GUI toolkit.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace wdx {

class TPageSeal {
public:
    static constexpr std::string_view kPrefix = "wdxseal1:";
    static constexpr size_t kSaltSize = 16;
    static constexpr size_t kKeySize = 32;

    explicit TPageSeal(std::string password);
    ~TPageSeal();
    TPageSeal(const TPageSeal&) = delete;
    TPageSeal& operator=(const TPageSeal&) = delete;

    // Text that starts like a sealed one (whether or not this password opens it).
    static bool IsSealed(std::string_view text);
    // The sealed form of `plain`: the prefix and base64 text. Empty when no key can be made (out of memory).
    std::string Seal(std::string_view plain);
    // The plain text of a text sealed with this password; nothing for any other text.
    std::optional<std::string> Open(std::string_view sealed);

private:
    using TSalt = std::array<uint8_t, kSaltSize>;
    using TKey = std::array<uint8_t, kKeySize>;
    // The key of a salt, made once (the derivation is slow by design).
    const TKey* KeyOf(const TSalt& salt);

    std::string password_;
    std::map<TSalt, TKey> keys_;
    // The salt new seals use: the one of the first text opened, so one key serves a whole book.
    std::optional<TSalt> salt_;
};

} // namespace wdx
