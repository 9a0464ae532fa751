/*
 * Derives the record list's column facts from the column numbers declared in ColumnLayout.h. It
 * gives which columns keep a set width and what that width is, and a header title taken from the
 * current type's labels or the defaults. It also lists the visible columns of a stored layout and
 * the widths shown for columns still at a starting width.
 */
#include "workspace/ColumnLayout.h"

#include "model/Cp1252.h"
#include "model/Record.h"
#include "resources/Strings.h"

namespace RecordColumn {

bool HasFixedWidth(int column)
{
    // These are the same three columns that FixedWidth gives a nonzero width to.
    return column == Icon || column == Note || column == Attachment;
}

int FixedWidth(int column)
{
    switch (column) {
    case Icon:
        return 27;
    case Note:
        return 24;
    case Attachment:
        return 30;
    default:
        return 0;
    }
}

QString Title(int column, const CTypeItem* currentType)
{
    if (column == Type)
        return LoadString(StringId::TypeColumn);
    if (column == Group)
        return LoadString(StringId::GroupColumn);
    // Type and group were handled above, so -1 here means icon, note or attachment, which get an
    // empty title; column 5, for instance, gives field 2.
    const int field = FieldIndex(column);
    if (field < 0)
        return {};
    // An empty label in the type falls back to the field's default label, as when no type is
    // current.
    if (currentType && !currentType->GetFieldText(field).empty())
        return FromCp1252(currentType->GetFieldText(field));
    return FromCp1252(DefaultFieldLabel(field));
}

std::vector<int> VisibleColumns(const CShowColumns& layout)
{
    std::vector<int> columns;
    for (int i = 0; i < layout.GetCount(); ++i) {
        const CShowColumn& entry = layout.At(i);
        // Entries numbered at or past Count are skipped, so a stored layout with unknown numbers
        // cannot reach the view.
        if (entry.visible && entry.column < Count)
            columns.push_back(entry.column);
    }
    return columns;
}

namespace {

// What a column nobody has sized is shown with: room for a name, numbers and a date.
int UnsizedWidth(int column)
{
    if (column == FirstField)
        return 170;
    if (column == DateMod || column == Type || column == Group)
        return 140;
    return 120;
}

} // namespace

CShowColumns LayoutForDisplay(const CShowColumns& stored)
{
    const CShowColumns userStart;
    const CShowColumns typeStart = CShowColumns::TypeDefault();
    CShowColumns layout = stored;
    for (int i = 0; i < stored.GetCount(); ++i) {
        const CShowColumn& entry = stored.At(i);
        if (HasFixedWidth(entry.column))
            continue;
        // A width equal to the start width at the same position in either starting layout counts
        // as never sized. For example, a field left at 85 is shown at 120, and the first field at
        // 50 is shown at 170; only the returned copy changes.
        if (entry.width == userStart.At(i).width || entry.width == typeStart.At(i).width)
            layout.SetWidth(i, UnsizedWidth(entry.column));
    }
    return layout;
}

} // namespace RecordColumn
