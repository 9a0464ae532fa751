// The main view's "Customize Fields" command: one record's own labels and masks.

#include "app/TessarinDesktopApp.h"
#include "model/Category.h"
#include "model/ItemLists.h"
#include "model/User.h"
#include "platform/MessageBoxes.h"
#include "resources/Strings.h"
#include "storage/DatabaseObj.h"
#include "storage/ItemWriter.h"
#include "workspace/CustomRecordDlg.h"
#include "workspace/PanelModels.h"
#include "workspace/RecordTableModel.h"
#include "workspace/TessarinDesktopView.h"

#include <vector>

namespace {

// The labels and masks a record of this type has when it has none of its own.
CustomFields FieldsOfType(const CTypeItem* type)
{
    CustomFields fields;
    for (int i = 0; i < kFieldCount; ++i)
        fields.labels[std::size_t(i)] = type ? type->GetFieldText(i) : std::string(DefaultFieldLabel(i));
    fields.masks = type ? type->GetMasks() : 0;
    return fields;
}

// What the command changes in a record, so a failed write can put it back.
struct CustomFieldsBefore
{
    std::vector<std::string> labels;
    bool hadLabels;
    uint16_t masks;
    bool custom;
    bool changed;

    static CustomFieldsBefore Of(const CRecord& record)
    {
        CustomFieldsBefore before {
            {}, record.HasCustomLabels(), record.GetMasks(), record.HasCustomFields(), record.IsChanged()
        };
        for (int i = 0; i < kFieldCount; ++i)
            before.labels.push_back(record.GetCustomLabel(i));
        return before;
    }

    void RestoreTo(CRecord& record) const
    {
        if (hadLabels)
            record.SetCustomLabels(labels);
        else
            record.ClearCustomLabels();
        record.SetMasks(masks);
        record.SetHasCustomFields(custom);
        record.SetChanged(changed);
    }
};

// A label equal to the type's is no label of the record's own: it follows the
// type should the type's label change.
void ApplyCustomFields(CRecord& record, const CTypeItem* type, const CustomFields& fields)
{
    const CustomFields typeFields = FieldsOfType(type);
    std::vector<std::string> own;
    for (int i = 0; i < kFieldCount; ++i) {
        const std::string& label = fields.labels[std::size_t(i)];
        own.push_back(label == typeFields.labels[std::size_t(i)] ? std::string() : label);
    }
    record.SetCustomLabels(std::move(own));
    record.SetMasks(fields.masks);
    record.UpdateCustomFlag(type);
    record.SetChanged(true);
}

} // namespace

void CTessarinDesktopView::CustomizeFields()
{
    CRecord* record = SelectedRecordToChange();
    if (!record)
        return;
    CDatabaseObj& database = m_app.GetDatabase();
    const CTypeItem* type = database.GetTypes().FindType(record->GetTypeUID());
    CCustomRecordDlg dialog({ record->GetFieldLabels(type), record->GetMasks() }, FieldsOfType(type), this);
    if (dialog.exec() != QDialog::Accepted || !dialog.IsChanged())
        return;

    const CustomFieldsBefore before = CustomFieldsBefore::Of(*record);
    ApplyCustomFields(*record, type, dialog.GetFields());
    if (!WriteRecord(*record)) {
        before.RestoreTo(*record);
        ShowMessage(this, LoadString(StringId::OperationFailed), MessageIcon::Warning);
        return;
    }
    // Masks decide what the rows show.
    if (m_listModel->RowOf(record) >= 0)
        m_listModel->RecordChanged(record);
    m_panelRecordModel->RecordChanged(record);
    ShowRecordDetails(record);
}
