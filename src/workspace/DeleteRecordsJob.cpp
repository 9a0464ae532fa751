/*
 * Deletes the given records one at a time inside the progress window's worker. Each successful
 * server delete is followed by a hop to the GUI thread, which marks the record removed and calls
 * the application's per-record hook. The first failure stops the loop; the result reports how many
 * records were deleted before it.
 */
#include "workspace/DeleteRecordsJob.h"

#include "app/BasicProgressBar.h"
#include "app/TessarinDesktopApp.h"
#include "model/ItemLists.h"
#include "platform/GuiThread.h"
#include "storage/DatabaseObj.h"
#include "storage/ItemWriter.h"

CDeleteRecordsJob::CDeleteRecordsJob(CTessarinDesktopApp& app, std::vector<CRecord*> records)
    : m_app(app)
    , m_records(std::move(records))
{
}

CDeleteRecordsJob::Result CDeleteRecordsJob::Run(QWidget* parent, const std::function<void()>& whenDone)
{
    Result result;
    CDatabaseObj& database = m_app.GetDatabase();
    CBasicProgressBar::Run(
        CBasicProgressBar::DeleteRecords,
        [&] {
            for (CRecord* record : m_records) {
                // For example, with five records and a failure on the third, the lambda returns
                // with deleted = 2 and failed = true, and whenDone never runs.
                if (!database.GetItemWriter().WriteItem(WriteAction::Delete, ItemKind::Record, record)) {
                    result.failed = true;
                    return;
                }
                // The lists and the hooks belong to the user interface thread.
                RunOnGuiThread([&] {
                    database.GetRecords().MarkRecordRemoved(record);
                    m_app.OnRecordDeleted(record);
                });
                ++result.deleted;
            }
            // This is reached only when the loop finished without a failure, so a partial delete
            // never triggers the caller's rebuild.
            if (whenDone)
                whenDone();
        },
        parent);
    return result;
}
