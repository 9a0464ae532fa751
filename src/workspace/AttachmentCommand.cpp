// The main view's attachment command (it adds an attachment to the selected
// record, or deletes the one it has) and the details pane's attachment link.

#include "app/TessarinDesktopApp.h"
#include "exchange/Attachments.h"
#include "exchange/LogEvents.h"
#include "model/DateForms.h"
#include "model/Record.h"
#include "model/User.h"
#include "platform/DesktopFiles.h"
#include "platform/MessageBoxes.h"
#include "resources/Strings.h"
#include "storage/DatabaseObj.h"
#include "storage/ItemWriter.h"
#include "workspace/AttachmentDownloadDlg.h"
#include "workspace/AttachmentMessages.h"
#include "workspace/RecordTableModel.h"
#include "workspace/TessarinDesktopView.h"

#include <QFileInfo>

namespace {

constexpr int kDateModField = kFieldCount - 1;

} // namespace

void CTessarinDesktopView::ToggleAttachment()
{
    CRecord* record = SelectedRecordToChange();
    if (!record)
        return;

    CItemWriter& writer = m_app.GetDatabase().GetItemWriter();
    AttachmentResult result;
    if (record->HasAttachment()) {
        const MessageRequest question { this,
                                        LoadString(StringId::DeleteAttachmentQuestion),
                                        {},
                                        MessageIcon::Warning,
                                        MessageButtons::YesNo };
        if (ShowMessage(question) != MessageAnswer::Yes)
            return;
        result = RemoveAttachment(writer, *record);
    } else {
        const QString path = ChooseFileToOpen(this, LoadString(StringId::AddAttachment),
                                              LoadString(StringId::AttachmentFileFilter));
        if (path.isEmpty())
            return;
        result = StoreAttachment(writer, *record, path);
    }
    if (!result) {
        ShowMessage(this, AttachmentFailureText(result), MessageIcon::Warning);
        return;
    }

    // Only the attachment row and the record's flag are stored: the new date is
    // the record's in memory until it is next saved.
    record->SetFieldText(kDateModField, DateForms::TodayDisplayDate());
    record->SetChanged(true);
    const CUserItem* user = User();
    CLogEvents::GetInstance()->Log(LogEntry::EditRecord, record->GetFieldText(0),
                                   user ? user->GetUserName() : std::string());
    if (m_showDetails)
        ShowRecordDetails(record);
    if (m_presentation == List)
        m_listModel->RecordChanged(record);
    UpdateAttachmentButton(record);
}

void CTessarinDesktopView::OfferAttachment(CRecord* record)
{
    if (!record || !record->HasAttachment())
        return;
    CAttachmentDownloadDlg dialog(*record, this);
    dialog.exec();
}
