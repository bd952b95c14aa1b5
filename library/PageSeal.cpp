/*
 * Seals text with libsodium: a key derived from the password by Argon2id, cached per salt,
 * encrypts each text with crypto_secretbox under a fresh random nonce, and the salt, nonce and box
 * are written as URL-safe base64 without padding after kPrefix. Open reverses this and gives
 * nothing for any text the key does not authenticate; the destructor wipes the password and every
 * cached key.
 */
#include "library/PageSeal.h"

#include <sodium.h>

#include <vector>

namespace wdx {

namespace {

constexpr int kBase64 = sodium_base64_VARIANT_URLSAFE_NO_PADDING;

bool SodiumReady() {
    // sodium_init runs once, on first use; a failure is remembered and makes Seal and Open give
    // nothing.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

TPageSeal::TPageSeal(std::string password) : password_(std::move(password)) {}

TPageSeal::~TPageSeal() {
    sodium_memzero(password_.data(), password_.size());
    for (auto& [salt, key] : keys_)
        sodium_memzero(key.data(), key.size());
}

bool TPageSeal::IsSealed(std::string_view text) {
    return text.substr(0, kPrefix.size()) == kPrefix;
}

const TPageSeal::TKey* TPageSeal::KeyOf(const TSalt& salt) {
    if (const auto it = keys_.find(salt); it != keys_.end()) return &it->second;
    if (!SodiumReady()) return nullptr;
    TKey key{};
    // Argon2id at the interactive cost: a moment once per book, costly for anyone guessing passwords.
    if (crypto_pwhash(key.data(), key.size(), password_.data(), password_.size(), salt.data(),
                      crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                      crypto_pwhash_ALG_ARGON2ID13) != 0)
        return nullptr;
    return &keys_.emplace(salt, key).first->second;
}

std::string TPageSeal::Seal(std::string_view plain) {
    if (!SodiumReady()) return {};
    // The first Seal draws a random salt unless an Open has already adopted the book's salt.
    if (!salt_) {
        TSalt salt;
        randombytes_buf(salt.data(), salt.size());
        salt_ = salt;
    }
    const TKey* key = KeyOf(*salt_);
    if (!key) return {};
    // salt | nonce | box
    std::vector<uint8_t> bytes(kSaltSize + crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES +
                               plain.size());
    std::copy(salt_->begin(), salt_->end(), bytes.begin());
    uint8_t* nonce = bytes.data() + kSaltSize;
    // Each seal gets its own random nonce, so sealing one text twice gives different output.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const uint8_t*>(plain.data()),
                          plain.size(), nonce, key->data());
    std::string text(sodium_base64_encoded_len(bytes.size(), kBase64), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), kBase64);
    // The encoded length counts a terminating NUL, which is cut off here.
    text.resize(text.find('\0'));
    return std::string(kPrefix) + text;
}

std::optional<std::string> TPageSeal::Open(std::string_view sealed) {
    if (!IsSealed(sealed) || !SodiumReady()) return std::nullopt;
    const std::string_view text = sealed.substr(kPrefix.size());
    if (text.empty()) return std::nullopt;
    // Base64 decodes to fewer bytes than its text, so this buffer is enough; length receives the
    // real count.
    std::vector<uint8_t> bytes(text.size());
    size_t length = 0;
    // Fewer bytes than salt, nonce and tag together cannot be a seal; an empty plain text still
    // has all three.
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, nullptr,
                          kBase64) != 0 ||
        length < kSaltSize + crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return std::nullopt;
    TSalt salt;
    std::copy(bytes.begin(), bytes.begin() + kSaltSize, salt.begin());
    const TKey* key = KeyOf(salt);
    if (!key) return std::nullopt;
    const uint8_t* nonce = bytes.data() + kSaltSize;
    const uint8_t* box = nonce + crypto_secretbox_NONCEBYTES;
    const size_t boxSize = length - kSaltSize - crypto_secretbox_NONCEBYTES;
    std::string plain(boxSize - crypto_secretbox_MACBYTES, '\0');
    // Fails for a different password or any altered byte, since the box's tag no longer matches.
    if (crypto_secretbox_open_easy(reinterpret_cast<uint8_t*>(plain.data()), box, boxSize, nonce,
                                   key->data()) != 0)
        return std::nullopt;
    if (!salt_) salt_ = salt;
    return plain;
}

} // namespace wdx
