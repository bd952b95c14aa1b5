#pragma once
// Where the main window opens: on the first start a share of the screen's free area, later where and as
// large as the user left it, always on a screen that exists now.
#include <QList>
#include <QRect>

class QWidget;

namespace wdx {

// The first start: most of the free area (the panels left out), centred, never larger than it.
QRect FirstStartGeometry(const QRect& available);

// A saved geometry brought onto the screens there are now (their free areas, the primary first): onto the
// one it overlaps most, or the primary when it overlaps none; never larger than that screen's free area and
// wholly inside it. An empty saved geometry is a first start.
QRect PlacedGeometry(const QRect& saved, const QList<QRect>& available);

// The window-side door: puts `window` where the settings say (before it is shown), and writes where it is
// to the settings (at close).
void RestoreWindowPlacement(QWidget& window);
bool SaveWindowPlacement(const QWidget& window);

} // namespace wdx
