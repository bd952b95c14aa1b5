#pragma once
// The edge between the program's GBK byte strings and Qt's UTF-16 strings.
#include "common/AnsiCodec.h"

#include <QString>

#include <string>
#include <string_view>

namespace wdx {

inline std::string ToGbk(const QString& text) {
    return Utf16ToGbk(text.toStdU16String());
}

inline QString FromGbk(std::string_view text) {
    return QString::fromStdU16String(GbkToUtf16(text));
}

} // namespace wdx
