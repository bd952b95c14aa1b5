#pragma once
// Colour values of the window system as HTML colour text.
#include <cstdint>
#include <string>

namespace wdx {

// Colour values are $00BBGGRR for a plain colour and $FF0000nn for system colour nn.
using TColorValue = std::uint32_t;

inline constexpr TColorValue kSystemColorFlag = 0xFF000000u;
inline constexpr TColorValue kColorBtnFace = kSystemColorFlag | 15; // the framework's clBtnFace

// RGB of a colour value; a system colour is resolved to its current value in the application's palette.
TColorValue ColorToRGB(TColorValue color);

// "#RRGGBB" with upper-case hexadecimal digits. White gives "#FFFFFF", $F0CAA6 gives "#A6CAF0".
std::string ColorToHtml(TColorValue color);

} // namespace wdx
