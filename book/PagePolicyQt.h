#pragma once
// What pages may do. A book file and every script in its pages may be hostile, so:
//
// 1. A book page reads only its book. Every book opened gets an origin of its own, "wdx://<host>/…" with a
//    host made up at random (book/BookOrigin.h), so its storage is its own and gone with the book; the
//    window still sees and keeps "wdx://reader/…", mapped at the browser's edge. A book page reaches only
//    its own origin's addresses (and "wdx://reader/…" while its book is the open one); the scheme handler
//    serves only the open book's origin, and for a closed book's origin a page saying so. Every request it
//    starts for an address of another scheme is refused: fetch, XHR, frames, images, style sheets,
//    scripts, workers, web sockets. A request belongs to a book page when the book page started it or when
//    its frame or worker lives, through any chain of frames, inside one (the engine's first party): data:,
//    blob:, sandboxed and srcdoc frames and data: workers have no origin of their own and follow the book
//    page's rules. The pages the reader writes itself (home, properties, a lost page's notice) keep the
//    address "about:blank" and follow the same rules. The scheme has no local access, so the engine itself
//    keeps file: away from book pages. Every HTML page of a book carries a content security policy
//    (book/ContentPolicy.h) under these rules.
// 2. Only book pages and the reader itself reach "wdx:". A request for a book address started by any
//    other page or any frame of one (a web page in a tab, the advertising strip) is refused; the reader's
//    own navigations (typed, back, forward, reload, no initiator) pass.
// 3. An external program (the desktop's handler of a scheme the engine does not load) starts only for a
//    link the user clicked, and then only for web and mail addresses; or for an address the reader itself
//    navigates to; never for a script's, a redirect's or a page load's navigation.
// 4. The reader's link commands ("open://|…|", "commnet://|…|", "clear:(…)", "open:(…)") act only on the
//    user's click or when the reader itself navigates to them; a page's own navigations never trigger them.
//    The program's script world takes the link under the user's trusted click and reports it by a console
//    message of that world, which no page can read; the browser acts on it once, together with the real
//    click or key it saw itself. No token ever appears in anything a page can observe.
// 5. What a page may only do on the user's input (a click or an activating key in it a moment before, once
//    per input, in the same document): save a book archive it navigates to, print, open a window (the
//    engine's own one-window-per-click rule). Its dialogs come one at a time, and the user may stop them
//    (webview/PageDialogs.h).
// 6. A book page, or a window it opened, leaves for the web only by the user's click on a link (which the
//    program's script world takes and the reader loads itself): refreshes, script navigations, form
//    posts and downloads of its own are refused.
//
// Ways out of a book page and how each is closed:
// | way out                                         | closed by | | fetch, XHR, sub-resources, frames, web
// sockets  | rule 1 (interceptor; first party for frames/workers),  | | | and the policy's connect-src /
// default-src 'self'      | | data:/blob:/sandboxed/srcdoc frames, workers    | rule 1 by the first party;
// the policy is inherited by  | |                                                 | about:blank, srcdoc,
// data: and blob: frames            | | shared workers from data: or blob: scripts      | the policy's
// worker-src 'self'; the constructor is     | |                                                 | taken out
// of book windows (webview/PageHardening.h)    | | WebTransport (QUIC over UDP, no request seen)   | the
// policy's connect-src 'self'; the constructor is    | |                                                 |
// taken out of every book window                         | | service workers, beacons, pings, prefetch | rule
// 1 (they are requests too); prefetch-src 'none'    | | local files                                     |
// rule 1, and the scheme has no local access             | | another book, open or closed, or its storage |
// an origin per book, rule 1 in the interceptor and in   | | | the scheme handler, which serves the open book
// only    | | the reader's pages by address                   | rule 2 | | WebRTC (peer connections, STUN,
// TURN)           | engine switch: no UDP (common/EngineSwitches.h); the   | | | constructors are removed in
// every window the engine    | |                                                 | runs the reader's scripts
// in, and in every same-origin | |                                                 | frame a book page makes,
// before it can touch them      | |                                                 |
// (webview/PageHardening.h)                              | | desktop programs (mailto: and the like) | rule
// 3: http, https and mailto only                    | | the reader's commands (open, clear, comment)    |
// rule 4                                                 | | save dialogs, print, new windows, dialog floods
// | rule 5                                                 | | a top-level navigation to the web | rule 6; a
// web page the user clicked shows in the tab   | | markup of a book in the reader's own pages      | every
// inserted value is escaped (window/HomePage.cpp)  | | links from the news server                      | only
// http and https are followed (window/Online.cpp)   | | the clipboard, drags, printing a protected book | the
// copy guard and the command filter (window/)        | | remote debugging                                |
// never opened (common/EngineSwitches.h)                 |
//
// The policy's directives and what each covers in this engine (measured by the window tests):
// default-src 'self' 'unsafe-inline' 'unsafe-eval' data: blob: (images, styles, fonts, scripts, media of the
// book and inline), connect-src 'self' (fetch, XHR, EventSource, WebSocket, beacons, WebTransport),
// worker-src 'self' (dedicated and shared workers: none from data: or blob:), child-src and frame-src 'self'
// data: blob: (frames of the book and inline ones), form-action 'self', base-uri 'self', manifest-src and
// prefetch-src 'none'. It cannot be set on a page's SVG or XML documents, which keep rule 1 and the
// script's removals; "navigate-to" and "webrtc" are not known to this engine.
//
// Rules 1 and 2 are applied here to every request (an interceptor on the profile, and again by the book
// scheme's handler); rules 3 to 6 by the browser, which tells every navigation's source, and the window's
// link filter, which asks AllowsReaderCommand and AllowsUserAction.
#include <QUrl>

class QWebEngineProfile;

namespace wdx {

// Where a navigation comes from.
enum class TNavigationSource {
    Program,            // the reader navigates (Navigate, back, forward, reload)
    UserClick,          // a link the user clicked, seen by the reader's own script on a trusted click
    PageAfterUserInput, // the page's first navigation after the user's click or activating key in it
    Page,               // anything else a page started: scripts, redirects, frames, meta refresh
};

// Rules 3 and 4.
inline bool AllowsReaderCommand(TNavigationSource source) {
    return source == TNavigationSource::Program || source == TNavigationSource::UserClick;
}
inline bool AllowsExternalProgram(TNavigationSource source) {
    return source == TNavigationSource::Program || source == TNavigationSource::UserClick;
}
// Schemes a page's link may hand to the desktop's opener (on the user's click): web and mail only, never a
// local file or anything the opener would run.
inline bool AllowsDesktopProgramFor(const QString& scheme) {
    const QString s = scheme.toLower();
    return s == QLatin1String("http") || s == QLatin1String("https") || s == QLatin1String("mailto");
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

// Rules 1 and 2 as the book scheme's handler can tell them (it sees only the initiator): no page of another
// scheme nor of another book.
bool AllowsBookReply(const QUrl& initiator, const QUrl& target);

// Applies rules 1 and 2 to every request of the profile's pages (the default profile when none is given).
void InstallPagePolicy(QWebEngineProfile* profile = nullptr);

} // namespace wdx
