#include "webview/ColorText.h"

#include <QGuiApplication>
#include <QPalette>

#include <array>
#include <cstdio>

namespace wdx {

namespace {

struct SystemColorRole {
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// System colour numbers (the window system's COLOR_* indices) and the palette role that plays their
// part on this desktop. Indices without a colour (25, and anything past 30) resolve to black, which is
// what the window system answers for them.
constexpr std::array<SystemColorRole, 31> kSystemColorRoles{{
    {QPalette::Active, QPalette::Button},            // 0 scroll bar
    {QPalette::Active, QPalette::Dark},              // 1 desktop background
    {QPalette::Active, QPalette::Highlight},         // 2 active caption
    {QPalette::Inactive, QPalette::Highlight},       // 3 inactive caption
    {QPalette::Active, QPalette::Window},            // 4 menu
    {QPalette::Active, QPalette::Base},              // 5 window background
    {QPalette::Active, QPalette::Shadow},            // 6 window frame
    {QPalette::Active, QPalette::WindowText},        // 7 menu text
    {QPalette::Active, QPalette::Text},              // 8 window text
    {QPalette::Active, QPalette::HighlightedText},   // 9 caption text
    {QPalette::Active, QPalette::Button},            // 10 active border
    {QPalette::Inactive, QPalette::Button},          // 11 inactive border
    {QPalette::Active, QPalette::Dark},              // 12 application workspace
    {QPalette::Active, QPalette::Highlight},         // 13 highlight
    {QPalette::Active, QPalette::HighlightedText},   // 14 highlighted text
    {QPalette::Active, QPalette::Button},            // 15 button face (clBtnFace)
    {QPalette::Active, QPalette::Dark},              // 16 button shadow
    {QPalette::Disabled, QPalette::Text},            // 17 grey text
    {QPalette::Active, QPalette::ButtonText},        // 18 button text
    {QPalette::Inactive, QPalette::HighlightedText}, // 19 inactive caption text
    {QPalette::Active, QPalette::Light},             // 20 button highlight
    {QPalette::Active, QPalette::Shadow},            // 21 3-D dark shadow
    {QPalette::Active, QPalette::Midlight},          // 22 3-D light
    {QPalette::Active, QPalette::ToolTipText},       // 23 tool tip text
    {QPalette::Active, QPalette::ToolTipBase},       // 24 tool tip background
    {QPalette::Active, QPalette::NoRole},            // 25 (none)
    {QPalette::Active, QPalette::Link},              // 26 hot-tracked item
    {QPalette::Active, QPalette::Highlight},         // 27 active caption gradient
    {QPalette::Inactive, QPalette::Highlight},       // 28 inactive caption gradient
    {QPalette::Active, QPalette::Highlight},         // 29 menu highlight
    {QPalette::Active, QPalette::Window},            // 30 menu bar
}};

TColorValue FromQColor(const QColor& c) {
    return static_cast<TColorValue>(c.red()) | static_cast<TColorValue>(c.green()) << 8 |
           static_cast<TColorValue>(c.blue()) << 16;
}

} // namespace

TColorValue ColorToRGB(TColorValue color) {
    if ((color & 0xFF000000u) != kSystemColorFlag) return color & 0x00FFFFFFu;
    const TColorValue index = color & 0xFFu;
    if ((color & 0x00FFFF00u) != 0 || index >= kSystemColorRoles.size()) return 0;
    const SystemColorRole entry = kSystemColorRoles[index];
    if (entry.role == QPalette::NoRole) return 0;
    return FromQColor(QGuiApplication::palette().color(entry.group, entry.role));
}

std::string ColorToHtml(TColorValue color) {
    const TColorValue rgb = ColorToRGB(color);
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", rgb & 0xFFu, (rgb >> 8) & 0xFFu, (rgb >> 16) & 0xFFu);
    return text;
}

} // namespace wdx
