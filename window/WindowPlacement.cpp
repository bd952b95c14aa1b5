#include "window/WindowPlacement.h"

#include "common/BaseForm.h"
#include "common/DebugLog.h"
#include "common/Registry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <stdexcept>

namespace wdx {

namespace {

// The window's size on a roomy screen: the page and the side bar side by side; larger screens keep it, a
// reader does not want a line of text as wide as a 4K screen.
constexpr int kPreferredWidth = 1280;
constexpr int kPreferredHeight = 900;
// Below this the side bar and the page crowd each other; smaller screens get their whole free area.
constexpr int kLeastWidth = 1016;
constexpr int kLeastHeight = 600;

const char* const kLeft = "WindowLeft";
const char* const kTop = "WindowTop";
const char* const kWidth = "WindowWidth";
const char* const kHeight = "WindowHeight";
const char* const kMaximized = "WindowMaximized";

int Share(int whole, int preferred, int least) {
    const int share = whole * 85 / 100;
    return std::min(whole, std::max(std::min(share, preferred), least));
}

long long Area(const QRect& r) {
    return r.isEmpty() ? 0 : static_cast<long long>(r.width()) * r.height();
}

QRect Inside(QRect r, const QRect& screen) {
    r.setWidth(std::min(r.width(), screen.width()));
    r.setHeight(std::min(r.height(), screen.height()));
    r.moveLeft(std::clamp(r.left(), screen.left(), screen.right() + 1 - r.width()));
    r.moveTop(std::clamp(r.top(), screen.top(), screen.bottom() + 1 - r.height()));
    return r;
}

} // namespace

QRect FirstStartGeometry(const QRect& available) {
    QRect r(0, 0, Share(available.width(), kPreferredWidth, kLeastWidth),
            Share(available.height(), kPreferredHeight, kLeastHeight));
    r.moveCenter(available.center());
    return Inside(r, available);
}

QRect PlacedGeometry(const QRect& saved, const QList<QRect>& available) {
    if (available.isEmpty()) return saved;
    if (saved.isEmpty()) return FirstStartGeometry(available.front());
    const QRect* best = nullptr;
    long long bestArea = 0;
    for (const QRect& screen : available) {
        const long long area = Area(saved.intersected(screen));
        if (area > bestArea) {
            bestArea = area;
            best = &screen;
        }
    }
    return Inside(saved, best ? *best : available.front());
}

void RestoreWindowPlacement(QWidget& window) {
    QList<QRect> available;
    if (const QScreen* primary = QGuiApplication::primaryScreen()) available << primary->availableGeometry();
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen()) available << screen->availableGeometry();
    QRect saved;
    bool maximized = false;
    try {
        const QString key = ProgramSettingsKey();
        saved = QRect(ReadRegInteger(key, kLeft, 0), ReadRegInteger(key, kTop, 0),
                      ReadRegInteger(key, kWidth, 0), ReadRegInteger(key, kHeight, 0));
        maximized = ReadRegInteger(key, kMaximized, 0) != 0;
    } catch (const std::exception& e) {
        // A damaged value is a first start.
        DebugLog("RestoreWindowPlacement", e.what());
        saved = QRect();
    }
    const QRect placed = PlacedGeometry(saved, available);
    window.resize(placed.size());
    window.move(placed.topLeft());
    if (maximized) window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

bool SaveWindowPlacement(const QWidget& window) {
    // Places are kept as move() takes them: the frame's corner, with the inner size. A maximized or
    // full-screen window keeps the place it had before, for when it is restored.
    QRect normal(window.pos(), window.size());
    if (window.isMaximized() || window.isFullScreen()) {
        const QRect inner = window.normalGeometry();
        normal = QRect(inner.topLeft() - (window.geometry().topLeft() - window.pos()), inner.size());
    }
    if (normal.isEmpty()) return true;
    return WriteRegValues(ProgramSettingsKey(), {{kLeft, normal.left()},
                                                 {kTop, normal.top()},
                                                 {kWidth, normal.width()},
                                                 {kHeight, normal.height()},
                                                 {kMaximized, window.isMaximized() ? 1 : 0}});
}

} // namespace wdx
