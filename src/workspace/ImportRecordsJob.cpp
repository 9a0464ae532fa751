/*
 * Runs an import inside the cancellable progress window. The file is counted first to size the
 * bar, then read entry by entry through an item builder that writes each record and parks it in a
 * pending list. Pending records are handed to the audit log and then, on the GUI thread, into the
 * database's record list in batches. The Result gathers the counts and the last write failure.
 */
#include "workspace/ImportRecordsJob.h"

#include "app/BasicProgressBar.h"
#include "app/TessarinDesktopApp.h"
#include "exchange/ImportFile.h"
#include "exchange/ItemBuilder.h"
#include "model/ItemLists.h"
#include "model/Record.h"
#include "platform/GuiThread.h"
#include "security/WipeSecret.h"
#include "storage/DatabaseObj.h"

#include <QElapsedTimer>
#include <memory>

namespace {

// A write that failed because the server is gone: every later one would fail too.
bool connectionLost(const WriteResult& result)
{
    constexpr int kFirstClientError = 2000; // the client library's own codes: no server to talk to
    // Server errors below that code do not stop the import; only the absence of a connection or a
    // client-range code does.
    return result.status == WriteStatus::NoConnection
        || (result.status == WriteStatus::ServerError && result.sqlCode >= kFirstClientError);
}

} // namespace

CImportRecordsJob::CImportRecordsJob(CTessarinDesktopApp& app, const CUID& group, Source source)
    : m_app(app)
    , m_group(group)
    , m_source(std::move(source))
{
}

CImportRecordsJob::Result
CImportRecordsJob::Run(QWidget* parent, const std::function<void(const std::vector<CRecord*>&)>& whenDone)
{
    Result result;
    // The password is wiped only after the progress window has closed, once both Import and
    // whenDone have finished with it.
    CBasicProgressBar::RunCancellable(
        CBasicProgressBar::ImportRecords,
        [&] {
            Import(result);
            if (whenDone)
                whenDone(result.records);
        },
        parent);
    // The password is a secret: it goes as soon as the work no longer needs it.
    WipeSecret(m_source.password);
    return result;
}

void CImportRecordsJob::Import(Result& result)
{
    CDatabaseObj& database = m_app.GetDatabase();
    // Counting reads the file on its own, before the reader below starts; its total only sizes the
    // bar.
    result.inFile = CImportFileReader::CountRecords(m_source.text, m_source.format, m_source.password);
    CBasicProgressBar::SetProgress(0, result.inFile);

    // Records wait here, written but not yet in the lists the user interface reads.
    std::vector<std::unique_ptr<CRecord>> pending;
    CItemBuilder builder(database, m_group);
    if (m_source.format == ExchangeFormat::Vid4)
        builder.SetAttachmentFolder(m_source.attachmentFolder);
    builder.SetListAccess(
        [](const std::function<void()>& change) { RunOnGuiThread(change); },
        [&pending](std::unique_ptr<CRecord> record) { pending.push_back(std::move(record)); });

    QElapsedTimer sinceBatch;
    sinceBatch.start();
    // An empty pending list returns without restarting the timer. The next record written after a
    // quiet spell therefore goes over at once.
    const auto handOver = [&] {
        if (pending.empty())
            return;
        std::vector<CRecord*> batch;
        batch.reserve(pending.size());
        for (const auto& record : pending)
            batch.push_back(record.get());
        m_app.LogImportedRecords(batch);
        RunOnGuiThread([&] {
            CRecordList& records = database.GetRecords();
            for (auto& record : pending)
                records.AddRecord(std::move(record));
        });
        pending.clear();
        result.records.insert(result.records.end(), batch.begin(), batch.end());
        sinceBatch.restart();
    };

    CImportFileReader reader(m_source.text, m_source.format, m_source.password);
    bool ended = false;
    while (!CBasicProgressBar::IsCancelRequested()) {
        const std::size_t failedBefore = builder.RecordsSkipped();
        const std::optional<CImportFileReader::Step> step = reader.Next(builder);
        if (!step) {
            ended = true;
            break;
        }
        if (step->recordEntry) {
            ++result.read;
            CBasicProgressBar::SetProgress(result.read, result.inFile);
        }
        // The skipped count is compared so that LastFailure is judged only when this very step
        // failed, not by a failure left over from an earlier record.
        if (builder.RecordsSkipped() != failedBefore && connectionLost(builder.LastFailure())) {
            result.connectionLost = true;
            break;
        }
        if (pending.size() >= kBatchRecords || sinceBatch.elapsed() >= kBatchMs)
            handOver();
    }
    handOver();
    // The loop ends in one of three ways. Neither reaching the end nor losing the connection
    // leaves only a cancel request.
    result.cancelled = !ended && !result.connectionLost;
    // For example, 10 read with 7 added gives 3 failed; min keeps the subtraction from wrapping if
    // more were added than read.
    result.failed = result.read - std::min(result.read, result.records.size());
    result.attachmentsFailed = builder.AttachmentsFailed();
    result.lastFailure = builder.LastFailure();
}
