/*
 * Tests CEventLogModel, the read-only table over the seeded audit log, and CEventLogFilter, the
 * proxy that filters and sorts it. Each test builds a fresh pair with MakeModels, which links the
 * filter to the log before any events are set. Shown rows are named by their index in the seeded
 * vector, found by comparing the event pointer each row wraps. A QAbstractItemModelTester watches
 * each model, so an inconsistent answer or signal during filtering, sorting or a new snapshot
 * fails the test.
 */
#include "EventLogTestData.h"
#include "model/Cp1252.h"
#include "workspace/EventLogModel.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QTest>

using Ids = QList<int>;

// The audit trail's table model and the filter over it: columns and texts,
// the text filter over every column, the range of days, the sort by each
// column, and what survives a new snapshot.
class TestEventLogModel : public QObject
{
    Q_OBJECT

private:
    // The seeded events, read once and shared by every test; each test wraps the same pointers in
    // new models.
    std::vector<CLogEventPtr> m_events;

    struct Models
    {
        std::unique_ptr<CEventLogModel> log;
        std::unique_ptr<CEventLogFilter> shown;
    };

    Models MakeModels()
    {
        Models models { std::make_unique<CEventLogModel>(), std::make_unique<CEventLogFilter>() };
        // Each tester checks its model's answers and signals on every change the test makes.
        new QAbstractItemModelTester(models.log.get(), QAbstractItemModelTester::FailureReportingMode::QtTest,
                                     models.log.get());
        // Each tester is a child of the model it watches and is destroyed with it when the Models
        // holder goes out of scope.
        new QAbstractItemModelTester(
            models.shown.get(), QAbstractItemModelTester::FailureReportingMode::QtTest, models.shown.get());
        // The filter is linked before SetEvents, so the rows reach both models, and both testers,
        // as a change.
        models.shown->SetLog(models.log.get());
        models.log->SetEvents(m_events);
        return models;
    }

    // The seeded entries shown, by their place in the seeded log.
    Ids Shown(const CEventLogFilter& shown) const
    {
        Ids ids;
        for (int row = 0; row < shown.rowCount(); ++row) {
            // EventAt returns a reference, and its address is compared with the seeded pointers.
            const CLogEvent* event = &shown.EventAt(row);
            const auto at
                = std::find_if(m_events.begin(), m_events.end(),
                               [event](const CLogEventPtr& seeded) { return seeded.get() == event; });
            // A row whose event is not one of the seeded objects is recorded as -1, so a copied
            // event fails the comparison even if its texts match.
            ids << (at == m_events.end() ? -1 : int(at - m_events.begin()));
        }
        return ids;
    }

private slots:
    void initTestCase() { m_events = SeededLog(); }

    void columnsAndTexts()
    {
        Models models = MakeModels();
        const CEventLogModel& log = *models.log;
        QStringList titles;
        for (int column = 0; column < log.columnCount(); ++column)
            titles << log.headerData(column, Qt::Horizontal).toString();
        // The column order is fixed, and EventLogColumn values index into it.
        QCOMPARE(titles, QStringList({ "Date", "User", "Computer", "Name", "Action", "Description" }));
        QCOMPARE(models.shown->headerData(EventLogColumn::Action, Qt::Horizontal).toString(),
                 QString("Action"));

        // Without a sort the model keeps the log's order, so row 1 is the second seeded entry.
        QCOMPARE(log.rowCount(), int(m_events.size()));
        QStringList cells;
        for (int column = 0; column < log.columnCount(); ++column)
            cells << log.data(log.index(1, column)).toString();
        QCOMPARE(cells,
                 QStringList({ "2025-12-31 23:59:59", "Bob", "ws-02", "Delete record", "Record deleted",
                               QString::fromUtf8("Caf\u00E9 Z\u00FCrich") }));
        // Leading zeros in every part of the date.
        QCOMPARE(log.data(log.index(3, EventLogColumn::Date)).toString(), QString("2024-07-04 12:00:00"));

        // Read only: nothing may edit an audit row.
        QVERIFY(!(log.flags(log.index(0, 0)) & Qt::ItemIsEditable));
        // The filter's flags follow the source, so the proxy is not editable either.
        QVERIFY(!(models.shown->flags(models.shown->index(0, 0)) & Qt::ItemIsEditable));
        // setData refuses and the cell keeps its old value.
        QVERIFY(!models.log->setData(log.index(0, EventLogColumn::User), "mallory"));
        QCOMPARE(log.data(log.index(0, EventLogColumn::User)).toString(), QString("ann"));
    }

    void textsArePlain()
    {
        Models models = MakeModels();
        const CEventLogModel& log = *models.log;
        // Markup read from the database is shown as the characters it is made of.
        QCOMPARE(log.data(log.index(3, EventLogColumn::Description)).toString(), QString("<b>x</b>"));
        const QString tip = log.data(log.index(3, EventLogColumn::Description), Qt::ToolTipRole).toString();
        QVERIFY2(tip.contains("&lt;b&gt;x&lt;/b&gt;") && !tip.contains("<b>"), qPrintable(tip));
        // A cell is one line; the tooltip keeps the line break.
        QCOMPARE(log.data(log.index(4, EventLogColumn::Description)).toString(),
                 QString("line one line two"));
        QVERIFY(log.data(log.index(4, EventLogColumn::Description), Qt::ToolTipRole)
                    .toString()
                    .contains("line one<br"));
        // CellBytes gives the stored form, where the same description holds a CRLF break.
        QCOMPARE(CEventLogModel::CellBytes(*m_events[4], EventLogColumn::Description),
                 std::string("line one\r\nline two"));
    }

    void filterTextMatchesAnyColumn_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Ids>("expected");
        // An empty text is no filter, so all six entries show in log order.
        QTest::newRow("empty shows all") << QString() << Ids { 0, 1, 2, 3, 4, 5 };
        // Matching is on parts of each cell's shown text, so one day matches both entries logged
        // on it.
        QTest::newRow("date: day") << "2025-12-31" << Ids { 1, 5 };
        QTest::newRow("date: time") << "23:59" << Ids { 1 };
        QTest::newRow("user, other case") << "BOB" << Ids { 1 };
        QTest::newRow("computer") << "laptop" << Ids { 2, 4 };
        QTest::newRow("computer, exact") << "ws-01" << Ids { 0, 3 };
        QTest::newRow("name") << "delete RECORD" << Ids { 1 };
        QTest::newRow("action") << "succeeded" << Ids { 2 };
        QTest::newRow("description") << "nowhere" << Ids { 0 };
        // One word can match in different columns of different entries, and a match in any column
        // is enough.
        QTest::newRow("several columns") << "record" << Ids { 0, 1, 3 };
        // Case is ignored for accented letters in both directions.
        QTest::newRow("accented capital finds small") << QString::fromUtf8("CAF\u00C9") << Ids { 1 };
        QTest::newRow("accented small finds capital") << QString::fromUtf8("\u00E9lodie") << Ids { 5 };
        QTest::newRow("quotes and comma") << "m, \"north\"" << Ids { 5 };
        QTest::newRow("markup") << "<b>" << Ids { 3 };
        QTest::newRow("second line") << "line two" << Ids { 4 };
        QTest::newRow("nothing") << "zzz" << Ids {};
        // A text that no cell contains finds no rows and is not an error.
        QTest::newRow("not in Windows-1252") << QString::fromUtf8("\u2713") << Ids {};
    }

    void filterTextMatchesAnyColumn()
    {
        QFETCH(QString, text);
        QFETCH(Ids, expected);
        Models models = MakeModels();
        models.shown->SetFilterText(text);
        QCOMPARE(Shown(*models.shown), expected);
        // TotalCount counts every source row whatever the filter hides.
        QCOMPARE(models.shown->TotalCount(), int(m_events.size()));
        // Each shown row maps to its source row and back.
        for (int row = 0; row < models.shown->rowCount(); ++row) {
            const QModelIndex source = models.shown->mapToSource(models.shown->index(row, 2));
            QCOMPARE(source.row(), expected[row]);
            QCOMPARE(models.shown->mapFromSource(source), models.shown->index(row, 2));
        }
        // Clearing the filter brings back all rows in the log's order.
        models.shown->SetFilterText({});
        QCOMPARE(Shown(*models.shown), Ids({ 0, 1, 2, 3, 4, 5 }));
    }

    void dateRange_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<Ids>("expected");
        // An invalid QDate leaves that end of the range open.
        QTest::newRow("both open") << QDate() << QDate() << Ids { 0, 1, 2, 3, 4, 5 };
        QTest::newRow("from only") << QDate(2025, 12, 31) << QDate() << Ids { 0, 1, 4, 5 };
        // The to day counts up to its last second, so an entry at 23:59:59 on that day is kept.
        QTest::newRow("to only, its last second") << QDate() << QDate(2025, 12, 31) << Ids { 1, 2, 3, 5 };
        QTest::newRow("one day") << QDate(2025, 12, 31) << QDate(2025, 12, 31) << Ids { 1, 5 };
        // An entry at exactly midnight belongs to the day it starts, so entry 4 is found on that
        // day.
        QTest::newRow("one day, its midnight") << QDate(2026, 1, 1) << QDate(2026, 1, 1) << Ids { 0, 4 };
        QTest::newRow("between entries") << QDate(2024, 7, 5) << QDate(2025, 3, 10) << Ids { 2 };
        QTest::newRow("after the last") << QDate(2026, 1, 2) << QDate() << Ids {};
        QTest::newRow("before the first") << QDate() << QDate(2024, 7, 3) << Ids {};
        // When from is after to, no day meets both ends and nothing shows.
        QTest::newRow("ends crossed") << QDate(2026, 1, 1) << QDate(2025, 1, 1) << Ids {};
    }

    void dateRange()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(Ids, expected);
        Models models = MakeModels();
        models.shown->SetDateRange(from, to);
        QCOMPARE(Shown(*models.shown), expected);
        // The text filter narrows the range further.
        models.shown->SetFilterText("ANN");
        Ids both;
        for (int id : expected)
            if (id == 0 || id == 4)
                both << id;
        QCOMPARE(Shown(*models.shown), both);
    }

    void sortByEachColumn_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<Ids>("ascending");
        QTest::addColumn<Ids>("descending");
        // Equal keys keep the log's order both ways.
        QTest::newRow("date, across years")
            << int(EventLogColumn::Date) << Ids { 3, 2, 5, 1, 4, 0 } << Ids { 0, 4, 1, 5, 2, 3 };
        // Entries 0 and 4 share a user in different case, so they tie: they read 0, 4 at the start
        // of the ascending order and 0, 4 at the end of the descending one, not reversed.
        QTest::newRow("user, ignoring case")
            << int(EventLogColumn::User) << Ids { 0, 4, 1, 2, 3, 5 } << Ids { 5, 3, 2, 1, 0, 4 };
        QTest::newRow("computer") << int(EventLogColumn::Computer) << Ids { 4, 2, 0, 3, 1, 5 }
                                  << Ids { 5, 1, 0, 3, 2, 4 };
        QTest::newRow("name") << int(EventLogColumn::Name) << Ids { 5, 0, 1, 3, 4, 2 }
                              << Ids { 2, 4, 3, 1, 0, 5 };
        QTest::newRow("action") << int(EventLogColumn::Action) << Ids { 4, 5, 2, 0, 1, 3 }
                                << Ids { 3, 1, 0, 2, 5, 4 };
        QTest::newRow("description") << int(EventLogColumn::Description) << Ids { 2, 3, 0, 1, 4, 5 }
                                     << Ids { 5, 4, 1, 0, 3, 2 };
    }

    void sortByEachColumn()
    {
        QFETCH(int, column);
        QFETCH(Ids, ascending);
        QFETCH(Ids, descending);
        Models models = MakeModels();
        models.shown->sort(column, Qt::AscendingOrder);
        QCOMPARE(Shown(*models.shown), ascending);
        models.shown->sort(column, Qt::DescendingOrder);
        QCOMPARE(Shown(*models.shown), descending);
        // SortColumn and SortOrder report the last sort asked for.
        QCOMPARE(models.shown->SortColumn(), column);
        QCOMPARE(models.shown->SortOrder(), Qt::DescendingOrder);

        // A filter keeps the order; a sort keeps the filter.
        models.shown->SetFilterText("record");
        // The expected list is the descending order kept to entries 0, 1 and 3, the three that
        // match the text.
        Ids records;
        for (int id : descending)
            if (id == 0 || id == 1 || id == 3)
                records << id;
        QCOMPARE(Shown(*models.shown), records);
        models.shown->sort(column, Qt::AscendingOrder);
        records.clear();
        for (int id : ascending)
            if (id == 0 || id == 1 || id == 3)
                records << id;
        QCOMPARE(Shown(*models.shown), records);

        // Back to the log's order.
        models.shown->sort(-1);
        QCOMPARE(Shown(*models.shown), Ids({ 0, 1, 3 }));
    }

    void sortKeepsPersistentRows()
    {
        Models models = MakeModels();
        CEventLogFilter& shown = *models.shown;
        shown.sort(EventLogColumn::Date, Qt::AscendingOrder);
        // After the ascending date sort, 3, 2, 5, 1, 4, 0, row 3 holds entry 1.
        const QPersistentModelIndex bob = shown.index(3, EventLogColumn::User); // entry 1
        QCOMPARE(bob.data().toString(), QString("Bob"));
        // In the descending user order, 5, 3, 2, 1, 0, 4, entry 1 is again at row 3; the checks
        // show the persistent index still points at the same entry and column after the rows
        // moved.
        shown.sort(EventLogColumn::User, Qt::DescendingOrder);
        QVERIFY(bob.isValid());
        QCOMPARE(bob.row(), 3);
        QCOMPARE(bob.column(), int(EventLogColumn::User));
        QCOMPARE(bob.data().toString(), QString("Bob"));
        QCOMPARE(&shown.EventAt(bob.row()), m_events[1].get());
    }

    void newSnapshotKeepsFilterAndOrder()
    {
        Models models = MakeModels();
        CEventLogFilter& shown = *models.shown;
        shown.sort(EventLogColumn::Date, Qt::DescendingOrder);
        shown.SetFilterText("ann");
        QCOMPARE(Shown(shown), Ids({ 0, 4 }));

        // The copy holds the same pointers, so the seeded entries keep their identity in the new
        // snapshot.
        std::vector<CLogEventPtr> fresh = m_events;
        // The new entry matches the text filter in another case and has the latest date, so it
        // should lead the descending order.
        fresh.push_back(
            MakeLogEvent({ LogDate(2026, 2, 3, 4, 5, 6), "Ann", "WS-09", "Log on", "Log on Failed", "" }));
        fresh.push_back(nullptr); // left out
        models.log->SetEvents(fresh);
        // Six seeded entries plus the new one make 7; the null pointer adds no row.
        QCOMPARE(models.log->rowCount(), 7);
        QCOMPARE(shown.TotalCount(), 7);
        // The filter and the order carry over: entries 0 and 4 plus the new entry, which comes
        // first.
        QCOMPARE(shown.rowCount(), 3);
        QCOMPARE(&shown.EventAt(0), fresh[6].get());
        QCOMPARE(shown.data(shown.index(0, EventLogColumn::Date)).toString(), QString("2026-02-03 04:05:06"));

        // An empty snapshot leaves the filter with no rows and no children.
        models.log->SetEvents({});
        QCOMPARE(shown.rowCount(), 0);
        QVERIFY(!shown.hasChildren());
    }
};

QTEST_MAIN(TestEventLogModel)
#include "TestEventLogModel.moc"
