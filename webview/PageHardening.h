#pragma once
// What a page's own scripts find in their windows. Some channels of the engine go around the request
// filter (peer connections relay over TCP and UDP, WebTransport over QUIC, shared workers made from data:
// or blob: scripts) and the engine has no switch for some of them: their constructors are taken out of
// every window a book page can reach, its own and those of the blank frames it makes, before the page can
// touch them.
#include <QString>

namespace wdx {

// A script for the page's own world, run at the creation of every document of every frame.
QString PageHardeningScript();

} // namespace wdx
