#pragma once
// Hands an address to the desktop's handler of its scheme (a mail program, the web browser, the file
// manager), as a click on such a link does.
#include <QUrl>

namespace wdx {

// False when the address is invalid or has no scheme, or no handler could be started. Platform plugins
// that cannot open addresses themselves (offscreen, some minimal ones) fall back to the freedesktop
// opener "xdg-open" found on PATH.
bool OpenWithDesktop(const QUrl& url);

} // namespace wdx
