#pragma once
// zlib inflation of record bodies, with a state that a thread decoding many records keeps: a reset
// instead of a new state and window per record, and output buffers whose room is reused.
#include <cstdint>
#include <string>

#include <zlib.h>

namespace wdx {

class TInflater {
public:
    TInflater(); // never fails: zlib is set up on first use
    ~TInflater();
    TInflater(const TInflater&) = delete;
    TInflater& operator=(const TInflater&) = delete;

    // Inflates exactly `size` bytes of the zlib stream `in` into out (its content replaced, its room kept);
    // data beyond is ignored. The buffer starts small and grows only as inflation really fills it, so a
    // stream that announces more than it holds costs what it produced. A stream that ends early or is
    // corrupt is logged and gives false. Throws when zlib cannot set up or memory runs out.
    bool Inflate(const char* in, int64_t inSize, size_t size, std::string& out);
    // A buffer to inflate into, kept with its room between records; the caller swaps it with the one it
    // is done with.
    std::string& Spare() { return spare_; }

private:
    z_stream z_{};
    bool ready_ = false;
    std::string spare_;
};

} // namespace wdx
