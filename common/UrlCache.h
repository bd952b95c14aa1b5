#pragma once
#include <QString>

namespace wdx {

// Makes sure the browser engine does not answer `address` from what it has stored.
//
// The engine keeps no per-address cache entry that could be removed on its own; what it offers is
// the HTTP cache and the visited-link store of a profile. So:
// - http and https addresses, on the GUI thread: the default profile forgets the address as a visited
//   link and its HTTP cache is cleared (the whole cache: the engine cannot drop a single entry).
//   The result is true: the removal was handed to the engine (it completes asynchronously).
// - every other address gives false and changes nothing: the engine never caches replies of custom
//   schemes such as wdx:, so a book page always comes from the content server anyway; an empty or
//   malformed address has no entry.
// - called off the GUI thread (the online worker) it gives false and changes nothing: profiles live on
//   the GUI thread, and the online transport keeps no cache of its own.
bool DeleteUrlCache(const QString& address);

} // namespace wdx
