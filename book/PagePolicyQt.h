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
    PageAfterUserInput, // the page's first navigation after the user's click or activating key in it
    Page, // anything else a page started: scripts, redirects, frames, meta refresh
};

// Rules 3 and 4.
inline bool AllowsReaderCommand(TNavigationSource source) {
    return source == TNavigationSource::Program || source == TNavigationSource::UserClick;
}
inline bool AllowsExternalProgram(TNavigationSource source) {
    return source == TNavigationSource::Program || source == TNavigationSource::UserClick;
}
// Rule 5.
inline bool AllowsUserAction(TNavigationSource source) {
    return source != TNavigationSource::Page;
}

// What the engine tells of one request.
struct TRequestFacts {
    QUrl Initiator;  // origin of the document that started it; empty for the reader and for frames and
                     // workers without an origin of their own (data:, sandboxed, srcdoc)
    QUrl FirstParty; // the top document of the frame or worker it belongs to, through any chain of frames
    QUrl Target;
    bool TopLevelNavigation = false; // a navigation of a main frame
    bool ReaderNavigation = false;   // typed, back, forward or reload: the reader's own kinds
};

// True when the request belongs to a book page or to a page the reader wrote itself (the home and
// properties pages: written documents keep the address "about:blank"), whatever frame or worker made it.
bool IsBookContext(const TRequestFacts& request);

// Rules 1 and 2 for one request.
bool AllowsRequest(const TRequestFacts& request);

// Rule 2 as the book scheme's handler can tell it (it sees only the initiator): no page of another scheme.
bool AllowsBookReply(const QUrl& initiator);

// Applies rules 1 and 2 to every request of the profile's pages (the default profile when none is given).
void InstallPagePolicy(QWebEngineProfile* profile = nullptr);

} // namespace wdx
