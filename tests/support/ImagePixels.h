#pragma once
// Counting pixels of a screenshot: what a test reads off what the user sees.
#include <QColor>
#include <QImage>
#include <QRect>

#include <functional>

namespace wdx::test {

// The pixels of `image` inside `area` for which `pick` holds.
inline int CountPixels(const QImage& image, const QRect& area,
                       const std::function<bool(const QColor&)>& pick) {
    const QRect inside = area.intersected(image.rect());
    int count = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (pick(image.pixelColor(x, y))) ++count;
    return count;
}

// Dark enough to be text on a light page.
inline bool IsInk(const QColor& c) {
    return c.lightness() < 110;
}

// The yellow of a marked key.
inline bool IsMarkYellow(const QColor& c) {
    return c.red() > 230 && c.green() > 230 && c.blue() < 60;
}

} // namespace wdx::test
