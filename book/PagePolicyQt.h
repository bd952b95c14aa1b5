#pragma once
// What pages may do. A book file and every script in its pages may be hostile, so:
//
// 1. A book page (an address under "wdx://reader/") reads only its book. Every request it starts for
//    an address of another scheme is refused: fetch, XHR, frames, images, style sheets, scripts, workers,
//    web sockets. Only a top-level navigation to a web page passes, so its links to web pages still open.
//    A request belongs to a book page when the book page started it or when its frame or worker lives,
//    through any chain of frames, inside one (the engine's first party): data:, blob:, sandboxed and
//    srcdoc frames and data: workers have no origin of their own and follow the book page's rules. The
//    pages the reader writes itself (home, properties, a lost page's notice) keep the address
//    "about:blank" and follow the same rules. The scheme has no local access, so the engine itself keeps
//    file: away from book pages.
// 2. Only book pages and the reader itself reach "wdx:". A request for a book address started by any
//    other page or any frame of one (a web page in a tab, the advertising strip) is refused; the reader's
//    own navigations (typed, back, forward, reload, no initiator) pass.
// 3. An external program (the desktop's handler of a scheme the engine does not load) starts only for a
//    link the user clicked, or for an address the reader itself navigates to; never for a script's, a
//    redirect's or a page load's navigation.
// 4. The reader's link commands ("open://|…|", "commnet://|…|", "clear:(…)", "open:(…)") act only on the
//    user's click or when the reader itself navigates to them; a page's own navigations never trigger them.
// 5. What a page may only do on the user's input (a click or an activating key in it a moment before, once
//    per input): save a book archive it navigates to, print, open a window (the engine's own one-window-
//    per-click rule). Its dialogs come one at a time, and the user may stop them (webview/PageDialogs.h).
//
// Ways out of a book page and how each is closed:
// | way out                                         | closed by                                              |
// | fetch, XHR, sub-resources, frames, web sockets  | rule 1 (interceptor; first party for frames/workers)   |
// | data:/blob:/sandboxed/srcdoc frames, workers    | rule 1 by the first party                              |
// | service workers, beacons, pings, prefetch       | rule 1 (they are requests too)                         |
// | local files                                     | rule 1, and the scheme has no local access             |
// | another book or the reader's pages by address   | rule 2                                                 |
// | WebRTC (peer connections, STUN, TURN)           | engine switch: no UDP (common/EngineSwitches.h); the   |
// |                                                 | constructors are removed in every frame the engine     |
// |                                                 | runs the reader's scripts in (webview/WebBrowser.cpp)  |
// | desktop programs (mailto: and the like)         | rule 3                                                 |
// | the reader's commands (open, clear, comment)    | rule 4                                                 |
// | save dialogs, print, new windows, dialog floods | rule 5                                                 |
// | markup of a book in the reader's own pages      | every inserted value is escaped (window/HomePage.cpp)  |
// | links from the news server                      | only http and https are followed (window/Online.cpp)   |
// | the clipboard, drags, printing a protected book | the copy guard and the command filter (window/)        |
// | remote debugging                                | never opened (common/EngineSwitches.h)                 |
// | a top-level navigation to a web page            | allowed: the user sees the web page in the tab; its    |
// |                                                 | address may carry what the page put into it            |
//
// Rules 1 and 2 are applied here to every request (an interceptor on the profile, and again by the book
// scheme's handler); rules 3, 4 and 5 by the browser, which tells every navigation's source, and the
// window's link filter, which asks AllowsReaderCommand and AllowsUserAction.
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
