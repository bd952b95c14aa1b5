#pragma once
// Qt WebEngine side of the `wdx:` scheme.

namespace wdx {

// Declares the `wdx` scheme to the engine. Must run before the QApplication is created.
void RegisterWdxUrlScheme();

} // namespace wdx
