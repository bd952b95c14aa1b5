// The names a prompt or a tab shows come from the book and its file: one line, never reshaped.
#include "window/OneLineName.h"

#include <gtest/gtest.h>

using namespace wdx;

TEST(OneLineName, NamesAreOneLineAndCut) {
    struct Case {
        QString text;
        int limit;
        QString expected;
    } cases[] = {
        {"红楼梦", 40, "红楼梦"},
        {"  第一\r\n第二\t\x1b三  ", 40, "第一 第二 三"},
        {QString("甲") + QChar(0x202E) + "乙" + QChar(0x200B) + "丙", 40,
         "甲 乙 丙"}, // direction, zero width
        {"一二三四五六", 4, "一二三…"},
        // A character outside the basic plane is kept whole or left out whole.
        {QString("一二") + QString::fromUcs4(U"\U00020000") + "四五", 4, "一二…"},
        {"", 40, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OneLineName(c.text, c.limit), c.expected) << c.text.toStdString();
}
