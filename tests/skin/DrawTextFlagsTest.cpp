#include "skin/DrawTextFlags.h"

#include <Qt>

#include <gtest/gtest.h>

namespace tarvelon::skin {
namespace {

struct FlagCase
{
    uint32_t format;
    int expected;
};

TEST(DrawTextFlags, MapToQtLayout)
{
    const FlagCase cases[] = {
        // 37: centred both ways on one line (the button default).
        {37, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic},
        // 40: bottom, left, one line.
        {40, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine | Qt::TextShowMnemonic},
        // 36: vertically centred, left, one line.
        {36, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic},
        // Vertical placement needs a single line; word breaks wrap.
        {DT_CENTER | DT_VCENTER | DT_WORDBREAK,
         Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap | Qt::TextShowMnemonic},
        {DT_RIGHT | DT_CENTER | DT_SINGLELINE | DT_NOPREFIX,
         Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine},
        {DT_EXPANDTABS | DT_NOCLIP,
         Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs | Qt::TextDontClip | Qt::TextShowMnemonic},
        {0x80000000u, Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic},
    };
    for (const FlagCase& c : cases) {
        EXPECT_EQ(QtTextFlags(c.format), c.expected) << c.format;
    }
}

} // namespace
} // namespace tarvelon::skin
