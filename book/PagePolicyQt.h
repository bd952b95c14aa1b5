#pragma once
// What pages may do. A book file and every script in its pages may be hostile, so:
//
// 1. A book page (an address under "wdx://reader/") reads only its book. Every request it starts for
//    an address of another scheme is refused: fetch, XHR, frames, images, style sheets, scripts, workers,
//    web sockets. Only a top-level navigation to a web page passes, so its links to web pages still open.
//    The scheme also has no local access, so the engine itself keeps file: away from book pages.
// 2. Only book pages and the reader itself reach "wdx:". A request for a book address started by any
//    other page (a web page in a tab, the advertising strip) is refused; the reader's own navigations
//    carry no initiator and pass.
// 3. An external program (the desktop's handler of a scheme the engine does not load) starts only for a
//    link the user clicked, or for an address the reader itself navigates to; never for a script's, a
//    redirect's or a page load's navigation.
// 4. The reader's link commands ("open://|…|", "commnet://|…|", "clear:(…)", "open:(…)") act only on the
//    user's click or when the reader itself navigates to them; a page's own navigations never trigger them.
//
// Rules 1 and 2 are applied here to every request (an interceptor on the profile, and again by the book
// scheme's handler); rules 3 and 4 by the browser, which tells every navigation's source, and the window's
// link filter, which asks AllowsReaderCommand.
#include <QUrl>

class QWebEngineProfile;

namespace wdx {

// Where a navigation comes from.
enum class TNavigationSource {
    Program,   // the reader navigates (Navigate, back, forward, reload)
    UserClick, // a link the user clicked, seen by the reader's own script on a trusted click
    Page,      // anything a page started: scripts, redirects, frames, meta refresh, ordinary link clicks
};

// Rules 3 and 4.
inline bool AllowsReaderCommand(TNavigationSource source) {
    return source != TNavigationSource::Page;
}
inline bool AllowsExternalProgram(TNavigationSource source) {
    return source != TNavigationSource::Page;
}

// Rules 1 and 2 for one request: `initiator` is the origin of the page that started it (empty for the
// reader's own navigations), `topLevelNavigation` is true for a navigation of a main frame.
bool AllowsRequest(const QUrl& initiator, const QUrl& target, bool topLevelNavigation);

// Applies rules 1 and 2 to every request of the profile's pages (the default profile when none is given).
void InstallPagePolicy(QWebEngineProfile* profile = nullptr);

} // namespace wdx
