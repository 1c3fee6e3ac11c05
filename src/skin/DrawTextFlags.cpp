/*
 * Turns a DT_ format word into Qt's drawText flags, giving each axis exactly one alignment.
 */
#include "skin/DrawTextFlags.h"

#include <Qt>

namespace tarvelon::skin {

int QtTextFlags(uint32_t format)
{
    int flags = 0;
    // DT_LEFT is 0 and cannot be tested, so left is what remains; with both bits set, right wins.
    if (format & DT_RIGHT) {
        flags |= Qt::AlignRight;
    } else if (format & DT_CENTER) {
        flags |= Qt::AlignHCenter;
    } else {
        flags |= Qt::AlignLeft;
    }
    if (format & DT_SINGLELINE) {
        flags |= Qt::TextSingleLine;
        if (format & DT_BOTTOM) {
            flags |= Qt::AlignBottom;
        } else if (format & DT_VCENTER) {
            flags |= Qt::AlignVCenter;
        } else {
            flags |= Qt::AlignTop;
        }
    } else {
        flags |= Qt::AlignTop;
        if (format & DT_WORDBREAK) {
            flags |= Qt::TextWordWrap;
        }
    }
    if (format & DT_EXPANDTABS) {
        flags |= Qt::TextExpandTabs;
    }
    if (format & DT_NOCLIP) {
        flags |= Qt::TextDontClip;
    }
    // The bit is negative: kDefaultTextFormat (0x25) leaves it clear and gets TextShowMnemonic
    // beside both centre flags and TextSingleLine.
    if (!(format & DT_NOPREFIX)) {
        flags |= Qt::TextShowMnemonic;
    }
    return flags;
}

} // namespace tarvelon::skin
