#pragma once
// The content security policy of every book page the reader shows: what the page's own markup and scripts
// may load and connect to, enforced by the engine itself. It stands under the request filter and covers
// channels the filter never sees (WebTransport, shared workers made from data: or blob: scripts). It is
// placed into the page the engine receives, never into the book nor what `wdx get` prints.
#include <string>

namespace wdx {

// The policy: the page's own origin (its book) for everything it fetches, frames and workers; inline and
// data: content as books use it.
extern const char* const kBookPagePolicy;

// The page's bytes with the policy as a <meta> element in front of its content: after a byte order mark,
// white space and a document type declaration, so the page keeps its mode; written in UTF-16 after a
// UTF-16 mark, as the engine will read the page.
std::string WithContentPolicy(const std::string& page);

} // namespace wdx
