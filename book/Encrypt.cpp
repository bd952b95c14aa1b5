#include "book/Encrypt.h"

#include "book/Stream.h"

#include <vector>
#include <zlib.h>

namespace wdx {

uint32_t GetCRC32(const void* data, int64_t count) {
    // The CRC-32 of zlib (polynomial 0xEDB88320), many bytes a step; zlib's starts from and ends with the
    // complement, this one starts from 0xFFFFFFFF and ends as it stands.
    if (count <= 0) return 0xFFFFFFFFu;
    return ~static_cast<uint32_t>(
        crc32_z(0, static_cast<const unsigned char*>(data), static_cast<z_size_t>(count)));
}

uint32_t StrCRC32(std::string_view s, int64_t n) {
    if (n <= 0 || n > static_cast<int64_t>(s.size())) n = static_cast<int64_t>(s.size());
    return GetCRC32(s.data(), n);
}

void XorKey(void* data, int64_t count, std::string_view key) {
    const size_t k = key.size() % 256;
    if (k == 0) return;
    auto* p = static_cast<unsigned char*>(data);
    for (int64_t i = 0; i < count; ++i)
        p[i] ^= static_cast<unsigned char>(key[static_cast<size_t>(i) % k]);
}

uint32_t EncryptBuf(void* data, int64_t count, std::string_view key) {
    const uint32_t crc = GetCRC32(data, count);
    XorKey(data, count, key);
    return crc;
}

bool DecryptBuf(void* data, int64_t count, std::string_view key, uint32_t expected) {
    XorKey(data, count, key);
    return GetCRC32(data, count) == expected;
}

uint32_t EncryptStream(TStream* stream, int64_t count, std::string_view key) {
    if (!stream || stream->Size() == 0 || count <= 0) return 0xFFFFFFFFu;
    if (count > stream->Size() - stream->Position()) {
        // Too short: the read moves the position by what it got and nothing is rewritten.
        stream->SetPosition(stream->Size());
        return 0xFFFFFFFFu;
    }
    std::vector<unsigned char> buf(static_cast<size_t>(count));
    if (stream->Read(buf.data(), count) != count) return 0xFFFFFFFFu;
    stream->Seek(-count);
    const uint32_t crc = EncryptBuf(buf.data(), count, key);
    stream->Write(buf.data(), count);
    return crc;
}

bool DecryptStream(TStream* stream, int64_t count, std::string_view key, uint32_t expected) {
    if (!stream || stream->Size() == 0 || count <= 0) return false;
    if (count > stream->Size() - stream->Position()) {
        stream->SetPosition(stream->Size());
        return false;
    }
    std::vector<unsigned char> buf(static_cast<size_t>(count));
    if (stream->Read(buf.data(), count) != count) return false;
    stream->Seek(-count);
    if (!DecryptBuf(buf.data(), count, key, expected)) return false;
    stream->Write(buf.data(), count);
    return true;
}

} // namespace wdx
