// The record editor on a large safe, signed in headless through the client's
// own start-up, the records in the list presentation:
//
//   open   from Edit Item on a selected record to the editor shown and drawn
//          (privilege check, existence test on the server, the dialog built)
//   save   from OK with one value changed to the row shown updated (privilege
//          check, existence test, the write, the event log, the row redrawn)
//
// The safe is provisioned by bench/bench_editor.sh (a private server, 100,000
// seeded records in one group). Run alone it needs
//   TESSARIN_BENCH_PORT, TESSARIN_BENCH_USER, TESSARIN_BENCH_PASSWORD,
//   TESSARIN_BENCH_MASTER (the safe's master password)

#include "BenchClient.h"
#include "app/MainFrame.h"
#include "app/TessarinDesktopApp.h"
#include "model/Cp1252.h"
#include "model/ItemLists.h"
#include "resources/Resources.h"
#include "storage/DatabaseObj.h"
#include "workspace/DetailViewDlg.h"
#include "workspace/RecordTableModel.h"
#include "workspace/TessarinDesktopView.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

void Report(const char* what, const std::vector<double>& ms, double aimMs, const char* note)
{
    const double median = Median(ms);
    std::printf("%-6s %8.1f ms   aim %5.0f ms   ratio %5.2f   best %.1f, worst %.1f ms   %s\n", what, median,
                aimMs, median / aimMs, *std::min_element(ms.begin(), ms.end()),
                *std::max_element(ms.begin(), ms.end()), note);
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    InitGuiResources();
    CBenchClient client("bench_editor");
    if (const int code = client.Start(); code != 0)
        return code;
    CTessarinDesktopApp& app = client.App();
    CTessarinDesktopView& view = client.View();
    QCoreApplication::processEvents();
    if (!client.ShowsTheList())
        return 1;
    CRecordTableModel& model = *view.ListModel();
    const int rows = model.rowCount();
    if (rows < 10) {
        std::fprintf(stderr, "bench_editor: too few rows in the list (%d)\n", rows);
        return 1;
    }

    std::vector<double> opens;
    std::vector<double> saves;
    int failures = 0;
    for (int round = 0; round < 11; ++round) {
        CRecord* record = model.RecordAt(rows / 11 * round + 3);
        view.SelectRecord(record);
        QCoreApplication::processEvents();
        const QString newValue = QStringLiteral("changed %1").arg(round);
        Clock::time_point mark;
        bool opened = false;
        // Runs once the editor's own event loop does: the dialog is up.
        QTimer::singleShot(0, [&] {
            auto* editor = qobject_cast<CDetailViewDlg*>(QApplication::activeModalWidget());
            if (!editor)
                return;
            editor->repaint();
            opens.push_back(Milliseconds(Clock::now() - mark));
            opened = true;
            editor->ValueBox(1)->setText(newValue);
            mark = Clock::now();
            editor->accept();
            if (editor->isVisible()) {
                ++failures;
                editor->reject();
            }
        });
        mark = Clock::now(); // here: Edit chosen
        view.RunCommand(CTessarinDesktopView::Command::EditItem);
        view.ListView()->viewport()->repaint();
        const Clock::time_point shown = Clock::now();
        if (!opened || FromCp1252(record->GetFieldText(1)) != newValue) {
            ++failures;
            continue;
        }
        saves.push_back(Milliseconds(shown - mark));
    }
    if (opens.empty() || saves.empty()) {
        std::fprintf(stderr, "bench_editor: the editor did not open or save (%d failures)\n", failures);
        return 1;
    }
    std::printf("bench_editor: %zu records loaded, %d rows in the list (offscreen), %d failed rounds\n",
                app.GetDatabase().GetRecords().GetCount(), rows, failures);
    Report("open", opens, 100, "Edit Item -> editor drawn, median of 11");
    Report("save", saves, 100, "OK with a change -> row redrawn, median of 11");
    app.GetMainFrame()->close();
    return 0;
}
