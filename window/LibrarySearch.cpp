// The library's full-text search: one thread reads the books one after the other and hands each book's
// results to the window's thread as a whole, so the list grows book by book.
#include "window/LibrarySearch.h"

#include "book/ContentServer.h"
#include "book/FullTextSearch.h"
#include "common/DebugLog.h"
#include "library/BookIndex.h"
#include "library/BookSearch.h"
#include "library/EbookCache.h"
#include "webview/GbkText.h"

#include <QFileInfo>
#include <QFont>
#include <QStandardItemModel>

#include <chrono>

namespace wdx {

namespace {

constexpr int kBookRole = Qt::UserRole + 1;   // a result's book file (UTF-8)
constexpr int kRecordRole = Qt::UserRole + 2; // a result's record

QString TitleOf(const TLibraryBookToSearch& book) {
    if (!book.Title.empty()) return FromGbk(book.Title);
    return QFileInfo(QString::fromStdString(book.Path)).fileName();
}

QStandardItem* BookLine(const QString& text) {
    auto* line = new QStandardItem(text);
    QFont bold = line->font();
    bold.setBold(true);
    line->setFont(bold);
    line->setEditable(false);
    return line;
}

} // namespace

TLibrarySearch::TLibrarySearch(QObject* parent) : QObject(parent), model_(new QStandardItemModel(this)) {}

TLibrarySearch::~TLibrarySearch() {
    Stop();
}

void TLibrarySearch::Start(std::vector<TLibraryBookToSearch> books, std::string typedKey) {
    Stop();
    model_->clear();
    key_ = typedKey;
    found_ = books_ = locked_ = 0;
    running_ = true;
    stop_ = false;
    // The text of an earlier search goes at once.
    emit Progress(QString("正在搜索全部书籍：%1").arg(FromGbk(key_)));
    thread_ = std::thread(&TLibrarySearch::Work, this, std::move(books), std::move(typedKey), generation_);
}

void TLibrarySearch::RequestStop() {
    stop_ = true;
}

void TLibrarySearch::Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    ++generation_;
    running_ = false;
}

bool TLibrarySearch::ResultAt(int row, std::string& book, int32_t& record) const {
    const QStandardItem* line = model_->item(row);
    if (!line || !line->data(kBookRole).isValid()) return false;
    book = line->data(kBookRole).toString().toStdString();
    record = line->data(kRecordRole).toInt();
    return true;
}

void TLibrarySearch::AddBook(const TLibraryBookToSearch& book, std::vector<THit> hits) {
    if (hits.empty()) return;
    ++books_;
    found_ += static_cast<int>(hits.size());
    model_->appendRow(BookLine(QString("%1 (%2)").arg(TitleOf(book)).arg(hits.size())));
    const QString path = QString::fromStdString(book.Path);
    QList<QStandardItem*> lines;
    lines.reserve(static_cast<qsizetype>(hits.size()));
    for (const THit& hit : hits) {
        auto* line = new QStandardItem(QStringLiteral("    ") + FromGbk(hit.Title));
        line->setData(path, kBookRole);
        line->setData(hit.RecordNo, kRecordRole);
        line->setEditable(false);
        lines.push_back(line);
    }
    for (QStandardItem* line : lines)
        model_->appendRow(line);
}

void TLibrarySearch::AddLocked(const TLibraryBookToSearch& book) {
    ++locked_;
    auto* line = BookLine(QString("%1 — 需要密码，未搜索").arg(TitleOf(book)));
    line->setForeground(Qt::gray);
    model_->appendRow(line);
}

void TLibrarySearch::Work(std::vector<TLibraryBookToSearch> books, std::string key, uint64_t generation) {
    // Everything the window sees goes through its own thread, and only while this search still counts.
    const auto post = [this, generation](auto call) {
        QMetaObject::invokeMethod(
            this,
            [this, generation, call = std::move(call)]() mutable {
                if (generation == generation_) call();
            },
            Qt::QueuedConnection);
    };
    const std::string folder = DefaultIndexFolder();
    const TSearchKey compared = SearchKeyOf(FullSearchKey(key));
    const QString shownKey = FromGbk(key);
    for (size_t i = 0; i < books.size() && !stop_; ++i) {
        const TLibraryBookToSearch& entry = books[i];
        post([this, shownKey, i, n = books.size()] {
            emit Progress(QString("正在搜索全部书籍：%1, 第 %2/%3 本, 找到 %4 类似文档.")
                              .arg(shownKey)
                              .arg(i + 1)
                              .arg(n)
                              .arg(found_));
        });
        if (entry.Password) {
            post([this, entry] { AddLocked(entry); });
            continue;
        }
        std::vector<THit> hits;
        bool asked = false;
        try {
            std::string error;
            const std::string readable = ReadableBook(entry.Path, error); // a CHM or EPUB: its converted book
            if (readable.empty()) continue;
            auto book = std::make_unique<TWDXManage>(readable);
            // The list's header may be older than the file: a password asked for now is not given.
            book->Open([&asked](TWDXManage&, std::string& password) {
                asked = true;
                password.clear();
            });
            if (asked || HasPassword(*book)) {
                post([this, entry] { AddLocked(entry); });
                continue;
            }
            // A stop request ends a build too: the book is then read without an index, up to the stop.
            std::unique_ptr<TBookIndex> index = OpenOrBuildIndex(folder, *book, stop_);
            // A book in which the index proposes no record has no hit: its contents need not be read.
            TRecordCandidates candidates;
            if (index && index->Candidates(compared, candidates) && candidates.Candidates.empty()) continue;
            std::string contents;
            if (!book->ReadDataByString(1, contents)) continue;
            Tdm_wdxServer server(nullptr);
            TContentsModel model;
            server.SetBook(std::move(book));
            server.LoadContents(contents, model);
            TFullTextSearch search(*server.Book(), *server.Items());
            UseIndex(search, index.get());
            search.OnResult = [&hits](const TSearchHit& hit) {
                if (hit.Item && hit.Item->Node) hits.push_back({hit.Item->Node->Text, hit.RecordNo});
            };
            if (search.Start(key)) {
                // A stop request ends the book being read after what it has found so far.
                while (search.Running() && !stop_)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                search.Stop();
            }
        } catch (const std::exception& e) {
            DebugLog("TLibrarySearch.Work", entry.Path + ": " + e.what());
            if (asked) post([this, entry] { AddLocked(entry); });
            continue;
        }
        post([this, entry, hits = std::move(hits)]() mutable { AddBook(entry, std::move(hits)); });
    }
    post([this, shownKey] {
        running_ = false;
        QString text =
            QString("全部书籍：%1, 找到 %2 类似文档, %3 本书.").arg(shownKey).arg(found_).arg(books_);
        if (locked_ > 0) text += QString(" %1 本需要密码，未搜索.").arg(locked_);
        emit Finished(text);
    });
}

} // namespace wdx
