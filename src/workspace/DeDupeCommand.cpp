// "DeDupe": finds the records that repeat an earlier one, shows them and, when
// the user agrees, deletes them on a worker behind the progress window.

#include "app/TessarinDesktopApp.h"
#include "exchange/DuplicateFinder.h"
#include "model/ItemLists.h"
#include "model/User.h"
#include "platform/MessageBoxes.h"
#include "resources/Strings.h"
#include "storage/DatabaseObj.h"
#include "workspace/DeDupeDlg.h"
#include "workspace/DeleteRecordsJob.h"
#include "workspace/TessarinDesktopView.h"

void CTessarinDesktopView::DeDupe()
{
    const CUserItem* user = User();
    if (!user || !user->CanDo(Permission::KindData, Permission::Dedupe, nullptr)) {
        ShowMessage(this, RefusalMessage(Refusal::DedupeRecord));
        return;
    }
    std::vector<CRecord*> records;
    for (CRecord* record : m_app.GetDatabase().GetRecords().Records()) {
        if (!record->IsRemoved())
            records.push_back(record);
    }
    if (records.size() < 2)
        return;

    const std::vector<CRecord*> duplicates = DuplicateFinder::FindDuplicates(records);
    if (duplicates.empty()) {
        ShowMessage(this, LoadString(StringId::NoDuplicatesFound), MessageIcon::None,
                    LoadString(StringId::DeDupeCaption));
        return;
    }
    {
        CDeDupeDlg dialog(duplicates, this);
        if (dialog.exec() != QDialog::Accepted)
            return;
    }

    ShowRecordDetails(nullptr);
    CDeleteRecordsJob job(m_app, duplicates);
    const CDeleteRecordsJob::Result result = job.Run(window(), [this] { RequestRebuild(); });
    if (result.failed) {
        // What was deleted before the failure is gone from the safe: the lists
        // must not go on showing it.
        if (result.deleted > 0)
            RefreshAll();
        ShowMessage(this, LoadString(StringId::OperationFailed), MessageIcon::Warning);
    }
}
