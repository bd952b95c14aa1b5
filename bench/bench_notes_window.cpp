// Highlights at scale in the real window, headless. Reported in one run:
//  - a long page's first paint (from the request to show it until its marks are painted) with 200 marks
//    on it, next to the same page with none, the two taking turns;
//  - the "笔记" pane's filter per keystroke with 5,000 marks in the book (the rows arranged and the list
//    painted), next to painting the list alone.
//
//   bench_notes_window [ROUNDS]
#include "bench/support/EventWait.h"
#include "book/BookWriter.h"
#include "book/WdxSchemeQt.h"
#include "common/AnsiCodec.h"
#include "common/BaseForm.h"
#include "common/PageControl.h"
#include "library/NoteStore.h"
#include "webview/WebBrowser.h"
#include "window/Notes.h"
#include "window/NotesModel.h"
#include "window/NotesPane.h"
#include "window/WDXReader3.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListView>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace wdx;
using namespace wdx::bench;
namespace fs = std::filesystem;

namespace {

constexpr int kParagraphs = 400;
const char* const kWords[] = {"春天", "燕子", "屋檐", "柳树", "河水", "山峰", "月亮", "星星"};

std::string Paragraph(int i) {
    std::string p = "第" + std::to_string(i) + "段：";
    for (int k = 0; k < 12; ++k)
        p += std::string(kWords[(i * 7 + k) % 8]) + (k % 3 == 2 ? "。" : "，");
    return p;
}

// Two pages of the same long text (the marks go on the first), and a short page in between.
std::string WriteBook(const fs::path& file, std::u16string& text) {
    TBookWriter w(TBookFields{});
    std::string body;
    std::string plain;
    for (int i = 0; i < kParagraphs; ++i) {
        body += "<p>" + Paragraph(i) + "</p>";
        plain += Paragraph(i);
    }
    text = GbkToUtf16(Utf8ToGbk(plain));
    const std::string page =
        Utf8ToGbk("<html><head><meta charset=\"gbk\"></head><body>" + body + "</body></html>");
    w.Contents().push_back({"marked", "marked.htm", w.AddRecord(page), {}});
    w.Contents().push_back({"plain", "plain.htm", w.AddRecord(page), {}});
    w.Contents().push_back({"short", "short.htm", w.AddRecord("<p>short</p>"), {}});
    fs::create_directories(file.parent_path());
    w.WriteFile(file.string());
    return file.string();
}

double Ms(const QElapsedTimer& t) {
    return t.nsecsElapsed() / 1e6;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("WDXREADER3_OFFLINE", "1");
    const fs::path base = fs::temp_directory_path() / "wdx-bench-notes";
    fs::remove_all(base);
    fs::create_directories(base / "home");
    qputenv("WDXREADER3_HOME", (base / "home").string().c_str());
    qputenv("XDG_CONFIG_HOME", (base / "config").string().c_str());
    qputenv("XDG_DATA_HOME", (base / "data").string().c_str());
    std::u16string text;
    const std::string book = WriteBook(base / "book.wdx", text);

    // 200 marks on the first page, 4,800 more on the short page: 5,000 in the book.
    {
        TNoteStore store;
        store.Open((base / "home" / TNoteStore::kFileName).string());
        const size_t step = text.size() / 200;
        for (int i = 0; i < 5000; ++i) {
            TMark m;
            m.Book = BookKey(book);
            m.Page = i < 200 ? "marked.htm" : "short.htm";
            const size_t at = (static_cast<size_t>(i) % 200) * step + 3;
            m.Quote = QuoteOf(text, at, at + 4);
            m.Colour = i % kMarkColourCount;
            m.Note = i % 3 ? "" : Paragraph(i);
            store.Add(m);
        }
    }

    RegisterWdxUrlScheme();
    QApplication app(argc, argv);
    InstallWdxSchemeRegistry();
    MessageBoxHook() = [](const MessageBoxRequest&) { return IDOK; };
    Tfm_WDXReader3 window;
    window.resize(1000, 800);
    window.show();
    window.OpenWdx(Utf8ToGbk(book));
    TNotes& notes = *window.Notes();
    int painted = -1;
    QObject::connect(&notes, &TNotes::PagePainted, [&](TWebBrowser*, int count) { painted = count; });

    auto show = [&](const char* page) {
        painted = -1;
        QElapsedTimer t;
        t.start();
        window.ShowEntry(window.Server().FindItem(page), "");
        Wait([&] { return painted >= 0; }, 60000);
        return std::make_pair(Ms(t), painted);
    };
    show("short.htm");
    std::vector<double> withMarks, without;
    int marksPainted = 0;
    for (int r = 0; r < rounds; ++r) {
        // Turns: the order changes every round so neither side always comes first after the short page.
        for (int side = 0; side < 2; ++side) {
            const bool marked = (side == 0) == (r % 2 == 0);
            show("short.htm");
            const auto [ms, count] = show(marked ? "marked.htm" : "plain.htm");
            (marked ? withMarks : without).push_back(ms);
            if (marked) marksPainted = count;
        }
    }
    std::printf("page of %zu characters, %d rounds (median, best):\n", text.size(), rounds);
    std::printf("first paint with %3d marks: %8.1f ms (%.1f)\n", marksPainted, Median(withMarks),
                *std::min_element(withMarks.begin(), withMarks.end()));
    std::printf("first paint with   0 marks: %8.1f ms (%.1f)\n", Median(without),
                *std::min_element(without.begin(), without.end()));
    std::printf("ratio: %.2f\n", Median(withMarks) / Median(without));

    // The pane with the book's 5,000 marks: typing into its filter.
    TNotesPane& pane = *notes.Pane();
    window.pgc_Nave->setCurrentWidget(&pane);
    Wait([] { return false; }, 300);
    auto timed = [&](const std::function<void()>& step) {
        QElapsedTimer t;
        t.start();
        step();
        pane.lst_Notes->viewport()->repaint();
        return Ms(t);
    };
    double paintMs = 1e9;
    for (int i = 0; i < 5; ++i)
        paintMs = std::min(paintMs, timed([] {}));
    const char* const kTyped[] = {"燕",  "燕子", "燕子 屋", "燕子 屋檐", "燕子", "",
                                  "第1", "第12", "第123",   "歸",        "x",    ""};
    std::vector<double> keys;
    for (int r = 0; r < 3; ++r)
        for (const char* typed : kTyped)
            keys.push_back(timed([&] { pane.edt_NotesFilter->setText(QString::fromUtf8(typed)); }));
    std::printf("pane: %d marks in the book\n", pane.Model()->Total());
    std::printf("filter per keystroke:        %8.2f ms median, %.2f ms worst\n", Median(keys),
                *std::max_element(keys.begin(), keys.end()));
    std::printf("painting the list alone:     %8.2f ms\n", paintMs);
    QElapsedTimer read;
    read.start();
    const size_t stored = notes.Store().MarksOf(notes.BookKey()).size();
    std::printf("%zu marks read from the store: %8.2f ms\n", stored, Ms(read));
    QElapsedTimer reload;
    reload.start();
    pane.Reload();
    std::printf("rows rebuilt from the store: %8.2f ms\n", Ms(reload));
    return 0;
}
