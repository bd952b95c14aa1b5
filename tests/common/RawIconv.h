#pragma once
// Test data in real GBK, made by iconv directly rather than by the codec under test.
#include <cerrno>
#include <iconv.h>
#include <stdexcept>
#include <string>
#include <string_view>

namespace wdx::test {

inline std::string RawIconv(const char* to, const char* from, std::string_view in) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open failed");
    std::string out(in.size() * 4 + 16, '\0');
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    const size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1)) throw std::runtime_error("test text is not convertible");
    out.resize(out.size() - dstLeft);
    return out;
}

// GBK bytes of a UTF-8 literal.
inline std::string Gbk(std::string_view utf8) {
    return RawIconv("GBK", "UTF-8", utf8);
}

} // namespace wdx::test
