// The CSV import command on a large safe, signed in headless through the
// client's own start-up, the records in the list presentation:
//
//   plain   N records made beforehand, written one WriteItem add each: what
//           any import has to do at the least
//   import  the "Import > CSV" command on a file of N records, from the
//           command to the list rebuilt with the new records (reading, the
//           writes, the audit trail, the in-memory lists, the view)
//   blocked the longest time the user interface's event loop did not run a
//           timer during the import (the progress window's loop), and during
//           the view's rebuild at its end
//
// The safe is provisioned by bench/bench_import.sh (a private server, 100,000
// seeded records in one group). TESSARIN_BENCH_IMPORT sets N (default 100,000).
// Run alone it needs TESSARIN_BENCH_PORT, TESSARIN_BENCH_USER,
// TESSARIN_BENCH_PASSWORD, TESSARIN_BENCH_MASTER.

#include "BenchClient.h"
#include "model/Category.h"
#include "model/ItemLists.h"
#include "model/Record.h"
#include "platform/DesktopFiles.h"
#include "platform/MessageBoxes.h"
#include "resources/Resources.h"
#include "storage/DatabaseObj.h"
#include "storage/ItemWriter.h"
#include "workspace/RecordTableModel.h"
#include "workspace/TessarinDesktopView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kWebType = "0000000000000012";

std::string Field(const char* what, int i)
{
    return std::string(what) + " " + std::to_string(i);
}

// The group that holds the seeded records.
CCategoryItem* LargestGroup(CDatabaseObj& database)
{
    std::map<CUID, std::size_t> counts;
    for (const CRecord* record : database.GetRecords().Records())
        ++counts[record->GetGroupUID()];
    CCategoryItem* best = nullptr;
    std::size_t most = 0;
    for (auto& [uid, count] : counts) {
        CCategoryItem* group = database.GetGroups().FindGroup(uid);
        if (group && count > most) {
            best = group;
            most = count;
        }
    }
    return best;
}

// The longest gap between two ticks of a timer of the user interface thread.
class LoopWatch
{
public:
    LoopWatch()
    {
        m_timer.setInterval(2);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const Clock::time_point now = Clock::now();
            const double gap = Milliseconds(now - m_last);
            (m_rebuilding ? m_rebuildGap : m_importGap)
                = std::max(gap, m_rebuilding ? m_rebuildGap : m_importGap);
            m_last = now;
        });
    }
    void Start()
    {
        m_last = Clock::now();
        m_timer.start();
    }
    // The last gap too: the command may return before the loop ticks again.
    void Stop()
    {
        Tick();
        m_timer.stop();
    }
    // From here on the gaps count as the view's rebuild.
    void RebuildStarts() { m_rebuilding = true; }
    double ImportGap() const { return m_importGap; }
    double RebuildGap() const { return m_rebuildGap; }

private:
    void Tick()
    {
        const Clock::time_point now = Clock::now();
        double& longest = m_rebuilding ? m_rebuildGap : m_importGap;
        longest = std::max(longest, Milliseconds(now - m_last));
        m_last = now;
    }

    QTimer m_timer;
    Clock::time_point m_last;
    std::atomic<bool> m_rebuilding { false };
    double m_importGap = 0;
    double m_rebuildGap = 0;
};

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    InitGuiResources();
    auto messages = std::make_shared<RecordingMessageSink>();
    SetMessageSink(messages);
    CBenchClient client("bench_import");
    if (const int code = client.Start(); code != 0)
        return code;
    CTessarinDesktopApp& app = client.App();
    CTessarinDesktopView& view = client.View();
    QCoreApplication::processEvents();
    if (!client.ShowsTheList())
        return 1;
    CDatabaseObj& database = app.GetDatabase();
    CCategoryItem* group = LargestGroup(database);
    const CTypeItem* web = database.GetTypes().FindType(CUID::FromString(kWebType));
    if (!group || !web) {
        std::fprintf(stderr, "bench_import: the safe has no seeded group or no Web type\n");
        return 1;
    }
    const int count = std::atoi(Env("TESSARIN_BENCH_IMPORT", "100000").c_str());
    const std::size_t before = database.GetRecords().GetCount();

    // The plain writes.
    std::vector<std::unique_ptr<CRecord>> made;
    made.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        auto record = std::make_unique<CRecord>();
        record->SetUID(GenerateUID());
        record->SetType(web);
        record->SetGroupUID(group->GetUID());
        record->SetFieldText(0, Field("Plain", i));
        record->SetFieldText(1, Field("user", i));
        record->SetFieldText(2, Field("secret", i));
        record->SetChanged(true);
        made.push_back(std::move(record));
    }
    const Clock::time_point plainStart = Clock::now();
    for (auto& record : made) {
        if (!database.GetItemWriter().WriteItem(WriteAction::Add, ItemKind::Record, record.get())) {
            std::fprintf(stderr, "bench_import: a plain write failed\n");
            return 1;
        }
    }
    const double plainSeconds = Milliseconds(Clock::now() - plainStart) / 1000;
    made.clear();

    // The same number of records through the command.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("import.csv"));
    {
        std::string csv = "Tessarin Export File\r\n";
        for (int i = 0; i < count; ++i)
            csv += "Web," + Field("Imported", i) + "," + Field("user", i) + "," + Field("secret", i) + "\r\n";
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)
            || file.write(csv.data(), qint64(csv.size())) != qint64(csv.size())) {
            std::fprintf(stderr, "bench_import: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    DesktopFileHooks hooks;
    hooks.chooseFiles = [&](QWidget*, const QString&, const QString&, bool) { return QStringList { path }; };
    SetDesktopFileHooks(hooks);
    view.ChooseGroup(group->GetUID());
    QCoreApplication::processEvents();

    LoopWatch watch;
    QObject::connect(
        &view, &CTessarinDesktopView::RecordsImported, &view,
        [&watch](const std::vector<CRecord*>&) { watch.RebuildStarts(); }, Qt::DirectConnection);
    watch.Start();
    const Clock::time_point importStart = Clock::now();
    view.RunCommand(CTessarinDesktopView::Command::ImportCsv);
    const double importSeconds = Milliseconds(Clock::now() - importStart) / 1000;
    watch.Stop();

    const std::size_t added = database.GetRecords().GetCount() - before;
    std::printf(
        "bench_import: %zu records in the safe before, %d imported through Import > CSV, %zu added in "
        "memory, %d rows in the list, messages: %s\n",
        before, count, added, view.ListModel()->rowCount(),
        messages->Texts().isEmpty() ? "none" : qPrintable(messages->Texts().join(QStringLiteral(" | "))));
    std::printf("plain    %8.3f s   %6.0f records/s   (WriteItem adds of records made beforehand)\n",
                plainSeconds, count / plainSeconds);
    std::printf("import   %8.3f s   %6.0f records/s   import / plain %.2f   aim 1.30\n", importSeconds,
                count / importSeconds, importSeconds / plainSeconds);
    std::printf(
        "blocked  %8.1f ms during the import, %.1f ms from the hand-over to the view to the command's end "
        "(aim 100 ms)\n",
        watch.ImportGap(), watch.RebuildGap());
    SetDesktopFileHooks({});
    app.GetMainFrame()->close();
    return 0;
}
