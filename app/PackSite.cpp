#include "app/PackSite.h"

#include "app/SiteTree.h"
#include "book/ContentType.h"
#include "common/AnsiCodec.h"
#include "common/HtmlCharRefs.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace wdx {

namespace {

// A page's title stands in its head; this much of a page is enough to find it.
constexpr size_t kTitleScan = 1 << 20;
// A contents item keeps its path in a ShortString.
constexpr size_t kMaxBookPath = 255;

bool IsHtml(const fs::path& p) {
    const std::string ext = AnsiLowerCase(p.extension().string());
    return ext == ".htm" || ext == ".html";
}

// The first bytes of a file, without blocking on anything that is not a regular file.
std::string ReadHead(const fs::path& file, size_t limit) {
    std::string head;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return head;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        head.resize(limit);
        size_t done = 0;
        while (done < limit) {
            const ssize_t n = ::read(fd, head.data() + done, limit - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        head.resize(done);
    }
    ::close(fd);
    return head;
}

// Why a name cannot become part of a book path, or empty when it can. Names are taken as UTF-8 (the file
// system's encoding here) and stored as GBK.
std::string NameProblem(const std::string& name) {
    if (name.find_first_of("\r\n") != std::string::npos)
        return "a line break cannot stand in the book's contents";
    if (name.find('\\') != std::string::npos) return "\"\\\" separates folders inside a book";
    if (name.find('"') != std::string::npos) return "'\"' ends a value in the book's contents";
    if (name.find('#') != std::string::npos) return "'#' starts an anchor in a book address";
    if (GbkToUtf8(Utf8ToGbk(name)) != name) return "not valid UTF-8, or a character GBK cannot hold";
    return {};
}

bool Inside(const fs::path& path, const fs::path& root) {
    auto r = root.begin(), p = path.begin();
    for (; r != root.end(); ++r, ++p)
        if (p == path.end() || *p != *r) return false;
    return true;
}

struct TFound {
    fs::path shown; // as reached from DIR
    fs::path real;  // with every link resolved
    std::string name;
    struct stat st {};
};

class TSiteWalker {
public:
    TSiteWalker(TBookWriter& writer, TPackResult& result, bool followLinksOut)
        : writer_(writer), result_(result), followLinksOut_(followLinksOut) {}

    bool Start(const fs::path& dir, const fs::path& output) {
        std::error_code ec;
        root_ = fs::canonical(dir, ec);
        if (ec) return Fail(dir.string() + ": " + ec.message());
        output_ = fs::weakly_canonical(fs::absolute(output, ec), ec);
        struct stat st {};
        if (::stat(root_.c_str(), &st) != 0) return Fail(dir.string() + ": " + std::strerror(errno));
        return Walk(root_, "", {{st.st_dev, st.st_ino}}, writer_.Contents());
    }

private:
    using TDirId = std::pair<dev_t, ino_t>;

    bool Fail(std::string why) {
        result_.Error = std::move(why);
        return false;
    }
    void Skip(const fs::path& p, const char* why) { result_.Skipped.push_back(p.string() + ": " + why); }

    // Folder `real` whose book path is `bookDir`; `ancestors` are the folders that lead to it.
    bool Walk(const fs::path& real, const std::string& bookDir, std::set<TDirId> ancestors,
              std::vector<TContentsEntry>& into) {
        std::vector<TFound> files, dirs;
        std::map<std::string, std::string> lowered; // lower-cased GBK name -> name
        std::error_code ec;
        for (fs::directory_iterator it(real, ec), end; !ec && it != end; it.increment(ec)) {
            TFound f{it->path(), it->path(), it->path().filename().string(), {}};
            if (::lstat(f.shown.c_str(), &f.st) != 0) {
                Skip(f.shown, std::strerror(errno));
                continue;
            }
            if (S_ISLNK(f.st.st_mode)) {
                std::error_code linkEc;
                f.real = fs::canonical(f.shown, linkEc);
                if (linkEc) {
                    Skip(f.shown, "a broken link or a cycle of links");
                    continue;
                }
                if (::stat(f.real.c_str(), &f.st) != 0) {
                    Skip(f.shown, std::strerror(errno));
                    continue;
                }
                // Only a single file is taken from outside, by the packer's choice: a folder outside
                // could bring in anything.
                if (!Inside(f.real, root_) && !(S_ISREG(f.st.st_mode) && followLinksOut_)) {
                    Skip(f.shown, "a link that leads out of the folder");
                    if (S_ISREG(f.st.st_mode)) ++result_.FileLinksOut;
                    continue;
                }
            }
            if (S_ISREG(f.st.st_mode)) {
                if (f.real == output_) continue; // the book being written
                files.push_back(std::move(f));
            } else if (S_ISDIR(f.st.st_mode)) {
                if (ancestors.count({f.st.st_dev, f.st.st_ino})) {
                    Skip(f.shown, "a link back to a folder that contains it");
                    continue;
                }
                dirs.push_back(std::move(f));
            } else {
                Skip(f.shown, "not a regular file");
                continue;
            }
        }
        if (ec) return Fail(real.string() + ": " + ec.message());

        for (const auto* list : {&files, &dirs}) {
            for (const TFound& f : *list) {
                const std::string problem = NameProblem(f.name);
                if (!problem.empty()) return Fail("cannot pack " + f.shown.string() + ": " + problem);
                const auto [at, added] = lowered.emplace(AnsiLowerCase(Utf8ToGbk(f.name)), f.name);
                if (!added)
                    return Fail("cannot pack " + f.shown.string() + ": its name differs from " + at->second +
                                " only in letter case, and book paths ignore letter case");
            }
        }
        // Natural order: "第2章" before "第10章".
        const auto byName = [](const TFound& a, const TFound& b) { return NaturalLess(a.name, b.name); };
        std::sort(files.begin(), files.end(), byName);
        std::sort(dirs.begin(), dirs.end(), byName);

        for (const TFound& f : files) {
            const std::string path = (bookDir.empty() ? "" : bookDir + "\\") + Utf8ToGbk(f.name);
            if (path.size() > kMaxBookPath)
                return Fail("cannot pack " + f.shown.string() + ": its path is longer than a book keeps (" +
                            std::to_string(kMaxBookPath) + " bytes)");
            result_.NewestTime = std::max<int64_t>(result_.NewestTime, f.st.st_mtime);
            // Empty files get no record (a record cannot hold nothing); the address still answers, empty.
            const int32_t rec = writer_.AddFileRecord(f.real.string(), f.st.st_size);
            result_.RecordOfPath[AnsiLowerCase(path)] = rec;
            if (IsHtml(f.shown)) {
                std::string lacks;
                std::string title =
                    rec == -1 ? std::string() : PageTitle(ReadHead(f.real, kTitleScan), &lacks);
                if (!lacks.empty())
                    result_.Warnings.push_back(f.shown.string() + ": the title \"" + GbkToUtf8(title) +
                                               "\" shows \"?\" for \"" + lacks +
                                               "\", which GBK, the book's character set, cannot hold");
                if (title.empty()) title = Utf8ToGbk(f.shown.stem().string());
                into.push_back({title, path, rec, {}});
                if (rec == -1) writer_.Resources().push_back({path, -1});
            } else {
                writer_.Resources().push_back({path, rec});
            }
        }
        for (const TFound& d : dirs) {
            TContentsEntry folder{Utf8ToGbk(d.name), "", -1, {}};
            std::set<TDirId> inner = ancestors;
            inner.insert({d.st.st_dev, d.st.st_ino});
            const std::string path = (bookDir.empty() ? "" : bookDir + "\\") + Utf8ToGbk(d.name);
            if (!Walk(d.real, path, std::move(inner), folder.Children)) return false;
            if (!folder.Children.empty()) into.push_back(std::move(folder));
        }
        return true;
    }

    TBookWriter& writer_;
    TPackResult& result_;
    bool followLinksOut_;
    fs::path root_;
    fs::path output_;
};

// Takes the page whose lower-cased book path is `path` out of the tree; a folder it leaves empty goes too.
std::optional<TContentsEntry> TakePage(std::vector<TContentsEntry>& entries, const std::string& path) {
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (!it->Path.empty() && AnsiLowerCase(it->Path) == path) {
            TContentsEntry page = std::move(*it);
            entries.erase(it);
            return page;
        }
        if (auto page = TakePage(it->Children, path)) {
            if (it->Children.empty()) entries.erase(it);
            return page;
        }
    }
    return std::nullopt;
}

// The book path of a path relative to the site folder, lower-cased; empty for one that leaves the folder.
std::string BookPathOf(const std::string& relative) {
    const fs::path p = fs::path(relative).lexically_normal();
    if (p.empty() || p.is_absolute() || *p.begin() == "..") return {};
    std::string path = Utf8ToGbk(p.generic_string());
    std::replace(path.begin(), path.end(), '/', '\\');
    return AnsiLowerCase(path);
}

} // namespace

bool PutHomeFirst(std::vector<TContentsEntry>& root, const std::optional<std::string>& home) {
    std::optional<TContentsEntry> page;
    if (home) {
        const std::string path = BookPathOf(*home);
        if (!path.empty()) page = TakePage(root, path);
        if (!page) return false;
    } else {
        for (const char* name : {"index.htm", "index.html", "default.htm", "default.html"}) {
            const auto at = std::find_if(root.begin(), root.end(), [&](const TContentsEntry& e) {
                return AnsiLowerCase(e.Path) == name;
            });
            if (at == root.end()) continue;
            page = std::move(*at);
            root.erase(at);
            break;
        }
        if (!page) return true;
    }
    root.insert(root.begin(), std::move(*page));
    return true;
}

std::string PageTitle(const std::string& page, std::string* lacks) {
    const std::string lower = AnsiLowerCase(page);
    const size_t start = lower.find("<title>");
    if (start == std::string::npos) return {};
    const size_t end = lower.find("</title>", start + 7);
    if (end == std::string::npos) return {};
    const std::string_view raw(page.data() + start + 7, end - start - 7);
    // Only the page's own <meta> declaration counts: a GBK page may well mention "charset=utf-8" in its text.
    // References are decoded in the page's own character set, before anything can mistake their bytes.
    std::string title;
    if (lacks) {
        *lacks = GbkLacks(DecodeCharRefsUtf8(DeclaresUtf8(page) ? std::string(raw) : GbkToUtf8(raw)));
        // A non-breaking space reads as a space, lost to nobody.
        if (const size_t nbsp = lacks->find("\xC2\xA0"); nbsp != std::string::npos) lacks->erase(nbsp, 2);
    }
    if (DeclaresUtf8(page)) {
        std::string decoded = DecodeCharRefsUtf8(raw);
        // GBK has no non-breaking space: a space reads as one.
        for (size_t at = decoded.find("\xC2\xA0"); at != std::string::npos; at = decoded.find("\xC2\xA0", at))
            decoded.replace(at, 2, " ");
        title = Utf8ToGbk(decoded);
    } else {
        title = DecodeCharRefsGbk(raw);
    }
    // After decoding: "&#10;" is a line break too.
    title.erase(0, title.find_first_not_of(" \t\r\n"));
    title.erase(title.find_last_not_of(" \t\r\n") + 1);
    std::replace(title.begin(), title.end(), '\n', ' ');
    std::replace(title.begin(), title.end(), '\r', ' ');
    return title;
}

bool PackSite(const fs::path& dir, const fs::path& output, TBookWriter& writer, TPackResult& result,
              bool followLinksOut) {
    return TSiteWalker(writer, result, followLinksOut).Start(dir, output);
}

} // namespace wdx
