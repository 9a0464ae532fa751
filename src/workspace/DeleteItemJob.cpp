/*
 * Deletes a type or a group behind the progress window, with an optional backup taken first. The
 * constructor hands the loaded records to the backup plan. Run writes the export and asks the item
 * writer to delete only when that export is complete. It then logs the deleted records and passes
 * them to the application on the GUI thread. The backup's password is wiped once the progress
 * window has closed, whichever outcome was reached.
 */
#include "workspace/DeleteItemJob.h"

#include "app/BasicProgressBar.h"
#include "app/TessarinDesktopApp.h"
#include "platform/GuiThread.h"
#include "platform/MessageBoxes.h"
#include "resources/Strings.h"
#include "security/WipeSecret.h"
#include "storage/DatabaseObj.h"
#include "storage/ItemWriter.h"

CDeleteItemJob::CDeleteItemJob(CTessarinDesktopApp& app, ItemKind kind, CBaseItem* item,
                               std::vector<CRecord*> records, std::optional<ExportPlan> backup)
    : m_app(app)
    , m_kind(kind)
    , m_item(item)
    , m_records(std::move(records))
    , m_backup(std::move(backup))
{
    // The backup must hold exactly the records that will be logged as deleted, so whatever list
    // the plan came with is replaced by this one.
    if (m_backup)
        m_backup->records = m_records;
}

CDeleteItemJob::Outcome CDeleteItemJob::Run(QWidget* parent)
{
    CDatabaseObj& database = m_app.GetDatabase();
    // Deleted stays the outcome unless a step inside the progress lambda overwrites it. Both
    // outcome and exported are captured by reference and read after Run has returned.
    Outcome outcome = Outcome::Deleted;
    ExportOutcome exported;
    CBasicProgressBar::Run(
        CBasicProgressBar::ExportRecords,
        [&] {
            if (m_backup) {
                exported = WriteExport(*m_backup, database);
                // A backup without some attachments would let them go with the records.
                if (exported.status != ExportFileStatus::Ok || exported.attachmentsFailed != 0) {
                    outcome = Outcome::BackupFailed;
                    return;
                }
            }
            // The window switches from the export text to the delete text only after the backup
            // succeeded, or when no backup was asked for.
            CBasicProgressBar::SetMode(CBasicProgressBar::DeleteRecords);
            if (!database.GetItemWriter().WriteItem(WriteAction::Delete, m_kind, m_item)) {
                outcome = Outcome::DeleteFailed;
                return;
            }
            // The server has removed the records with their type or group; the
            // audit trail names each one, written in batches.
            m_app.LogDeletedRecords(m_records);
            // The notification runs on the GUI thread; the worker passes it the same record list
            // it has just logged.
            RunOnGuiThread([&] { m_app.OnRecordsDeleted(m_records); });
        },
        parent);
    // This is reached on every path: success, a failed backup and a failed delete.
    if (m_backup)
        WipeSecret(m_backup->password);
    // The attachment-count warning comes only after a failed backup, and only when
    // ReportExportFailure returns true for that export result.
    if (outcome == Outcome::BackupFailed && ReportExportFailure(parent, exported))
        ShowMessage(parent, LoadString(StringId::ExportAttachmentsFailed).arg(exported.attachmentsFailed),
                    MessageIcon::Warning);
    return outcome;
}
