/*
 * Checks that ColorToHtml turns colour values into "#RRGGBB" strings. Plain values keep red in the
 * low byte, so the bytes come out reversed. Values marked with kSystemColorFlag are looked up in
 * the application palette each time they are converted. A fixture saves the palette before each
 * palette case and restores it afterwards.
 */
#include "webview/ColorText.h"

#include <QApplication>
#include <QPalette>
#include <gtest/gtest.h>

namespace wdx {
namespace {

TEST(ColorToHtml, PlainColours) {
    struct Case {
        TColorValue color;
        const char* html;
    };
    // For example, 0xF0CAA6 gives red A6, green CA and blue F0, which is "#A6CAF0".
    for (const Case& c : {Case{0xFFFFFF, "#FFFFFF"}, Case{0x000000, "#000000"}, Case{0xF0CAA6, "#A6CAF0"},
                          Case{0xDDFFDD, "#DDFFDD"}, Case{0xB3B5FF, "#FFB5B3"}, Case{0x0000FF, "#FF0000"},
                          Case{0x0A0B0C, "#0C0B0A"}})
        EXPECT_EQ(ColorToHtml(c.color), c.html) << std::hex << c.color;
}

// Restoring the palette in TearDown keeps one case's palette changes out of every later test.
class SystemColours : public ::testing::Test {
protected:
    void SetUp() override { saved_ = QApplication::palette(); }
    void TearDown() override { QApplication::setPalette(saved_); }
    QPalette saved_;
};

TEST_F(SystemColours, FollowTheCurrentPalette) {
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::All, QPalette::Button, QColor(0x12, 0x34, 0x56));
    palette.setColor(QPalette::All, QPalette::Highlight, QColor(0xAB, 0xCD, 0xEF));
    palette.setColor(QPalette::All, QPalette::Base, QColor(0xFE, 0xDC, 0xBA));
    QApplication::setPalette(palette);
    EXPECT_EQ(ColorToHtml(kColorBtnFace), "#123456");
    EXPECT_EQ(ColorToHtml(kSystemColorFlag | 13), "#ABCDEF"); // highlight
    EXPECT_EQ(ColorToHtml(kSystemColorFlag | 5), "#FEDCBA");  // window background

    // A second palette change must show in the next call, so system colours are never cached.
    palette.setColor(QPalette::All, QPalette::Button, QColor(0x01, 0x02, 0x03));
    QApplication::setPalette(palette);
    EXPECT_EQ(ColorToHtml(kColorBtnFace), "#010203");
}

TEST_F(SystemColours, UnknownSystemColourIsBlack) {
    // System indexes 25 and 99 both convert to black.
    EXPECT_EQ(ColorToHtml(kSystemColorFlag | 25), "#000000");
    EXPECT_EQ(ColorToHtml(kSystemColorFlag | 99), "#000000");
}

} // namespace
} // namespace wdx
