#include "common/SettingsSaveNotice.h"

#include "common/BaseForm.h"

namespace wdx {

namespace {

// Settings are written on the GUI thread only.
bool lastWriteFailed = false;

} // namespace

QString SettingsNotSavedText() {
    return QStringLiteral("不能保存设置，请确定磁盘是否已满或设置目录是否可写。");
}

bool NoticeSettingsWrite(QWidget* owner, bool written) {
    const bool firstFailure = !written && !lastWriteFailed;
    lastWriteFailed = !written;
    if (firstFailure) ShowMessageBox(owner, SettingsNotSavedText(), MB_ICONINFORMATION);
    return written;
}

} // namespace wdx
