#pragma once
// Registration of the book file type and of the `wdx` URL scheme with the desktop, the freedesktop
// way: a desktop entry "wdxreader3.desktop" under $XDG_DATA_HOME/applications that opens books and
// wdx: addresses with the program, and a shared-mime-info package for "*.<ext>" under
// $XDG_DATA_HOME/mime/packages ($XDG_DATA_HOME defaults to ~/.local/share).
#include <QString>
#include <QStringList>

namespace wdx {

// The book file type as the program registers it at every start.
inline constexpr const char* kBookExtension = ".wdx";
inline constexpr const char* kBookClassName = "WDXReader";
inline constexpr const char* kBookTypeDescription = "WDXReader file type";
// The desktop entry's file name and the application's icon name, the same for the package and the user.
inline constexpr const char* kDesktopEntryName = "wdxreader3.desktop";
inline constexpr const char* kAppIconName = "wdxreader3";

// Writes (rewrites) the desktop entry and the MIME package for `extension` (".wdx"):
// type "application/x-<ext>" with the comment `description`, the glob "*<ext>", and the desktop
// entry with Exec="<programPath>" %f, Icon=wdxreader3 and MimeType=application/x-<ext>;x-scheme-handler/wdx;,
// and the icons of the program and of the type under $XDG_DATA_HOME/icons/hicolor/scalable. Files that
// hold the right bytes already are not written again.
// `className` becomes the entry's GenericName; `iconIndex` has no meaning on this desktop.
// When the type was not registered before and `notify` is set, the desktop's MIME and desktop-entry
// databases are refreshed with update-mime-database / update-desktop-database, those of the tools
// that are installed. Returns true when a database was refreshed.
// An installed program (a system-wide "wdxreader3.desktop" in $XDG_DATA_DIRS whose Exec starts
// `programPath`) writes nothing: the user's files would shadow the package's. It removes those that an
// earlier run left (refreshing the databases when `notify` is set).
// Throws std::runtime_error when the files cannot be written, or when the extension or program path
// cannot be represented (an invalid extension, a control character in the path).
bool RegisterFileType(const QString& extension, const QString& className, const QString& description,
                      bool notify, int iconIndex, const QString& programPath);

// Removes the desktop entry, the MIME package and the icons of `extension` and refreshes the databases.
// Returns true when something was removed.
bool UnregisterFileType(const QString& extension);

// File names used by the two functions above.
QString DesktopEntryPath();
QString MimePackagePath(const QString& extension);

// The desktop entry's Exec value for a program path (quoted and escaped for the desktop entry format).
QString DesktopExecLine(const QString& programPath);

enum class ServerSwitch { None, RegServer, UnregServer };

// Looks for the switches REGSERVER and UNREGSERVER (any letter case, after "/" or "-") among the
// arguments that follow the program name. An argument that names an existing file is a book, never a
// switch (an absolute path such as "/regserver" could be one). REGSERVER wins over UNREGSERVER.
ServerSwitch FindServerSwitch(const QStringList& arguments);

// Handles the switches at program start: REGSERVER writes the registration (book type and wdx
// scheme handler), UNREGSERVER removes it. Returns true when a switch was found: the program then
// ends at once. Failures are logged; the program still ends.
bool HandleServerSwitches(const QStringList& arguments, const QString& programPath);

} // namespace wdx
