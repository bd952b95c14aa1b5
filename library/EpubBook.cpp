/*
 * Reads an EPUB, a ZIP archive opened with libzip, into a TEbook. Every entry is read into memory
 * under byte limits, and the encryption and rights files then decide whether the book can be read
 * at all. META-INF/container.xml names the OPF package: its metadata gives the title and authors,
 * its manifest maps ids to book paths, and its spine gives the reading order. Files are added
 * spine pages first, then the rest in archive order. The tree comes from the EPUB 3 navigation
 * document, else from the EPUB 2 NCX, else from the spine itself.
 */
#include "library/EpubBook.h"

#include "common/AnsiCodec.h"
#include "library/MarkupTree.h"

#include <algorithm>
#include <map>
#include <memory>
#include <zip.h>

namespace wdx {

namespace {

// What one file and the whole book may bring into memory: an archive announces sizes that nothing
// guarantees, so bytes are counted as they arrive.
constexpr uint64_t kMaxFile = 256ull << 20;
// The per-file and whole-book caps on decompressed bytes are 256 MiB and 1 GiB. kChunk, 64 KiB, is
// the size of the read buffer.
constexpr uint64_t kMaxBook = 1ull << 30;
constexpr size_t kChunk = 64 << 10;

const char* const kDamaged = "文件已损坏: 无法读取 EPUB 文件";
const char* const kProtected = "此 EPUB 电子书受数字版权保护 (DRM), 无法打开";

// zip_discard closes the archive without writing anything back, which matches the read-only open.
struct TZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct TZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// The folder of an archive path ("OEBPS/content.opf" -> "OEBPS").
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Font obfuscation mangles only the start of a font so that it cannot be lifted from the book; the pages
// stay readable. Any other cipher is protection the reader cannot lift.
bool IsFontObfuscation(const std::string& algorithm) {
    return algorithm == "http://www.idpf.org/2008/embedding" || algorithm == "http://ns.adobe.com/pdf/enc#RC";
}

bool IsProtected(const std::map<std::string, std::string>& files) {
    if (files.count("META-INF/rights.xml")) return true;
    const auto enc = files.find("META-INF/encryption.xml");
    if (enc == files.end()) return false;
    const TXmlDoc doc = ParseXml(enc->second);
    if (!doc) return true; // a cipher description that cannot be read: nothing says the pages are plain
    bool protectedFile = false;
    ForEachElement(
        RootOf(doc), [](const TXmlNode*) { return false; },
        [&](TXmlNode* node, size_t) {
            if (NameOf(node) != "encrypteddata") return;
            std::string algorithm;
            for (const TXmlNode* c : ChildElements(node))
                if (NameOf(c) == "encryptionmethod") algorithm = AttrOf(c, "algorithm");
            if (!IsFontObfuscation(algorithm)) protectedFile = true;
        });
    return protectedFile;
}

// Despite the field's note, Href holds a book path with any anchor removed. It is empty when
// BookPathOf refused the href.
struct TManifestItem {
    std::string Href; // archive path
    std::string MediaType;
    std::string Properties;
};

// The first element named `name` below root, or null.
TXmlNode* FindFirst(TXmlNode* root, const std::string& name,
                    const std::function<bool(const TXmlNode*)>& also = {}) {
    // The first match in visiting order is kept; later matches are ignored, though the walk goes
    // on to the end.
    TXmlNode* found = nullptr;
    ForEachElement(
        root, [](const TXmlNode*) { return false; },
        [&](TXmlNode* n, size_t) {
            if (!found && NameOf(n) == name && (!also || also(n))) found = n;
        });
    return found;
}

// Splits on single spaces and compares whole words: "nav scripted" holds "nav", but "navigation"
// does not.
bool HasWord(const std::string& list, const std::string& word) {
    size_t at = 0;
    while (at < list.size()) {
        const size_t end = std::min(list.find(' ', at), list.size());
        if (list.compare(at, end - at, word) == 0) return true;
        at = end + 1;
    }
    return false;
}

// An EPUB 3 navigation document's table of contents: the lists of its <nav epub:type="toc">.
void ReadNav(const std::string& data, const std::string& folder, std::vector<TEbookEntry>& tree) {
    TXmlDoc doc = ParseXml(data);
    // Falls back to an HTML parse in UTF-8 when the XML parse fails. The nav whose type lists
    // "toc" is preferred, else the first nav.
    if (!doc) doc = ParseHtml(data, "UTF-8");
    TXmlNode* nav =
        FindFirst(RootOf(doc), "nav", [](const TXmlNode* n) { return HasWord(AttrOf(n, "type"), "toc"); });
    if (!nav) nav = FindFirst(RootOf(doc), "nav");
    TEbookTreeBuilder builder(tree);
    ForEachElement(
        nav, [](const TXmlNode* n) { return NameOf(n) == "ol" || NameOf(n) == "ul"; },
        [&](TXmlNode* node, size_t lists) {
            // The second argument is taken as the count of enclosing ol/ul lists. One less is the
            // depth, so items of the outermost list sit at the top.
            if (NameOf(node) != "li") return;
            // Only the li's first a or span counts. A span gives an entry with no path, and an
            // href that BookPathOf refuses also leaves the entry without a page.
            for (const TXmlNode* c : ChildElements(node)) {
                const std::string name = NameOf(c);
                if (name != "a" && name != "span") continue;
                const std::string href = name == "a" ? AttrOf(c, "href") : std::string();
                builder.Add(
                    lists > 0 ? lists - 1 : 0,
                    {Utf8ToGbk(TextOf(c)), href.empty() ? std::string() : BookPathOf(href, folder), {}});
                return;
            }
        });
}

// An EPUB 2 NCX's navigation map: nested navPoints, each with a label and a content source.
void ReadNcx(const std::string& data, const std::string& folder, std::vector<TEbookEntry>& tree) {
    const TXmlDoc doc = ParseXml(data);
    TXmlNode* map = FindFirst(RootOf(doc), "navmap");
    TEbookTreeBuilder builder(tree);
    ForEachElement(
        map, [](const TXmlNode* n) { return NameOf(n) == "navpoint"; },
        [&](TXmlNode* node, size_t points) {
            // Each navPoint's first label and first content src are used. A depth that jumps more
            // than one level is clamped by the builder.
            if (NameOf(node) != "navpoint") return;
            std::string title, src;
            for (const TXmlNode* c : ChildElements(node)) {
                if (NameOf(c) == "navlabel" && title.empty()) title = TextOf(c);
                if (NameOf(c) == "content" && src.empty()) src = AttrOf(c, "src");
            }
            builder.Add(points,
                        {Utf8ToGbk(title), src.empty() ? std::string() : BookPathOf(src, folder), {}});
        });
}

} // namespace

bool ReadEpub(const std::string& path, TEbook& book, std::string& error) {
    int zipError = 0;
    std::unique_ptr<zip_t, TZipCloser> zip(zip_open(path.c_str(), ZIP_RDONLY, &zipError));
    if (!zip) {
        error = kDamaged;
        return false;
    }
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    std::map<std::string, std::string> files; // archive path -> bytes
    std::vector<std::string> order;           // archive paths as the archive lists them
    uint64_t total = 0;
    std::string chunk(kChunk, '\0');
    // Directory entries and empty names are skipped. Any entry encrypted at the ZIP level stops
    // the whole read as protected.
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0 || !st.name) {
            error = kDamaged;
            return false;
        }
        const std::string name = st.name;
        if (name.empty() || name.back() == '/') continue;
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
            error = kProtected;
            return false;
        }
        std::unique_ptr<zip_file_t, TZipFileCloser> file(
            zip_fopen_index(zip.get(), static_cast<zip_uint64_t>(i), 0));
        if (!file) {
            error = kDamaged;
            return false;
        }
        std::string data;
        for (;;) {
            const zip_int64_t got = zip_fread(file.get(), chunk.data(), chunk.size());
            if (got < 0) {
                error = kDamaged;
                return false;
            }
            if (got == 0) break;
            data.append(chunk.data(), static_cast<size_t>(got));
            total += static_cast<uint64_t>(got);
            // Counted against the bytes that have arrived, not against st.size: a 300 MiB entry
            // fails as soon as its data passes 256 MiB.
            if (data.size() > kMaxFile || total > kMaxBook) {
                error = "文件过大, 无法转换";
                return false;
            }
        }
        // A name the archive lists twice keeps its later data but its first place in order.
        if (!files.count(name)) order.push_back(name);
        files[name] = std::move(data);
    }
    if (IsProtected(files)) {
        error = kProtected;
        return false;
    }
    const auto container = files.find("META-INF/container.xml");
    const TXmlDoc containerDoc = container == files.end() ? TXmlDoc() : ParseXml(container->second);
    const TXmlNode* rootfile = FindFirst(RootOf(containerDoc), "rootfile");
    const std::string opfPath = AttrOf(rootfile, "full-path");
    const auto opf = files.find(opfPath);
    const TXmlDoc opfDoc = opf == files.end() ? TXmlDoc() : ParseXml(opf->second);
    TXmlNode* package = RootOf(opfDoc);
    // Without a parsed package root nothing more can be read, and the error names the OPF.
    if (!package) {
        error = "文件已损坏: EPUB 文件中没有可读的书目信息 (OPF)";
        return false;
    }
    const std::string opfFolder = FolderOf(opfPath);

    // The first title wins. Every non-empty creator is appended, joined with "、" in GBK.
    if (TXmlNode* metadata = FindFirst(package, "metadata")) {
        for (const TXmlNode* m : ChildElements(metadata)) {
            if (NameOf(m) == "title" && book.Title.empty()) book.Title = Utf8ToGbk(TextOf(m));
            if (NameOf(m) == "creator") {
                const std::string author = Utf8ToGbk(TextOf(m));
                if (!author.empty()) book.Author += (book.Author.empty() ? "" : Utf8ToGbk("、")) + author;
            }
        }
    }
    // Archive paths of the manifest, by id.
    std::map<std::string, TManifestItem> manifest;
    if (TXmlNode* items = FindFirst(package, "manifest")) {
        for (const TXmlNode* item : ChildElements(items)) {
            if (NameOf(item) != "item") continue;
            // Hrefs resolve against the OPF's folder. The anchor is cut so that Href names a file.
            std::string href = BookPathOf(AttrOf(item, "href"), opfFolder);
            href = href.substr(0, href.find('#'));
            manifest[AttrOf(item, "id")] = {href, AttrOf(item, "media-type"), AttrOf(item, "properties")};
        }
    }
    TXmlNode* spine = FindFirst(package, "spine");
    std::vector<std::string> spinePaths; // book paths in reading order
    if (spine) {
        // The spine keeps each page once, at its first place. It skips refs to unknown ids and to
        // refused paths.
        for (const TXmlNode* ref : ChildElements(spine)) {
            const auto item = manifest.find(AttrOf(ref, "idref"));
            if (NameOf(ref) != "itemref" || item == manifest.end() || item->second.Href.empty()) continue;
            if (std::find(spinePaths.begin(), spinePaths.end(), item->second.Href) == spinePaths.end())
                spinePaths.push_back(item->second.Href);
        }
    }

    // The files: the spine's pages first, in reading order, then the rest as the archive lists them.
    std::map<std::string, std::string> archiveOf; // lower-cased book path -> archive path
    // archiveOf lets lower-cased book paths from the spine and manifest find the archive names
    // that AddEbookFile needs. On a case-only clash the first archive name stays.
    for (const auto& name : order) {
        const std::string p = BookPathOfName(name);
        if (!p.empty()) archiveOf.emplace(AnsiLowerCase(p), name);
    }
    std::vector<std::string> fileOrder;
    for (const auto& p : spinePaths) {
        const auto at = archiveOf.find(AnsiLowerCase(p));
        if (at != archiveOf.end()) fileOrder.push_back(at->second);
    }
    for (const auto& name : order)
        if (std::find(fileOrder.begin(), fileOrder.end(), name) == fileOrder.end()) fileOrder.push_back(name);
    // Each file's data is moved out of files here. AddEbookFile may still refuse a name, and then
    // a note records it.
    for (const auto& name : fileOrder)
        AddEbookFile(book, name, std::move(files[name]));
    auto dataOf = [&](const std::string& bookPath) -> const std::string* {
        const auto at = book.FileOfPath.find(AnsiLowerCase(bookPath));
        return at == book.FileOfPath.end() ? nullptr : &book.Files[at->second].Data;
    };
    // Links in a navigation file resolve against that file's own archive folder.
    auto archiveFolder = [&](const std::string& bookPath) {
        const auto at = archiveOf.find(AnsiLowerCase(bookPath));
        return at == archiveOf.end() ? std::string() : FolderOf(at->second);
    };

    // Only the first manifest item marked nav, in id order (the map's order), is tried. The loop
    // stops even when its file is absent.
    for (const auto& [id, item] : manifest) {
        if (!HasWord(item.Properties, "nav")) continue;
        if (const std::string* nav = dataOf(item.Href)) ReadNav(*nav, archiveFolder(item.Href), book.Tree);
        break;
    }
    if (book.Tree.empty()) {
        // The NCX is the item named by the spine's toc id, else the first item with the NCX media
        // type.
        std::string ncxId = spine ? AttrOf(spine, "toc") : std::string();
        auto ncx = manifest.find(ncxId);
        if (ncx == manifest.end())
            ncx = std::find_if(manifest.begin(), manifest.end(), [](const auto& m) {
                return m.second.MediaType == "application/x-dtbncx+xml";
            });
        if (ncx != manifest.end())
            if (const std::string* data = dataOf(ncx->second.Href))
                ReadNcx(*data, archiveFolder(ncx->second.Href), book.Tree);
    }
    // Without a navigation the reading order is the tree.
    if (book.Tree.empty())
        for (const auto& p : spinePaths)
            book.Tree.push_back({"", p, {}});
    // The book opens on the first spine page even if AddEbookFile refused it. WriteEbook then adds
    // no home entry, since that entry would have no record.
    if (!spinePaths.empty()) book.FirstPage = spinePaths.front();
    // A book whose every name was refused is damaged, even though a tree may have been built.
    if (book.Files.empty()) {
        error = kDamaged;
        return false;
    }
    return true;
}

} // namespace wdx
