#include "workspace/ColumnLayout.h"

#include "model/Cp1252.h"
#include "model/Record.h"
#include "resources/Strings.h"

namespace RecordColumn {

bool HasFixedWidth(int column)
{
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
    const int field = FieldIndex(column);
    if (field < 0)
        return {};
    if (currentType && !currentType->GetFieldText(field).empty())
        return FromCp1252(currentType->GetFieldText(field));
    return FromCp1252(DefaultFieldLabel(field));
}

std::vector<int> VisibleColumns(const CShowColumns& layout)
{
    std::vector<int> columns;
    for (int i = 0; i < layout.GetCount(); ++i) {
        const CShowColumn& entry = layout.At(i);
        if (entry.visible && entry.column < Count)
            columns.push_back(entry.column);
    }
    return columns;
}

CShowColumns LayoutForDisplay(const CShowColumns& stored)
{
    if (stored != CShowColumns() && stored != CShowColumns::TypeDefault())
        return stored;
    CShowColumns layout = CShowColumns::TypeDefault();
    layout.SetWidth(FirstField, 170); // the record's name
    for (int column = FirstField + 1; column <= LastPlainField; ++column)
        layout.SetWidth(column, 120);
    layout.SetWidth(DateMod, 140);
    return layout;
}

} // namespace RecordColumn
