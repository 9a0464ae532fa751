#pragma once

#include "model/Category.h"

#include <QString>
#include <vector>

class CTypeItem;

// The fifteen columns of the record list: what each shows, its title and which
// ones have a fixed width. The numbers are fixed: the sort key and the stored
// layouts use them.
namespace RecordColumn {

constexpr int Icon = 0;
constexpr int Type = 1;
constexpr int Group = 2;
constexpr int FirstField = 3; // fields 1 to 9 are columns 3 to 11
constexpr int LastPlainField = 11;
constexpr int DateMod = 12; // field 10
constexpr int Note = 13;
constexpr int Attachment = 14;
constexpr int Count = 15;

// The field index (0..9) a column shows, or -1.
constexpr int FieldIndex(int column)
{
    return column >= FirstField && column <= DateMod ? column - FirstField : -1;
}

// The icon, note and attachment columns keep their width whatever the layout says.
bool HasFixedWidth(int column);
int FixedWidth(int column);

// The header title: the current type's labels, or with all types ("Field 1" ...
// "Date Mod"); empty for the three image columns.
QString Title(int column, const CTypeItem* currentType);

// Column numbers of the layout's visible entries, in column order.
std::vector<int> VisibleColumns(const CShowColumns& layout);

// The layout shown. A column nobody has sized yet (50 pixels wide in the user's
// layout until one is stored, 85 for a field and 140 for type and group in a
// type's first layout) is too narrow for names, numbers and dates: it is shown
// with a width that fits them until the user sizes it. Only widths the user
// sized are stored, so the others keep their start values in the safe.
CShowColumns LayoutForDisplay(const CShowColumns& stored);

} // namespace RecordColumn
