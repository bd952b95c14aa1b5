// The inflater answers as zlib alone answers, whichever way it inflates a record.
#include "book/Inflater.h"

#include <gtest/gtest.h>
#include <string>
#include <zlib.h>

using namespace wdx;

namespace {

std::string Deflated(const std::string& data) {
    uLongf size = compressBound(data.size());
    std::string out(size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                        reinterpret_cast<const Bytef*>(data.data()), data.size(), 6),
              Z_OK);
    out.resize(size);
    return out;
}

struct Outcome {
    bool Ok;
    std::string Data;
    bool operator==(const Outcome&) const = default;
};

Outcome InflateWith(bool zlibOnly, const std::string& stored, size_t size) {
    TInflater::UseZlibOnly(zlibOnly);
    TInflater inflater;
    Outcome o;
    // Twice with one inflater: the state a thread keeps from record to record changes nothing.
    for (int round = 0; round < 2; ++round)
        o.Ok = inflater.Inflate(stored.data(), static_cast<int64_t>(stored.size()), size, o.Data);
    TInflater::UseZlibOnly(false);
    if (!o.Ok) o.Data.clear(); // what a failed record leaves is nobody's
    return o;
}

struct InflateCase {
    const char* Name;
    std::string Stored;
    size_t Size;
    bool Ok;
};

std::string Page() {
    std::string page;
    for (int i = 0; i < 4000; ++i)
        page += "<p>line " + std::to_string(i * 7919 % 1000) + "</p>\n";
    return page;
}

std::string WithByte(std::string s, size_t at, char c) {
    s[at] = c;
    return s;
}

class Inflation : public testing::TestWithParam<InflateCase> {};

TEST_P(Inflation, LibdeflateAnswersAsZlib) {
    const InflateCase& c = GetParam();
    const Outcome zlib = InflateWith(true, c.Stored, c.Size);
    const Outcome either = InflateWith(false, c.Stored, c.Size);
    EXPECT_EQ(zlib.Ok, c.Ok);
    EXPECT_EQ(either, zlib);
    if (c.Ok) {
        EXPECT_EQ(either.Data.size(), c.Size);
    }
}

const std::string kInflatedPage = Page();
const std::string kStored = Deflated(kInflatedPage);

INSTANTIATE_TEST_SUITE_P(
    Records, Inflation,
    testing::Values(InflateCase{"Whole", kStored, kInflatedPage.size(), true},
                    InflateCase{"Tiny", Deflated("x"), 1, true},
                    // A record announced shorter than its stream: the first bytes, as zlib gives them.
                    InflateCase{"AnnouncedShorter", kStored, kInflatedPage.size() / 2, true},
                    // Announced longer than the stream holds: the data ends early.
                    InflateCase{"AnnouncedLonger", kStored, kInflatedPage.size() + 1, false},
                    // A damaged checksum after the last byte zlib needs.
                    InflateCase{"DamagedChecksum", WithByte(kStored, kStored.size() - 1, '\x55'),
                                kInflatedPage.size(), true},
                    InflateCase{"Truncated", kStored.substr(0, kStored.size() / 2), kInflatedPage.size(),
                                false},
                    InflateCase{"Garbage", std::string(300, '\x7f'), 1000, false},
                    // Bytes after the stream are ignored.
                    InflateCase{"TrailingBytes", kStored + "tail", kInflatedPage.size(), true},
                    // More than the plausible ratio: zlib alone, step by step.
                    InflateCase{"HugeRatio", Deflated(std::string(8 << 20, 'a')), 8 << 20, true}),
    [](const testing::TestParamInfo<InflateCase>& info) { return std::string(info.param.Name); });

} // namespace
