#pragma once
// A one-line input dialog (the password prompt of protected books uses it).
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace wdx {

constexpr int kInputDialogMaxLength = 255;

// Shows a modal dialog with `caption`, a word-wrapped `prompt`, an edit box of at most 255
// characters holding `value` (all selected; "*" for every character when `masked`) and the buttons
// "确定" and "取消". Returns true on OK and then sets `value` to the entered text; otherwise
// returns false and leaves `value` unchanged.
bool InputDialog(const QString& caption, const QString& prompt, QString& value, bool masked,
                 QWidget* parent = nullptr);

struct InputDialogRequest {
    QString caption;
    QString prompt;
    QString value;
    bool masked = false;
};
// Test hook: when set, InputDialog shows nothing and asks the hook; std::nullopt means Cancel.
// The answer is cut to 255 characters, as the edit box would.
std::function<std::optional<QString>(const InputDialogRequest&)>& InputDialogHook();

// Object names of the dialog's parts, for tests that drive the real dialog
// (QApplication::activeModalWidget() finds it while it is shown).
inline constexpr const char* kInputDialogEditName = "edt_Value";
inline constexpr const char* kInputDialogPromptName = "lbl_Prompt";
inline constexpr const char* kInputDialogOkName = "btn_OK";
inline constexpr const char* kInputDialogCancelName = "btn_Cancel";

} // namespace wdx
