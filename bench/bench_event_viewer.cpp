// The event viewer on a large audit trail built in memory (no server):
//
//   open     the dialog made with the entries, shown, laid out and drawn, the
//            first sort (newest first) done
//   filter   one keystroke in the filter box: the rows filtered and drawn again
//            (a letter most entries hold, a letter none holds, so every byte
//            is read, and a whole word typed at once, which keeps few)
//   sort     one click on the Description header: every row sorted and drawn
//            again; then back to the date
//   csv      the text of an export of every shown row (the file write is left out)
//
//   bench_event_viewer [entry count]      (100,000 by default)

#include "BenchEnv.h"
#include "exchange/LogEvents.h"
#include "resources/Resources.h"
#include "workspace/EventLogModel.h"
#include "workspace/EventViewerDlg.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTableView>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kAimMs = 1000; // what a person accepts for any of these

const char* const kUsers[] = { "ann.lee", "bob",    "Carl Meyer", "dora",  "Eve Smith", "frank",
                               "Gina",    "hector", "Ines",       "jules", "KARL",      "lena" };
const char* const kComputers[]
    = { "WS-ACCOUNTS-01", "LAPTOP-7", "ws-front-2", "WS-HR-3", "laptop-ceo", "ws-dev-14" };
const LogEntryKind kKinds[]
    = { LogEntry::LogOnSucceeded, LogEntry::LogOnFailed, LogEntry::AddRecord, LogEntry::EditRecord,
        LogEntry::DeleteRecord,   LogEntry::AddGroup,    LogEntry::EditType,  LogEntry::LockApplication };
const char* const kWords[]
    = { "Bank", "Mail", "Server", "Router",  "Payroll", "Intranet", "Wiki",   "Backup",
        "VPN",  "Shop", "Cloud",  "Printer", "Account", "Storage",  "Ledger", "Portal" };

std::vector<CLogEventPtr> MakeLog(int count)
{
    std::mt19937 rng(20261213);
    std::vector<CLogEventPtr> events;
    events.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        auto param = std::make_shared<CLogEventParam>(CLogEventParam::ReadBack {});
        const LogEntryKind& kind = kKinds[rng() % std::size(kKinds)];
        // Spread over three years, in no particular order (as rows come from the server).
        param->SetDate(CLogDate { 2024 + int(rng() % 3), 1 + int(rng() % 12), 0, 1 + int(rng() % 28),
                                  int(rng() % 24), int(rng() % 60), int(rng() % 60), 0 });
        param->SetUserName(kUsers[rng() % std::size(kUsers)]);
        param->SetSystemName(kComputers[rng() % std::size(kComputers)]);
        param->SetName(kind.name);
        param->SetAction(kind.action);
        if (kind.name != LogEntry::LogOnSucceeded.name && kind.name != LogEntry::LockApplication.name)
            param->SetDescription(std::string(kWords[rng() % std::size(kWords)]) + " "
                                  + kWords[rng() % std::size(kWords)] + " " + std::to_string(rng() % 10000));
        param->SetPersistent(false);
        events.push_back(std::make_shared<CLogEvent>(std::move(param)));
    }
    return events;
}

// What a person waits for: the event handled and the table drawn again.
void Settle(CEventViewerDlg& dialog)
{
    QCoreApplication::processEvents();
    dialog.Table()->viewport()->repaint();
}

double Type(CEventViewerDlg& dialog, const QString& text)
{
    QLineEdit* box = dialog.findChild<QLineEdit*>(QStringLiteral("filterBox"));
    QElapsedTimer timer;
    timer.start();
    // A whole word arrives as one key event, as an input method or a paste gives it.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QCoreApplication::sendEvent(box, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, text);
    QCoreApplication::sendEvent(box, &release);
    Settle(dialog);
    return double(timer.nsecsElapsed()) / 1e6;
}

double Clear(CEventViewerDlg& dialog)
{
    QLineEdit* box = dialog.findChild<QLineEdit*>(QStringLiteral("filterBox"));
    QElapsedTimer timer;
    timer.start();
    box->clear();
    Settle(dialog);
    return double(timer.nsecsElapsed()) / 1e6;
}

double ClickHeader(CEventViewerDlg& dialog, int column)
{
    QHeaderView* header = dialog.Table()->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                    header->height() / 2);
    QElapsedTimer timer;
    timer.start();
    QMouseEvent press(QEvent::MouseButtonPress, at, header->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(header->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, header->viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(header->viewport(), &release);
    Settle(dialog);
    return double(timer.nsecsElapsed()) / 1e6;
}

void Report(const char* what, double ms, const char* note)
{
    std::printf("%-14s %9.1f ms   aim %6.0f ms   ratio %5.3f   %s\n", what, ms, kAimMs, ms / kAimMs, note);
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    InitGuiResources();
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;

    QElapsedTimer build;
    build.start();
    std::vector<CLogEventPtr> events = MakeLog(count);
    std::printf("bench_event_viewer: %d entries made in memory in %.1f ms (offscreen)\n", count,
                double(build.nsecsElapsed()) / 1e6);

    std::vector<double> opens;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer timer;
        timer.start();
        CEventViewerDlg dialog(events, {});
        dialog.resize(960, 560);
        dialog.show();
        Settle(dialog);
        opens.push_back(double(timer.nsecsElapsed()) / 1e6);
    }

    CEventViewerDlg dialog(events, {});
    dialog.resize(960, 560);
    dialog.show();
    Settle(dialog);
    CEventLogFilter& shown = *dialog.Shown();

    std::vector<double> firstLetter;
    std::vector<double> noLetter;
    std::vector<double> word;
    std::vector<double> clears;
    int afterLetter = 0;
    int afterWord = 0;
    for (int round = 0; round < 5; ++round) {
        firstLetter.push_back(Type(dialog, QStringLiteral("e")));
        afterLetter = shown.rowCount();
        clears.push_back(Clear(dialog));
        noLetter.push_back(Type(dialog, QStringLiteral("z")));
        clears.push_back(Clear(dialog));
        word.push_back(Type(dialog, QStringLiteral("payroll")));
        afterWord = shown.rowCount();
        clears.push_back(Clear(dialog));
    }

    std::vector<double> byDescription;
    std::vector<double> byDate;
    for (int round = 0; round < 3; ++round) {
        byDescription.push_back(ClickHeader(dialog, EventLogColumn::Description));
        byDate.push_back(ClickHeader(dialog, EventLogColumn::Date));
    }

    std::vector<double> csv;
    std::size_t csvBytes = 0;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer timer;
        timer.start();
        csvBytes = EventLogCsvText(shown.ShownEvents()).size();
        csv.push_back(double(timer.nsecsElapsed()) / 1e6);
    }

    char note[160];
    Report("open", Median(opens), "made, shown and drawn, newest first (median of 3)");
    std::snprintf(note, sizeof note, "\"e\": %d of %d rows left (median of 5)", afterLetter, count);
    Report("filter letter", Median(firstLetter), note);
    Report("filter no hit", Median(noLetter),
           "\"z\", in no entry: every byte of every row read (median of 5)");
    std::snprintf(note, sizeof note, "\"payroll\": %d of %d rows left (median of 5)", afterWord, count);
    Report("filter word", Median(word), note);
    Report("filter clear", Median(clears), "every row back (median of 15)");
    Report("sort descr.", Median(byDescription), "header click on Description (median of 3)");
    Report("sort date", Median(byDate), "header click on Date (median of 3)");
    std::snprintf(note, sizeof note, "every row as CSV text, %.1f MB (median of 3)", double(csvBytes) / 1e6);
    Report("csv text", Median(csv), note);
    return 0;
}
