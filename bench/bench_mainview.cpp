// The main view on a large safe, signed in headless through the client's own
// start-up:
//
//   show     from the sign-in being accepted to the main window showing the
//            records in the list (load, preferences, selectors, the list built,
//            sorted and drawn)
//   search   one keystroke in the search box: the list filtered and drawn again
//   sort     one click on a column header: the list sorted and drawn again
//
// The safe is provisioned by bench/bench_mainview.sh (a private server, 100,000
// seeded records in one group, so the list holds all of them). Run alone it needs
//   TESSARIN_BENCH_PORT, TESSARIN_BENCH_USER, TESSARIN_BENCH_PASSWORD,
//   TESSARIN_BENCH_MASTER (the safe's master password)

#include "BenchClient.h"
#include "app/MainFrame.h"
#include "app/TessarinDesktopApp.h"
#include "model/ItemLists.h"
#include "resources/Resources.h"
#include "storage/DatabaseObj.h"
#include "workspace/ColumnLayout.h"
#include "workspace/RecordTableModel.h"
#include "workspace/TessarinDesktopView.h"
#include "workspace/WorkspaceBar.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTableView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// What a person waits for: the event handled and the list drawn again.
void Settle(CTessarinDesktopView& view)
{
    QCoreApplication::processEvents();
    view.ListView()->viewport()->repaint();
}

double TypeKey(CTessarinDesktopView& view, QChar key)
{
    QLineEdit* box = view.Bar()->SearchBox();
    const Clock::time_point start = Clock::now();
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(key));
    QCoreApplication::sendEvent(box, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(key));
    QCoreApplication::sendEvent(box, &release);
    Settle(view);
    return Milliseconds(Clock::now() - start);
}

double ClickHeader(CTessarinDesktopView& view, int column)
{
    QHeaderView* header = view.ListView()->horizontalHeader();
    const int section = view.ListModel()->SectionOf(column);
    const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                    header->height() / 2);
    const Clock::time_point start = Clock::now();
    QMouseEvent press(QEvent::MouseButtonPress, at, header->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(header->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, header->viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(header->viewport(), &release);
    Settle(view);
    return Milliseconds(Clock::now() - start);
}

void Report(const char* what, double ms, double aimMs, const char* note)
{
    std::printf("%-8s %9.1f ms   aim %6.0f ms   ratio %5.2f   %s\n", what, ms, aimMs, ms / aimMs, note);
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    InitGuiResources();
    CBenchClient client("bench_mainview");
    Clock::time_point signedIn;
    if (const int code = client.Start([&signedIn] { signedIn = Clock::now(); }); code != 0)
        return code;
    CTessarinDesktopApp& app = client.App();
    CTessarinDesktopView& view = client.View();
    Settle(view);
    const double show = Milliseconds(Clock::now() - signedIn);
    if (!client.ShowsTheList())
        return 1;
    const int rows = view.ListModel()->rowCount();
    const std::size_t records = app.GetDatabase().GetRecords().GetCount();

    // Typing a word letter by letter, and clearing it again, several times:
    // the first letter keeps most rows, the later ones fewer.
    std::vector<double> firstKeys;
    std::vector<double> laterKeys;
    int rowsAfterFirst = 0;
    for (int round = 0; round < 5; ++round) {
        firstKeys.push_back(TypeKey(view, QLatin1Char('e')));
        rowsAfterFirst = view.ListModel()->rowCount();
        laterKeys.push_back(TypeKey(view, QLatin1Char('r')));
        laterKeys.push_back(TypeKey(view, QLatin1Char('v')));
        view.Bar()->SearchBox()->clear();
        Settle(view);
    }

    // The same column over and over (each click turns the order round), then
    // the other kinds of column once each.
    std::vector<double> sorts;
    for (int round = 0; round < 6; ++round)
        sorts.push_back(ClickHeader(view, RecordColumn::FirstField));
    std::vector<double> otherSorts;
    for (int column :
         { RecordColumn::Type, RecordColumn::Group, RecordColumn::DateMod, RecordColumn::FirstField + 1 })
        otherSorts.push_back(ClickHeader(view, column));

    std::printf("bench_mainview: %zu records loaded, %d rows in the list (offscreen)\n", records, rows);
    Report("show", show, 3000, "sign-in accepted -> main window drawn with the records");
    Report("search", Median(firstKeys), 50,
           qPrintable(QStringLiteral("first keystroke, median of 5 (%1 rows match; best %2 ms)")
                          .arg(rowsAfterFirst)
                          .arg(*std::min_element(firstKeys.begin(), firstKeys.end()), 0, 'f', 1)));
    Report("search+", Median(laterKeys), 50,
           qPrintable(QStringLiteral("later keystrokes, median of 10 (best %1 ms)")
                          .arg(*std::min_element(laterKeys.begin(), laterKeys.end()), 0, 'f', 1)));
    Report("sort", Median(sorts), 400,
           qPrintable(QStringLiteral("header click on field 1, median of 6 (best %1 ms)")
                          .arg(*std::min_element(sorts.begin(), sorts.end()), 0, 'f', 1)));
    Report("sort+", *std::max_element(otherSorts.begin(), otherSorts.end()), 400,
           "header click, slowest of type, group, date and field 2");
    app.GetMainFrame()->close();
    return 0;
}
