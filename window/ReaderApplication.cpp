/*
 * Catches any exception raised while an event is delivered and logs its message, so the event loop
 * keeps running.
 */
#include "window/ReaderApplication.h"

#include "common/DebugLog.h"

#include <exception>
#include <string>

namespace wdx {

bool TReaderApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        DebugLog("Tfm_WDXReader3.aplctnvnts1Exception", e.what());
    } catch (...) {
        DebugLog("Tfm_WDXReader3.aplctnvnts1Exception", "unknown exception");
    }
    // Reached only after a caught exception: the event counts as not handled.
    return false;
}

} // namespace wdx
