#pragma once
// The boxes a page's scripts ask for (alert, confirm, prompt) and the gate every dialog a page starts goes
// through (those boxes and a page's print). A page may call them in a loop: only one is open at a time in
// the whole program, and from the fourth in a row the box offers to stop the page's dialogs until it shows
// another document.
#include <QElapsedTimer>
#include <QString>

class QWidget;

namespace wdx {

enum class TPageDialogKind { Alert, Confirm, Prompt };

struct TPageDialogAnswer {
    bool accepted = false; // "确定"
    bool stopDialogs = false;
    QString value; // the prompt's text
};

// Shows one box, modal, with the page's text as plain text. `offerStop` adds the choice to stop the page's
// dialogs. The box's object name is "pageDialog", its check box's "stopDialogs".
TPageDialogAnswer ShowPageDialog(QWidget* parent, TPageDialogKind kind, const QString& text,
                                 const QString& defaultValue, bool offerStop);

// One page's dialogs.
class TPageDialogGate {
public:
    TPageDialogGate() = default;
    ~TPageDialogGate() { End(false); }
    TPageDialogGate(const TPageDialogGate&) = delete;
    TPageDialogGate& operator=(const TPageDialogGate&) = delete;

    // False when the dialog may not open: another page dialog is open, or the user stopped this page's.
    bool Begin();
    // True when the dialog being opened is the fourth or later in a row.
    bool OfferStop() const { return inRow_ >= 4; }
    void End(bool stopDialogs);
    // The page shows another document: its dialogs are welcome again.
    void Reset();
    bool Stopped() const { return stopped_; }

private:
    static int open_; // page dialogs open in the program
    bool mine_ = false;
    bool stopped_ = false;
    int inRow_ = 0;
    QElapsedTimer lastEnd_;
};

} // namespace wdx
