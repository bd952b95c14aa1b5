#pragma once
// The small editor of a mark's note: the quoted text above, the note below, "确定" and "取消".
#include <QString>

#include <optional>

class QWidget;

namespace wdx {

// The note as edited; nothing when cancelled.
std::optional<QString> EditNoteDialog(QWidget* parent, const QString& quote, const QString& note);

inline constexpr const char* kNoteEditorTextName = "edt_Note";

} // namespace wdx
