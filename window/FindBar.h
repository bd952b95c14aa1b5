#pragma once
// Finding text in the page in front: a bar docked under the pages (so it never covers a hit), searching as
// the user types, with "第 n 个，共 m 个". Enter goes to the next hit, Shift+Enter to the one before, Esc
// closes the bar and takes the marks off the page.
#include <QPointer>
#include <QWebEnginePage>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QWebEngineFindTextResult;

namespace wdx {

class TFindBar : public QWidget {
    Q_OBJECT
public:
    explicit TFindBar(QWidget* parent = nullptr);

    // Shows the bar for `page` (the page in front), the key box focused with its text selected.
    void ShowFor(QWebEnginePage* page);
    // Hides the bar and takes the marks off its page.
    void Close();
    QWebEnginePage* Page() const { return FPage; }

    QLineEdit* edt_Find;
    QCheckBox* chk_MatchCase;
    QToolButton* btn_Previous;
    QToolButton* btn_Next;
    QToolButton* btn_Close;
    QLabel* lbl_Count;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Find(bool backward);
    void ShowResult(const QWebEngineFindTextResult& result);
    // Connects to the page's results (once per page).
    void Follow(QWebEnginePage* page);

    QPointer<QWebEnginePage> FPage;
};

} // namespace wdx
