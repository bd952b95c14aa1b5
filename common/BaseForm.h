#pragma once
// The base class of the program's windows (main window, navigation bar, about box) and the services
// it offers: window colour, the painter of page-control tabs, message boxes with the application
// title, settings under the program settings key, the program data folder.
#include <QColor>
#include <QMainWindow>
#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace wdx {

class TPageControl;

// ---- Colours: the framework's colour integers ($00BBGGRR; $FF0000nn for system colour nn).
constexpr int kDefaultFormColor = 15780518;             // $F0CAA6, RGB(166, 202, 240)
constexpr int clBtnFace = static_cast<int>(0xFF00000F); // system colour 15, the button face
QColor ColorFromInt(int colour);
// Plain colours only (alpha ignored).
int ColorToInt(const QColor& colour);
// True when text must be light to be read on `colour`.
bool IsDarkColour(const QColor& colour);
// Tab captions on the scheme's colour: blue (the tab in front) and green as always, their light shades on a
// dark colour.
QColor TabCaptionColour(int schemeColour, bool active);

// ---- Message boxes. Flags and results use the classic message-box values.
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_OKCANCEL = 0x1;
constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
constexpr unsigned MB_YESNOCANCEL = 0x3;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_RETRYCANCEL = 0x5;
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONEXCLAMATION = 0x30;
constexpr unsigned MB_ICONINFORMATION = 0x40;
constexpr unsigned MB_DEFBUTTON2 = 0x100;
constexpr unsigned MB_DEFBUTTON3 = 0x200;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Caption of the program's message boxes.
inline QString ApplicationTitle() {
    return QStringLiteral("WDXReader3");
}

struct MessageBoxRequest {
    QWidget* owner = nullptr;
    QString caption;
    QString text;
    unsigned flags = 0;
};
// Test hook: when set, message boxes are not shown; the hook answers with a button id instead.
std::function<int(const MessageBoxRequest&)>& MessageBoxHook();

// While alive, records every message box and answers it with `answer` (tests).
class MessageBoxRecorder {
public:
    explicit MessageBoxRecorder(int answer = IDOK);
    ~MessageBoxRecorder();
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;
    void setAnswer(int answer) { FAnswer = answer; }
    const std::vector<MessageBoxRequest>& Requests() const { return FRequests; }
    // Text of the last box, empty when none was shown.
    QString LastText() const { return FRequests.empty() ? QString() : FRequests.back().text; }

private:
    int FAnswer;
    std::vector<MessageBoxRequest> FRequests;
    std::function<int(const MessageBoxRequest&)> FPrevious;
};

// A modal message box owned by `owner` (may be null). Returns the button pressed (IDOK ...);
// closing the box counts as Cancel when it has one, else as its only/first button.
int ShowMessageBox(QWidget* owner, const QString& text, unsigned flags,
                   const QString& caption = ApplicationTitle());

// ---- Program settings key ("Software\WDXReader3" once the main window has set it; empty before).
QString ProgramSettingsKey();
void SetProgramSettingsKey(const QString& key);

// File name of a path without its extension (the text helper on the GBK form of the path;
// characters that GBK lacks come back as "?").
QString FileNameWithoutExt(const QString& path);

// ---- The base form.
// Descendants build their widgets in their constructor and then call FormCreate(); an override of
// FormCreate calls the base version first. Overrides of closeEvent call the base version so that
// `closed` is emitted.
class Tfm_BaseForm : public QMainWindow {
    Q_OBJECT
public:
    explicit Tfm_BaseForm(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~Tfm_BaseForm() override;

    // Colour to kDefaultFormColor; every TPageControl child with Tag 0 gets the tab painter.
    virtual void FormCreate();
    // Runs each time the form is shown (from showEvent); the base version does nothing.
    virtual void FormShow() {}

    int Color() const { return FColor; }
    // Applies the colour through the palette (window background and owner-drawn tabs).
    void SetColor(int colour);

    // Owner-drawn tabs for one page control (FormCreate does this for the Tag-0 ones it finds).
    void ApplyTabPainter(TPageControl* pageControl);
    // The painter itself: form colour background, blue active / green inactive caption, captions of
    // left-side tabs drawn one character under the other.
    void PaintTab(const TPageControl& pageControl, QPainter& painter, int index, const QRect& rect,
                  bool active) const;

    int ShowMessageBox(const QString& text, unsigned flags);
    // True only when OK was pressed.
    bool ConfirmBox(const QString& text, unsigned flags);

    // Settings under ProgramSettingsKey(). A value that is not of the kind asked for gives `fallback`
    // (logged).
    int ReadSettingInteger(const QString& name, int fallback) const;
    QString ReadSettingString(const QString& name, const QString& fallback) const;
    // False, with the user told (see NoticeSettingsWrite), when the store could not be written.
    bool WriteSettingInteger(const QString& name, int value);
    bool WriteSettingString(const QString& name, const QString& value);

    // The program data folder, with a trailing "/".
    static QString AppDir();
    static void LogError(const QString& tag, const QString& message);
    static QString FileNameWithoutExt(const QString& path);

    // Shows the form application-modal and returns when it is closed; the result is ModalResult().
    int ShowModal();
    int ModalResult() const { return FModalResult; }
    void setModalResult(int result) { FModalResult = result; }

signals:
    // The form was closed (by its close box, close(), or a modal button).
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    int FColor = clBtnFace;
    int FModalResult = 0;
};

} // namespace wdx
