// The audit trail against the test server: entries written in column order,
// reloads, refusals, lost connections and entries added from several threads.

#include "ItemStoreFixture.h"
#include "exchange/LogEvents.h"

#include <QDateTime>
#include <QSysInfo>
#include <QTest>
#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <thread>

// Each slot is run by QTest with init before it and cleanup after it; the slots that need the
// server begin with TESSARIN_REQUIRE_SERVER, and the date and text checks run without one.
class TestLogEvents : public QObject
{
    Q_OBJECT

    ItemStoreFixture m_fixture;

    TestSafe& safe() { return m_fixture.Safe(); }
    // Counts rows straight from the table, bypassing CLogEvents, so tests can compare what was
    // stored with what the log holds in memory.
    int64_t tableCount() { return safe().QueryInt("SELECT COUNT(*) FROM EVENTLOGGERTABLE"); }

    // Builds an "Add record" entry for alice with the given description; persistent false gives an
    // entry that Add keeps in memory without writing, as entryReadBackIsNotWrittenAgain shows.
    static CLogEventPtr entry(std::string_view description, bool persistent = true)
    {
        auto param = std::make_shared<CLogEventParam>();
        param->SetName("Add record");
        param->SetAction("Record added");
        param->SetDescription(description);
        param->SetUserName("alice");
        param->SetPersistent(persistent);
        return std::make_shared<CLogEvent>(param);
    }

private slots:
    void initTestCase()
    {
        // The date forms and entry texts need no server; the rest skip without one.
        if (TestServer::IsConfigured())
            m_fixture.Create("");
    }

    void init()
    {
        // Without a server there is nothing to sign into; the server-free tests still run.
        if (!TestServer::IsConfigured())
            return;
        m_fixture.SignIn();
        // Emptying the table before each test makes every row count below absolute rather than
        // relative to earlier tests.
        safe().Exec("DELETE FROM EVENTLOGGERTABLE");
    }

    // Clears any hook a test installed, so a callback that captured a finished test's locals is
    // not called later.
    void cleanup() { SetDatabaseEventHook({}); }

    // Each row gives database text, its expected round trip through CLogDate, and the weekday with
    // Sunday as 0; an impossible day, non-date text and empty text all give the all-zero form with
    // weekday 0.
    void dateText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("formatted");
        QTest::addColumn<int>("dayOfWeek");
        QTest::newRow("leap day") << "2024-02-29 13:05:09"
                                  << "2024-02-29 13:05:09" << 4;
        QTest::newRow("a Sunday") << "2023-01-01 00:00:00"
                                  << "2023-01-01 00:00:00" << 0;
        QTest::newRow("no such day") << "2023-02-30 10:00:00"
                                     << "0000-00-00 00:00:00" << 0;
        QTest::newRow("not a date") << "yesterday"
                                    << "0000-00-00 00:00:00" << 0;
        QTest::newRow("empty (NULL column)") << ""
                                             << "0000-00-00 00:00:00" << 0;
    }

    void dateText()
    {
        QFETCH(QString, text);
        QFETCH(QString, formatted);
        QFETCH(int, dayOfWeek);
        // FromDatabaseText parses and ToDatabaseText formats back, so one comparison checks both
        // directions for valid dates and the fallback for invalid ones.
        const CLogDate date = CLogDate::FromDatabaseText(text.toStdString());
        QCOMPARE(QString::fromStdString(date.ToDatabaseText()), formatted);
        QCOMPARE(date.dayOfWeek, dayOfWeek);
    }

    void newEntryCarriesNowAndThisComputer()
    {
        // The one-second margins on each side absorb timing between the two clock reads and the
        // construction between them.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        // Default construction stamps the current local time and this computer's host name.
        const CLogEventParam param;
        const QDateTime after = QDateTime::currentDateTime().addSecs(1);
        const CLogDate& d = param.GetDate();
        const QDateTime stamped(QDate(d.year, d.month, d.day),
                                QTime(d.hour, d.minute, d.second, d.millisecond));
        QVERIFY(stamped >= before && stamped <= after);
        // Qt numbers Monday to Sunday as 1 to 7, so % 7 maps Sunday to 0 to match CLogDate's
        // numbering.
        QCOMPARE(d.dayOfWeek, stamped.date().dayOfWeek() % 7);
        QCOMPARE(QString::fromStdString(param.GetSystemName()), QSysInfo::machineHostName());
        QVERIFY(param.IsPersistent());
        // Name, description and user start empty while persistent starts true, so a new entry is
        // one still to be written.
        QVERIFY(param.GetName().empty() && param.GetDescription().empty() && param.GetUserName().empty());
    }

    void entryTexts_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("action");
        // Name and action pairs in the same order as the kinds array in entryTexts; the index
        // column links the two lists, so reordering either one breaks the match.
        const QStringList rows[] = {
            { "Log on", "Log on succeeded" },
            { "Log on", "Log on Failed" },
            { "Lock application", "Application locked" },
            { "Add record", "Record added" },
            { "Edit record ", "Record edited" },
            { "Delete record", "Record deleted" },
            { "Add type", "Type added" },
            { "Edit type", "Type edited" },
            { "Delete type", "Type deleted" },
            { "Add group", "Group added" },
            { "Edit group", "Group edited" },
            { "Delete group", "Group deleted" },
        };
        int i = 0;
        for (const auto& row : rows) {
            // The action serves as the row tag because each action here is distinct, while "Log
            // on" is the name of two rows.
            QTest::newRow(qPrintable(row[1])) << i << row[0] << row[1];
            ++i;
        }
    }

    void entryTexts()
    {
        QFETCH(int, index);
        QFETCH(QString, name);
        QFETCH(QString, action);
        // Index i in this array must be the kind whose texts are at row i of entryTexts_data.
        const LogEntryKind kinds[]
            = { LogEntry::LogOnSucceeded, LogEntry::LogOnFailed, LogEntry::LockApplication,
                LogEntry::AddRecord,      LogEntry::EditRecord,  LogEntry::DeleteRecord,
                LogEntry::AddType,        LogEntry::EditType,    LogEntry::DeleteType,
                LogEntry::AddGroup,       LogEntry::EditGroup,   LogEntry::DeleteGroup };
        const LogEntryKind& kind = kinds[index];
        // The texts are read through data and size, so they are compared by their exact length,
        // including the trailing space of "Edit record ".
        QCOMPARE(QString::fromLatin1(kind.name.data(), qsizetype(kind.name.size())), name);
        QCOMPARE(QString::fromLatin1(kind.action.data(), qsizetype(kind.action.size())), action);
    }

    void addWritesTheRowInColumnOrder()
    {
        TESSARIN_REQUIRE_SERVER();
        CLogEvents log;
        // The non-ASCII byte and the single quotes check that text reaches the column unchanged
        // without breaking the statement's quoting.
        const std::string description = "Bank \xC4rger 'quoted'";
        QVERIFY(log.Log(LogEntry::EditRecord, description, "alice").IsOk());
        QCOMPARE(log.GetCount(), std::size_t(1));
        const CLogEventPtr kept = log.GetEvents().at(0);
        // DATE_FORMAT renders the stored date in the form ToDatabaseText produces, so the row must
        // equal the kept entry's date to the second.
        const auto rows = safe().QueryRows("SELECT NAME, ACTION, DESCRIPTION, DATE_FORMAT(DATE, '%Y-%m-%d "
                                           "%H:%i:%s'), USERNAME, SYSTEMNAME FROM EVENTLOGGERTABLE");
        QCOMPARE(rows.size(), std::size_t(1));
        const std::vector<std::string> expected { "Edit record ", "Record edited",
                                                  description,    kept->GetDate().ToDatabaseText(),
                                                  "alice",        QSysInfo::machineHostName().toStdString() };
        QCOMPARE(rows.at(0), expected);
        // An entry written by Log stays persistent in memory; only entries read back by Reload are
        // not.
        QVERIFY(kept->IsPersistent());
    }

    void identicalEntriesAreAllStored()
    {
        TESSARIN_REQUIRE_SERVER();
        CLogEvents log;
        const CLogEventPtr first = entry("same");
        // A copy of the first entry's parameters with the same date and texts; both rows must be
        // stored, so Add does not drop entries equal in content.
        const CLogEventPtr second
            = std::make_shared<CLogEvent>(std::make_shared<CLogEventParam>(first->GetParam()));
        QVERIFY(log.Add(first).IsOk());
        QVERIFY(log.Add(second).IsOk());
        QCOMPARE(tableCount(), int64_t(2));
        QCOMPARE(log.GetCount(), std::size_t(2));
    }

    // More entries than one statement takes, so the last statement is a short one.
    void logManyStoresOneEntryPerDescription()
    {
        TESSARIN_REQUIRE_SERVER();
        CLogEvents log;
        // Two full statements plus a third of 7; if kInsertBatch were 100, the 207 entries would
        // go as 100, 100 and 7.
        const std::size_t count = 2 * CLogEventsSerializer::kInsertBatch + 7;
        std::vector<std::string> names;
        for (std::size_t i = 0; i < count; ++i)
            names.push_back("Record " + std::to_string(i) + (i % 2 ? " 'quoted'" : " \xC4"));
        QVERIFY(log.LogMany(LogEntry::AddRecord, names, "alice").IsOk());
        QCOMPARE(tableCount(), int64_t(count));
        QCOMPARE(log.GetCount(), count);
        // DISTINCT over the shared columns must give one row, so LogMany gave every entry the same
        // kind and user.
        const auto rows = safe().QueryRows("SELECT DISTINCT NAME, ACTION, USERNAME FROM EVENTLOGGERTABLE");
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(rows.at(0), (std::vector<std::string> { "Add record", "Record added", "alice" }));
        // A multiset, so a dropped or doubled description changes the comparison, not only a
        // missing one.
        std::multiset<std::string> stored;
        for (const auto& row : safe().QueryRows("SELECT DESCRIPTION FROM EVENTLOGGERTABLE"))
            stored.insert(row.at(0));
        QCOMPARE(stored, std::multiset<std::string>(names.begin(), names.end()));
    }

    void logManyLeavesOutWhatDoesNotFit()
    {
        TESSARIN_REQUIRE_SERVER();
        CLogEvents log;
        // The middle text is one past the description limit; LogMany leaves it out and still
        // reports success, storing and keeping the other two.
        const std::vector<std::string> names { "short", std::string(LogEventLimit::Description + 1, 'x'),
                                               "last" };
        QVERIFY(log.LogMany(LogEntry::AddRecord, names, "alice").IsOk());
        QCOMPARE(tableCount(), int64_t(2));
        QCOMPARE(log.GetCount(), std::size_t(2));
    }

    void logManyOnALostConnectionKeepsNothing()
    {
        TESSARIN_REQUIRE_SERVER();
        CLogEvents log;
        EventRecorder events;
        // Killing the sessions makes the next statement fail on the server.
        m_fixture.KillClientSessions();
        const WriteResult result = log.LogMany(LogEntry::AddRecord, { "a", "b" }, "alice");
        QCOMPARE(result.status, WriteStatus::ServerError);
        // The hook sees one event, so the failure is reported once for the whole call rather than
        // once per entry.
        QCOMPARE(events.Codes(), std::vector<int> { 2013 });
        // Neither entry of the failed batch is kept in memory or found in the table.
        QCOMPARE(log.GetCount(), std::size_t(0));
        QCOMPARE(tableCount(), int64_t(0));
    }

    void entryReadBackIsNotWrittenAgain()
    {
        TESSARIN_REQUIRE_SERVER();
        CLogEvents log;
        // A non-persistent entry is only held in memory; Add does not write it, as for entries
        // read back from the table.
        QVERIFY(log.Add(entry("from the table", false)).IsOk());
        QCOMPARE(log.GetCount(), std::size_t(1));
        QCOMPARE(tableCount(), int64_t(0));
    }

    void reloadOfAnEmptyTableLeavesTheLogEmpty()
    {
        TESSARIN_REQUIRE_SERVER();
        CLogEvents log;
        QVERIFY(log.Add(entry("only in memory", false)).IsOk());
        // Reload replaces what is held with the table's rows, so an entry held only in memory is
        // dropped.
        QVERIFY(log.Reload());
        QCOMPARE(log.GetCount(), std::size_t(0));
    }

    // Entries written earlier in the run come back from the table once, with the
    // rows other clients wrote.
    void reloadDoesNotDoubleEntries()
    {
        TESSARIN_REQUIRE_SERVER();
        CLogEvents log;
        for (const char* text : { "one", "two", "three" })
            QVERIFY(log.Log(LogEntry::AddRecord, text, "alice").IsOk());
        // A row written as if by another client, bypassing the log, so only Reload can bring it
        // in.
        safe().Exec("INSERT INTO EVENTLOGGERTABLE VALUES('Delete type', 'Type deleted', 'Cards', "
                    "'2021-06-07 08:09:10', 'bob', 'OTHER-PC')");
        QVERIFY(log.Reload());
        const auto events = log.GetEvents();
        // Three own entries plus the foreign row, each held once, so Reload replaces the held
        // entries rather than appending to them.
        QCOMPARE(events.size(), std::size_t(4));
        // The test expects the read-back order to be the own entries in write order, then the
        // other client's row.
        QCOMPARE(events.at(0)->GetDescription(), std::string("one"));
        QCOMPARE(events.at(2)->GetDescription(), std::string("three"));
        const CLogEvent& other = *events.at(3);
        QCOMPARE(other.GetName(), std::string("Delete type"));
        QCOMPARE(other.GetAction(), std::string("Type deleted"));
        QCOMPARE(other.GetDescription(), std::string("Cards"));
        QCOMPARE(other.GetDate().ToDatabaseText(), std::string("2021-06-07 08:09:10"));
        // 2021-06-07 was a Monday, weekday 1 in CLogDate's numbering.
        QCOMPARE(other.GetDate().dayOfWeek, 1);
        QCOMPARE(other.GetUserName(), std::string("bob"));
        QCOMPARE(other.GetSystemName(), std::string("OTHER-PC"));
        // Every entry read back is non-persistent, so nothing reloaded is written again.
        for (const auto& e : events)
            QVERIFY(!e->IsPersistent());
        // Reload wrote nothing: the table still holds the four rows.
        QCOMPARE(tableCount(), int64_t(4));

        // Appending goes on after a reload; a second reload still holds each row once.
        QVERIFY(log.Log(LogEntry::LockApplication, "", "alice").IsOk());
        // The entry logged after the first reload adds one row; the second reload reads five rows
        // and holds five entries.
        QVERIFY(log.Reload());
        QCOMPARE(log.GetCount(), std::size_t(5));
        QCOMPARE(tableCount(), int64_t(5));
    }

    void textsThatDoNotFitAreRefused_data()
    {
        // The column is the table's column name, which a refusal reports back together with its
        // limit.
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("limit");
        QTest::newRow("name") << "NAME" << 100;
        QTest::newRow("action") << "ACTION" << 100;
        QTest::newRow("description") << "DESCRIPTION" << 4096;
        QTest::newRow("user name") << "USERNAME" << 100;
        QTest::newRow("system name") << "SYSTEMNAME" << 100;
    }

    void textsThatDoNotFitAreRefused()
    {
        TESSARIN_REQUIRE_SERVER();
        QFETCH(QString, column);
        QFETCH(int, limit);
        CLogEvents log;
        // Builds an entry with only the tested column set to length characters and every other
        // field taken from entry("x").
        auto make = [&](std::size_t length) {
            auto param = std::make_shared<CLogEventParam>(entry("x")->GetParam());
            const std::string text(length, 'z');
            if (column == "NAME")
                param->SetName(text);
            else if (column == "ACTION")
                param->SetAction(text);
            else if (column == "DESCRIPTION")
                param->SetDescription(text);
            else if (column == "USERNAME")
                param->SetUserName(text);
            else
                param->SetSystemName(text);
            return std::make_shared<CLogEvent>(param);
        };
        // Text exactly at the limit is accepted and stored.
        QVERIFY(log.Add(make(std::size_t(limit))).IsOk());
        // One character more is refused before writing, so the log and the table keep only the
        // accepted entry.
        const WriteResult refused = log.Add(make(std::size_t(limit) + 1));
        QCOMPARE(refused.status, WriteStatus::TextTooLong);
        QCOMPARE(QString::fromStdString(refused.column), column);
        QCOMPARE(int(refused.limit), limit);
        QCOMPARE(log.GetCount(), std::size_t(1));
        QCOMPARE(tableCount(), int64_t(1));
    }

    void entryOfALostConnectionIsNeitherStoredNorKept()
    {
        TESSARIN_REQUIRE_SERVER();
        CLogEvents log;
        // Stored while connected, giving a baseline of one row and one held entry.
        QVERIFY(log.Log(LogEntry::LogOnSucceeded, "", "alice").IsOk());
        EventRecorder events;
        m_fixture.KillClientSessions();
        const WriteResult result = log.Log(LogEntry::LockApplication, "", "alice");
        QCOMPARE(result.status, WriteStatus::ServerError);
        // sqlCode carries the server's error number, and the hook saw that same code once.
        QCOMPARE(result.sqlCode, 2013);
        QCOMPARE(events.Codes(), std::vector<int> { 2013 });
        // The failed entry is not held; the earlier one stays.
        QCOMPARE(log.GetCount(), std::size_t(1));
        QCOMPARE(tableCount(), int64_t(1));
    }

    void reloadOnALostConnection()
    {
        TESSARIN_REQUIRE_SERVER();
        CLogEvents log;
        QVERIFY(log.Log(LogEntry::LogOnSucceeded, "", "alice").IsOk());
        EventRecorder events;
        m_fixture.KillClientSessions();
        // Reload on the dead session fails and returns false.
        QVERIFY(!log.Reload());
        QCOMPARE(events.Codes(), std::vector<int> { 2013 });
        QCOMPARE(log.GetCount(), std::size_t(1)); // the failed reload kept what was held
        // After signing in again the same log reloads the one row written earlier.
        m_fixture.SignIn();
        QVERIFY(log.Reload());
        QCOMPARE(log.GetCount(), std::size_t(1));
    }

    // A lost connection runs the session's handling (the reconnect dialogs, in a
    // nested event loop) from inside Add or Reload. Meanwhile the log must answer
    // and take entries: the auto-lock logs "Lock application" at any moment.
    void logStaysUsableWhileALostConnectionIsHandled_data()
    {
        QTest::addColumn<bool>("reload");
        QTest::newRow("add") << false;
        QTest::newRow("reload") << true;
    }

    void logStaysUsableWhileALostConnectionIsHandled()
    {
        TESSARIN_REQUIRE_SERVER();
        QFETCH(bool, reload);
        CLogEvents log;
        QVERIFY(log.Log(LogEntry::LogOnSucceeded, "", "alice").IsOk());
        // handling marks the hook's first call; a later call comes from the probe's own failing
        // entry and returns at once.
        std::atomic<bool> handling { false };
        std::atomic<bool> answeredInTime { false };
        std::future<void> probe;
        // The hook runs inside the failing Add or Reload, in the place of the session's handling
        // of the lost connection.
        SetDatabaseEventHook([&](int) {
            if (handling.exchange(true))
                return; // the probe's own failing entry
            // Another thread, so that a log still locked makes the probe wait
            // (and this test fail) instead of hanging this thread for ever.
            probe = std::async(std::launch::async, [&log] {
                log.GetCount();
                log.GetEvents();
                log.Log(LogEntry::LockApplication, "", "alice");
            });
            // Waits at most ten seconds; if the outer call still held the log locked, the probe
            // blocks, wait_for times out and answeredInTime stays false.
            answeredInTime = probe.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        });
        m_fixture.KillClientSessions();
        if (reload)
            QVERIFY(!log.Reload());
        else
            QCOMPARE(log.Log(LogEntry::LockApplication, "", "alice").status, WriteStatus::ServerError);
        // The probe may still be running if wait_for timed out, so it is finished before the hook
        // is cleared and the log is checked.
        if (probe.valid())
            probe.wait();
        SetDatabaseEventHook({});
        QVERIFY(handling);
        QVERIFY2(answeredInTime, "the log stayed locked while the lost connection was handled");
        // Only the first entry is held: the outer call's entry and the probe's both failed on the
        // dead connection.
        QCOMPARE(log.GetCount(), std::size_t(1));
    }

    // Deletion workers log from their own thread while the session may reload:
    // every entry is stored once and held once.
    void entriesFromSeveralThreads()
    {
        TESSARIN_REQUIRE_SERVER();
        CLogEvents log;
        // 4 threads of 40 entries give 160 rows, with descriptions such as "t2-17" unique across
        // all of them.
        constexpr int kThreads = 4;
        constexpr int kEach = 40;
        std::vector<std::thread> workers;
        for (int t = 0; t < kThreads; ++t) {
            workers.emplace_back([&log, t] {
                for (int i = 0; i < kEach; ++i)
                    log.Log(LogEntry::DeleteRecord, "t" + std::to_string(t) + "-" + std::to_string(i),
                            "alice");
            });
        }
        // A fifth thread reloads five times, 5 ms apart, so reloads interleave with the writes.
        workers.emplace_back([&log] {
            for (int i = 0; i < 5; ++i) {
                log.Reload();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        for (auto& worker : workers)
            worker.join();

        // Every write reached the table exactly once.
        QCOMPARE(tableCount(), int64_t(kThreads * kEach));
        const auto events = log.GetEvents();
        std::set<std::string> descriptions;
        for (const auto& e : events)
            descriptions.insert(e->GetDescription());
        QCOMPARE(events.size(), std::size_t(kThreads * kEach));
        // 160 held entries with 160 distinct descriptions means no entry was lost or held twice
        // across the concurrent reloads.
        QCOMPARE(descriptions.size(), events.size());
    }

    void theLogIsShared()
    {
        // GetInstance returns the same non-null log on every call, and that log has a serializer.
        QVERIFY(CLogEvents::GetInstance());
        QCOMPARE(CLogEvents::GetInstance(), CLogEvents::GetInstance());
        QVERIFY(CLogEvents::GetInstance()->GetSerializer());
    }
};

QTEST_GUILESS_MAIN(TestLogEvents)
#include "TestLogEvents.moc"
