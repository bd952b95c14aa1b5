#pragma once
// Operations on the document a browser shows. The document lives in the engine's renderer, so every
// operation that reads or changes it is asynchronous: it returns at once, and its callback (optional unless
// stated) runs later on the GUI thread. An operation on a browser without a document does nothing (its
// callback still runs, with the empty outcome). Texts are GBK byte strings.
#include "webview/Browser.h"

#include <QPoint>

#include <functional>
#include <string>

namespace wdx {

// Outcome of an operation whose failures reach its caller.
struct TWebOutcome {
    bool Ok = true;
    std::string Error; // the failure's message when !Ok
};
using TWebDoneEvent = std::function<void(const TWebOutcome&)>;

// Replaces the document by `html` as a written document (the browser is usually on "about:blank"):
// scripts and style sheets in it take effect, the address stays. Failures go to the diagnostic log only.
void PreviewWebDesignHTML(TBrowser& browser, const std::string& html, std::function<void()> done = {});

// Mode 1, text: the body becomes "<pre>" + its rendered text + "</pre>" (the text is read as markup again).
// Mode 2, no images: every element of the document's element list that is an image, or has a "src" or a
// "background", is removed with its content. The list is live and the walk does not step back, so an element
// that directly follows a removed one is not examined in the same call. Failures on single elements go to the
// diagnostic log ("WebNotImageMode") and the walk goes on. Other modes do nothing.
// `done` gets mode 1's failure; mode 2 always reports success.
void WebBrowseMode(TBrowser& browser, int mode, TWebDoneEvent done = {});

// Highlights every occurrence of `key` (letter case ignored, parts of words allowed) with
// <span style="background:yellow">. The key is first converted to simplified characters when `toSimplified`,
// otherwise to traditional ones. Earlier highlights stay; searching again nests new spans inside them.
// `done` gets the number of highlights made. Failures go to the diagnostic log ("WebSearchText").
void WebSearchText(TBrowser& browser, const std::string& key, bool toSimplified,
                   std::function<void(int count)> done = {});

// Sets the body's zoom to percent / 100 (10 gives 0.1). Failures reach `done`.
void WebZoom(TBrowser& browser, int percent, TWebDoneEvent done = {});

// Replaces the body's inline style by `css`. Failures are ignored.
void WebBodyStyle(TBrowser& browser, const std::string& css, std::function<void()> done = {});

// Copies the image under `screenPoint` (global coordinates) to the clipboard. `done` (required) gets true
// when an image was copied, false over anything else, so the caller can copy the selection instead.
void WebCopyImageAt(TBrowser& browser, const QPoint& screenPoint, std::function<void(bool copied)> done);

// The address of the document shown, "about:blank" when the browser has none.
std::string WebDocumentURL(const TBrowser& browser);

} // namespace wdx
