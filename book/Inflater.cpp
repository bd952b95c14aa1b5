#include "book/Inflater.h"

#include "common/DebugLog.h"

#include <algorithm>
#include <atomic>
#include <libdeflate.h>
#include <new>
#include <stdexcept>

namespace wdx {

namespace {

constexpr size_t kFirstInflateChunk = 64 * 1024;
// A little room beyond the data lets a caller put a short prefix in front without moving the record.
constexpr size_t kPrefixRoom = 16;
// libdeflate writes into a buffer of the announced size at once: only for sizes a page compressed by deflate
// plausibly has, so that a header that lies costs no more than a few times what zlib would have produced.
constexpr int64_t kDirectRatio = 32;
constexpr size_t kDirectSlack = 64 * 1024;
constexpr size_t kDirectMost = size_t{256} << 20;

std::atomic<bool> zlibOnly{false};

} // namespace

TInflater::TInflater() = default;

TInflater::~TInflater() {
    if (ready_) inflateEnd(&z_);
    if (deflate_) libdeflate_free_decompressor(deflate_);
}

void TInflater::UseZlibOnly(bool only) {
    zlibOnly = only;
}

bool TInflater::Inflate(const char* in, int64_t inSize, size_t size, std::string& out) {
    const bool direct = !zlibOnly.load(std::memory_order_relaxed) && inSize > 0 && size <= kDirectMost &&
                        size <= static_cast<size_t>(inSize) * kDirectRatio + kDirectSlack;
    if (direct) {
        if (!deflate_ && !(deflate_ = libdeflate_alloc_decompressor())) throw std::bad_alloc();
        out.reserve(size + kPrefixRoom);
        out.resize(size);
        size_t used = 0, produced = 0;
        const libdeflate_result rc = libdeflate_zlib_decompress_ex(deflate_, in, static_cast<size_t>(inSize),
                                                                   out.data(), size, &used, &produced);
        if (rc == LIBDEFLATE_SUCCESS && produced == size) return true;
        // Shorter than announced, longer, corrupt, or a bad checksum after the announced bytes: zlib reads
        // only as far as the announced size, and its answer is the record's.
    }
    return InflateWithZlib(in, inSize, size, out);
}

bool TInflater::InflateWithZlib(const char* in, int64_t inSize, size_t size, std::string& out) {
    // Set up on first use, so that making an inflater never fails; a failure here is the record's.
    if (!ready_) {
        z_ = z_stream{};
        if (inflateInit(&z_) != Z_OK) throw std::runtime_error("inflateInit failed");
        ready_ = true;
    } else if (inflateReset(&z_) != Z_OK) {
        throw std::runtime_error("inflateReset failed");
    }
    out.clear();
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in));
    z_.avail_in = static_cast<uInt>(std::min<int64_t>(inSize, UINT32_MAX));
    size_t produced = 0;
    int rc = Z_OK;
    while (produced < size && rc == Z_OK) {
        if (produced == out.size()) {
            const size_t grown = std::min(size, std::max(kFirstInflateChunk, out.size() * 2));
            out.reserve(grown + kPrefixRoom);
            out.resize(grown);
        }
        const size_t room = std::min<size_t>(out.size() - produced, 1u << 30);
        z_.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        z_.avail_out = static_cast<uInt>(room);
        rc = inflate(&z_, Z_NO_FLUSH);
        produced += room - z_.avail_out;
    }
    if (produced < size) {
        DebugLog("UncompressStream",
                 rc == Z_STREAM_END || rc == Z_BUF_ERROR ? "data ended early" : "corrupt deflate data");
        return false;
    }
    return true;
}

} // namespace wdx
