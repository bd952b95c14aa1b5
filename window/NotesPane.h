#pragma once
// The side bar's "笔记" tab: the open book's marks in reading order, or with "全部书籍" every book's,
// filtered as the user types, "共 n 条" below; a click shows the mark on its page.
#include <QString>
#include <QWidget>

#include <map>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListView;

namespace wdx {

class TNotes;
class TNotesModel;
class Tfm_WDXReader3;

class TNotesPane : public QWidget {
    Q_OBJECT
public:
    TNotesPane(TNotes& notes, Tfm_WDXReader3& window);

    // The rows again from the store (marks changed, another book, the scope changed).
    void Reload();
    TNotesModel* Model() const { return FModel; }

    QLineEdit* edt_NotesFilter;
    QCheckBox* chk_AllBooks; // "全部书籍"
    QListView* lst_Notes;
    QLabel* lbl_NotesCount; // "共 n 条"

private:
    void ShowCount();
    void Activated(int row);
    QString TitleOf(const std::string& book);

    TNotes& FNotes;
    TNotesModel* FModel;
    std::map<std::string, QString> FTitles; // book key -> title, read once from the header
};

} // namespace wdx
