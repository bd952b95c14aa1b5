#pragma once
// Runs the `wdx` tool as a user would, and the small site the tool tests pack.
#include "common/AnsiCodec.h"
#include "support/RunProcess.h"
#include "support/TempDir.h"

#include <string>
#include <vector>

namespace wdx::test {

inline ProcessResult Wdx(std::vector<std::string> args) {
    args.insert(args.begin(), WDX_TOOL_PATH);
    return RunProcess(args);
}

// The value of the line "NAME: value" of `wdx info`'s output; "<missing>" when there is none.
inline std::string Field(const std::string& info, const std::string& name) {
    const size_t at = info.find(name + ": ");
    if (at == std::string::npos) return "<missing>";
    const size_t start = at + name.size() + 2;
    return info.substr(start, info.find('\n', start) - start);
}

// A small Chinese site in GBK: two pages (one in a sub-folder with a Chinese name), a style sheet and an
// image.
inline void MakeSite(const TempDir& dir) {
    dir.Write("site/index.htm",
              Utf8ToGbk("<html><head><title>第一章 开始</title></head><body>正文内容</body></html>"));
    dir.Write("site/" + std::string("章节") + "/two.html", Utf8ToGbk("<html><body>第二页</body></html>"));
    dir.Write("site/css/style.css", "body { color: red }");
    dir.Write("site/img/a.gif", std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 13));
}

} // namespace wdx::test
