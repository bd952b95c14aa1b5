#pragma once
// Telling the user that settings or bookmarks did not reach the disk. A full disk fails every write
// until space is freed, so a run of failed writes gets one message, not one per value.
#include <QString>

class QWidget;

namespace wdx {

QString SettingsNotSavedText();

// Passes `written` through. A failed write shows the message (owned by `owner`) unless the write
// before it failed too; a successful write ends the run.
bool NoticeSettingsWrite(QWidget* owner, bool written);

} // namespace wdx
