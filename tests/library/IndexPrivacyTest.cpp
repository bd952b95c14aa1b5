// Where index files go, and that a book with a password leaves nothing of itself there.
#include "library/IndexedBook.h"

#include <cstdlib>
#include <filesystem>
#include <map>

using namespace wdx;
using namespace wdx::test;
namespace fs = std::filesystem;

namespace {

// Every file below folder, by path, with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(folder, ec))
        if (e.is_regular_file()) files[e.path().string()] = ReadFile(e.path().string());
    return files;
}

std::vector<Page> SecretPages() {
    std::vector<Page> pages;
    for (int i = 0; i < 120; ++i)
        pages.push_back({Utf8ToGbk("<html><body>机密文件第" + std::to_string(i) + "页 Confidential-" +
                                   std::to_string(i * 31) + "-end 只给有密码的人</body></html>")});
    return pages;
}

} // namespace

TEST(IndexPrivacy, ABookWithAPasswordLeavesNoTraceInTheIndexFolder) {
    TempDir cache;
    const std::string folder = cache.Path().string();
    // Another book's index is there already: the folder is in use, not merely never made.
    Indexed open;
    ASSERT_NE(OpenOrBuildIndex(folder, open.book.Reader()), nullptr);
    const auto before = Snapshot(folder);
    ASSERT_EQ(before.size(), 1u);

    Book secret(SecretPages(), "pw");
    const std::atomic<bool> stop{false};
    EXPECT_EQ(BuildBookIndex(folder, secret.Reader(), stop), TIndexBuild::Refused);
    EXPECT_EQ(TBookIndex::Open(folder, secret.Reader()), nullptr);
    auto index = OpenOrBuildIndex(folder, secret.Reader());
    EXPECT_EQ(index, nullptr);
    // Searched all the same, by reading every record.
    EXPECT_EQ(SearchBook(secret.Reader(), *secret.server.Items(), "confidential-31-END", index.get()).size(),
              1u);
    EXPECT_EQ(SearchBook(secret.Reader(), *secret.server.Items(), Utf8ToGbk("机密文件"), index.get()).size(),
              120u);

    const auto after = Snapshot(folder);
    EXPECT_EQ(after, before);
    for (const Page& page : SecretPages())
        for (size_t i = 0; i + 8 <= page.Body.size(); ++i)
            for (const auto& [path, bytes] : after)
                ASSERT_EQ(bytes.find(page.Body.substr(i, 8)), std::string::npos) << path;
}

TEST(IndexFiles, FolderFromTheEnvironmentAndOneFilePerBookPath) {
    const char* savedCache = std::getenv("XDG_CACHE_HOME");
    const std::string saved = savedCache ? savedCache : "";
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    struct Case {
        const char* cache; // nullptr: unset
        std::string folder;
    } cases[] = {
        {"/var/cache/u", "/var/cache/u/WDXReader3"},
        {"relative/cache", std::string(home) + "/.cache/WDXReader3"}, // not absolute: ignored
        {"", std::string(home) + "/.cache/WDXReader3"},
        {nullptr, std::string(home) + "/.cache/WDXReader3"},
    };
    for (const Case& c : cases) {
        if (c.cache)
            setenv("XDG_CACHE_HOME", c.cache, 1);
        else
            unsetenv("XDG_CACHE_HOME");
        EXPECT_EQ(DefaultIndexFolder(), c.folder) << (c.cache ? c.cache : "unset");
    }
    if (savedCache)
        setenv("XDG_CACHE_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CACHE_HOME");

    // The same book named two ways shares a file; another path has its own.
    TempDir d;
    const std::string a = d.File("a.wdx");
    EXPECT_EQ(IndexFileFor("/c", a), IndexFileFor("/c", d.File("x/../a.wdx")));
    EXPECT_NE(IndexFileFor("/c", a), IndexFileFor("/c", d.File("b.wdx")));
    EXPECT_EQ(fs::path(IndexFileFor("/c", a)).parent_path(), "/c");
}
