#pragma once
// Inflation of record bodies, with a state that a thread decoding many records keeps: a reset instead of
// a new state and window per record, and output buffers whose room is reused. A record whose inflated size
// is plausible for its stored size is inflated by libdeflate in one call into a buffer of that size; zlib,
// step by step, takes every other record and every one libdeflate does not inflate to exactly its size,
// so the outcome is zlib's in every case.
#include <cstdint>
#include <string>

#include <zlib.h>

struct libdeflate_decompressor;

namespace wdx {

class TInflater {
public:
    TInflater(); // never fails: zlib and libdeflate are set up on first use
    ~TInflater();
    TInflater(const TInflater&) = delete;
    TInflater& operator=(const TInflater&) = delete;

    // Inflates exactly `size` bytes of the zlib stream `in` into out (its content replaced, its room kept);
    // data beyond is ignored. Without libdeflate the buffer starts small and grows only as inflation
    // really fills it, so a stream that announces more than it holds costs what it produced. A stream that
    // ends early or is corrupt is logged and gives false. Throws when zlib cannot set up or memory runs
    // out.
    bool Inflate(const char* in, int64_t inSize, size_t size, std::string& out);
    // A buffer to inflate into, kept with its room between records; the caller swaps it with the one it
    // is done with.
    std::string& Spare() { return spare_; }

    // Every inflater of the process uses zlib only (true) or libdeflate where it may (false, the
    // default): the benchmarks compare the two in one run.
    static void UseZlibOnly(bool zlibOnly);

private:
    bool InflateWithZlib(const char* in, int64_t inSize, size_t size, std::string& out);

    z_stream z_{};
    bool ready_ = false;
    libdeflate_decompressor* deflate_ = nullptr;
    std::string spare_;
};

} // namespace wdx
