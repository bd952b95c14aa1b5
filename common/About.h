#pragma once
// The about box.
#include "common/BaseForm.h"

class QLabel;
class QPushButton;

namespace wdx {

inline constexpr const char* kProgramVersionText = "V4.0(20100208) Bate";

class Tfm_about : public Tfm_BaseForm {
    Q_OBJECT
public:
    explicit Tfm_about(QWidget* parent = nullptr);
    void FormCreate() override;

    QLabel* lab_AppName1; // silver shadow of the name, one pixel right and two down
    QLabel* lab_AppName;
    QLabel* img_log;
    QLabel* lbl_Version;
    QLabel* lbl_Home;
    QLabel* lbl_Email;
    QLabel* lbl_License;
    QPushButton* btn_Close;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OpenHint(const QLabel* label);
};

// Shows the about box modally, centred on `owner`, in `colour`, with `appName` in its title band
// and the caption "关于-(<appName>)".
void ShowAbout(const QString& appName, int colour, QWidget* owner = nullptr);

} // namespace wdx
