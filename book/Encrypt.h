#pragma once
// The book's CRC-32 variant (reflected 0xEDB88320 table, start 0xFFFFFFFF, no final inversion)
// and its repeating-key XOR cipher.
#include <cstdint>
#include <string_view>

namespace wdx {

class TStream;

uint32_t GetCRC32(const void* data, int64_t count);
// Checksum of the first n bytes of s, or of all of s when n is 0.
uint32_t StrCRC32(std::string_view s, int64_t n = 0);
// XOR with the key repeated from its first byte; a key whose length is a multiple of 256 leaves the bytes
// alone.
void XorKey(void* data, int64_t count, std::string_view key);
// Checksum of the plain bytes, then enciphers them in place.
uint32_t EncryptBuf(void* data, int64_t count, std::string_view key);
// Deciphers in place (whatever the outcome) and compares the checksum of the result.
bool DecryptBuf(void* data, int64_t count, std::string_view key, uint32_t expected);
// Enciphers the next n bytes of the stream in place; 0xFFFFFFFF when nothing was done.
uint32_t EncryptStream(TStream* stream, int64_t count, std::string_view key);
// Deciphers the next n bytes in place only when they verify; on a mismatch the stream is unchanged.
bool DecryptStream(TStream* stream, int64_t count, std::string_view key, uint32_t expected);

} // namespace wdx
