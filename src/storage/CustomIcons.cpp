/*
 * Linear search over the icons in read order; the first number match wins.
 */
#include "storage/CustomIcons.h"

const CCustomIconRes* CCustomIconResList::Find(uint16_t number) const
{
    for (const CCustomIconRes& icon : m_icons) {
        if (icon.GetNumber() == number)
            return &icon;
    }
    return nullptr;
}
