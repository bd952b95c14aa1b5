/*
 * Builds the side bar's "笔记" tab and refills its model from the note store. Reload reads either
 * the open book's marks or every book's marks, sorts them, makes rows with titles and chapters,
 * and passes them to the model. Filter edits go straight to the model, while the checkbox and
 * TNotes::MarksChanged trigger a reload. Choosing a row hands its mark to TNotes::ShowMark.
 */
#include "window/NotesPane.h"

#include "common/AnsiCodec.h"
#include "common/PageControl.h"
#include "library/BookFile.h"
#include "webview/GbkText.h"
#include "window/Notes.h"
#include "window/NotesModel.h"
#include "window/WDXReader3.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>

namespace wdx {

TNotesPane::TNotesPane(TNotes& notes, Tfm_WDXReader3& window)
    : QWidget(window.pgc_Nave), FNotes(notes), FModel(new TNotesModel(this)) {
    setObjectName("tbs_Notes");
    auto* layout = new QVBoxLayout(this);
    edt_NotesFilter = new QLineEdit(this);
    edt_NotesFilter->setObjectName("edt_NotesFilter");
    edt_NotesFilter->setPlaceholderText("筛选笔记");
    edt_NotesFilter->setClearButtonEnabled(true);
    edt_NotesFilter->setAccessibleName("筛选笔记");
    layout->addWidget(edt_NotesFilter);
    chk_AllBooks = new QCheckBox("全部书籍", this);
    chk_AllBooks->setObjectName("chk_AllBooks");
    layout->addWidget(chk_AllBooks);
    lst_Notes = new QListView(this);
    lst_Notes->setObjectName("lst_Notes");
    lst_Notes->setModel(FModel);
    lst_Notes->setAccessibleName("笔记列表");
    lst_Notes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lst_Notes->setWordWrap(false);
    lst_Notes->setUniformItemSizes(false);
    layout->addWidget(lst_Notes);
    auto* bottom = new QHBoxLayout;
    lbl_NotesCount = new QLabel(this);
    lbl_NotesCount->setObjectName("lbl_NotesCount");
    bottom->addWidget(lbl_NotesCount, 1);
    auto* exportButton = new QToolButton(this);
    exportButton->setDefaultAction(notes.act_ExportNotes);
    bottom->addWidget(exportButton);
    layout->addLayout(bottom);
    window.pgc_Nave->addTab(this, "笔记");

    // Filtering only narrows the model's view and never reads the store again.
    connect(edt_NotesFilter, &QLineEdit::textChanged, this, [this](const QString& text) {
        FModel->SetFilter(text);
        ShowCount();
    });
    connect(chk_AllBooks, &QCheckBox::toggled, this, [this] { Reload(); });
    connect(lst_Notes, &QListView::activated, this, [this](const QModelIndex& i) { Activated(i.row()); });
    connect(lst_Notes, &QListView::clicked, this, [this](const QModelIndex& i) { Activated(i.row()); });
    connect(&notes, &TNotes::MarksChanged, this, [this] { Reload(); });
    Reload();
}

// Each key's title is read once and cached. A missing record or an empty title falls back to the
// file name without its extensions, and the read error is dropped.
QString TNotesPane::TitleOf(const std::string& book) {
    auto it = FTitles.find(book);
    if (it != FTitles.end()) return it->second;
    std::string error;
    const auto record = ReadBookRecord(book, error);
    QString title = record && !record->Title.empty()
                        ? FromGbk(record->Title)
                        : QFileInfo(QFile::decodeName(book.c_str())).completeBaseName();
    return FTitles.emplace(book, title).first->second;
}

void TNotesPane::Reload() {
    const bool all = chk_AllBooks->isChecked();
    const std::string& open = FNotes.BookKey();
    // With no open book and only one book's scope, the pane is empty.
    std::vector<TMark> marks = all ? FNotes.Store().AllMarks()
                                   : (open.empty() ? std::vector<TMark>() : FNotes.Store().MarksOf(open));
    // The open book first in reading order, then the other books by title, each by page and place.
    SortInReadingOrder(marks, FNotes.Chapters());
    // The sort is stable on top of reading order. The comparator returns false between two
    // open-book marks, so they keep that order, and the other books follow by key, page and start.
    // With the open book A and marks of B and C, the result is A's marks, then B's, then C's.
    if (all) {
        std::stable_sort(marks.begin(), marks.end(), [&](const TMark& a, const TMark& b) {
            const bool aOpen = a.Book == open, bOpen = b.Book == open;
            if (aOpen != bOpen) return aOpen;
            if (aOpen) return false;
            return std::tie(a.Book, a.Page, a.Quote.Start) < std::tie(b.Book, b.Page, b.Quote.Start);
        });
    }
    std::vector<TNoteRow> rows;
    rows.reserve(marks.size());
    for (TMark& m : marks) {
        TNoteRow r;
        if (all) r.Book = TitleOf(m.Book);
        // Chapters are looked up only for the open book, because the chapter index belongs to it.
        if (m.Book == open)
            if (const TNotesChapter* c = FNotes.Chapters().Of(m.Page))
                r.Chapter = QString::fromStdString(c->Title);
        r.Quote = QuoteText(m);
        r.Mark = std::move(m);
        rows.push_back(std::move(r));
    }
    FModel->SetRows(std::move(rows));
    ShowCount();
}

void TNotesPane::ShowCount() {
    // The count is taken from the filtered rows, not from Total.
    lbl_NotesCount->setText(QString("共 %1 条").arg(FModel->rowCount()));
}

void TNotesPane::Activated(int row) {
    if (const TNoteRow* r = FModel->RowAt(row)) {
        const TMark mark = r->Mark; // the rows are rebuilt when another book opens
        FNotes.ShowMark(mark);
    }
}

} // namespace wdx
