// The four per-user record lists on the test server: the store's statements,
// and the smart lists of a user writing through it.

#include "ItemStoreFixture.h"
#include "model/ItemLists.h"
#include "model/SmartTypes.h"
#include "storage/SmartListStore.h"

#include <QTest>

namespace {

CUID recordUid(int n)
{
    // Builds a distinct record identifier for each n by appending n as twelve zero-padded
    // upper-case hexadecimal digits to a fixed prefix, so recordUid(11) ends in 00000000000B. The
    // parse result is dereferenced without a check.
    return *CUID::Parse(QStringLiteral("5EC0%1").arg(n, 12, 16, QLatin1Char('0')).toUpper().toStdString());
}

} // namespace

// The fixture gives one user twelve visible records and one record in a group the user is not in.
// Each test starts with the four list tables empty. The store's statements are checked on their
// own first, then through CSmartTypesMgr writing through the same store.
class TestSmartListStore : public QObject
{
    Q_OBJECT

    ItemStoreFixture m_fixture;
    // The direct store tests and every CSmartTypesMgr built here share this one store, so rows
    // written either way land in the same tables.
    std::shared_ptr<CSmartListStore> m_store = std::make_shared<CSmartListStore>();
    // Set in initTestCase; the client is not added to this group, so record 99 stays outside what
    // the user sees.
    std::string m_hiddenGroup;
    // Holds records 1 to kVisible, each mirroring its inserted row.
    // deletedRecordLeavesTheListsWithItsRows adds record 50 and marks it removed, and the members
    // persist across tests.
    CRecordList m_records; // the records the user sees, as a load gives them
    // Record n is stored with view count n * 10, from 10 up to 120, on the server and in memory
    // alike.
    static constexpr int kVisible = 12;

    TestSafe& safe() { return m_fixture.Safe(); }
    const std::string& userId() const { return m_fixture.UserId(); }

    void insertRecord(int n, const std::string& group, int64_t views)
    {
        // Writes through the administrator connection, not the store, so the record exists before
        // any list names it.
        safe().Admin().ExecuteWith("INSERT INTO RECORDTABLE (RECORDID, TYPEUID, GROUPUID, HASATTACHMENT, "
                                   "HASCUSTOMFIELD, VIEWCOUNT) VALUES(?, '0000000000000000', ?, 0, 0, ?)",
                                   { recordUid(n).ToString(), group, std::to_string(views) });
    }

    // The record identifiers stored for the user in a table, in the server's order.
    std::vector<CUID> rows(const char* table, const std::string& user = {})
    {
        std::vector<CUID> ids;
        // An empty user falls back to the signed-in client. The table name is spliced into the
        // text while the user is bound as a parameter.
        for (const auto& row :
             safe().QueryRows(std::string("SELECT RECORDID FROM ") + table + " WHERE USERID = ?",
                              { user.empty() ? userId() : user }))
            ids.push_back(CUID::FromString(row.at(0)));
        return ids;
    }

    void clearLists()
    {
        // Deletes every user's rows, not only the client's, so the other account's row from
        // readingSkipsEmptyRowsAndOtherUsers cannot reach later tests.
        for (const char* table :
             { "RECENTLYADDEDTABLE", "RECENTLYMODIFIEDTABLE", "RECENTLYVIEWEDTABLE", "MOSTVIEWEDTABLE" })
            safe().Exec(std::string("DELETE FROM ") + table);
    }

    // Returns null when no record in m_records has that identifier; the cast assumes the entry is
    // a CRecord.
    CRecord* record(int n) const { return static_cast<CRecord*>(m_records.FindByUID(recordUid(n))); }

    // Keeps the list's order, so the comparisons that use it check ordering as well as membership.
    static std::vector<CUID> uidsOf(const std::vector<CRecord*>& records)
    {
        std::vector<CUID> uids;
        for (const CRecord* r : records)
            uids.push_back(r->GetUID());
        return uids;
    }

    // Both ends are included: uidRange(2, 11) gives ten identifiers.
    static std::vector<CUID> uidRange(int first, int last)
    {
        std::vector<CUID> uids;
        for (int n = first; n <= last; ++n)
            uids.push_back(recordUid(n));
        return uids;
    }

private slots:
    void initTestCase()
    {
        TESSARIN_REQUIRE_SERVER();
        m_fixture.Create("");
        // The user's records live in the personal group (its identifier is the user's);
        // one more lies in a group the user does not belong to.
        for (int n = 1; n <= kVisible; ++n) {
            // The personal group's identifier is the user's own, so the user's identifier doubles
            // as the group column.
            insertRecord(n, userId(), n * 10);
            auto r = std::make_unique<CRecord>();
            r->SetUID(recordUid(n));
            r->SetGroupUID(*CUID::Parse(userId()));
            r->SetViewCount(n * 10);
            m_records.AddRecord(std::move(r));
        }
        m_hiddenGroup = m_fixture.AddGroup("Hidden", false);
        // View count 1000 is above every visible record's, so record 99 would head the most-viewed
        // list if it were ever shown.
        insertRecord(99, m_hiddenGroup, 1000);
    }

    void init()
    {
        if (!TestServer::IsConfigured())
            return;
        // Signs in again before every test, because lostConnection kills the client's sessions and
        // leaves the connector disconnected.
        m_fixture.SignIn();
        clearLists();
    }

    void storeStatements_data()
    {
        // Each row's kind is cast to SmartListKind in storeStatements, so 0 to 3 must follow the
        // enum's order for TableOf to name the listed table.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("table");
        QTest::newRow("recently added") << 0 << "RECENTLYADDEDTABLE";
        QTest::newRow("recently modified") << 1 << "RECENTLYMODIFIEDTABLE";
        QTest::newRow("recently viewed") << 2 << "RECENTLYVIEWEDTABLE";
        QTest::newRow("most viewed") << 3 << "MOSTVIEWEDTABLE";
    }

    void storeStatements()
    {
        TESSARIN_REQUIRE_SERVER();
        QFETCH(int, kind);
        QFETCH(QString, table);
        const auto listKind = static_cast<SmartListKind>(kind);
        QCOMPARE(QString(CSmartListStore::TableOf(listKind)), table);
        // The out-of-order sequence 3, 1, 2 shows that rows come back in insertion order, not
        // sorted by identifier.
        for (int n : { 3, 1, 2 })
            QVERIFY(m_store->AddToList(userId(), listKind, recordUid(n)));
        const std::vector<CUID> added { recordUid(3), recordUid(1), recordUid(2) };
        QCOMPARE(rows(qPrintable(table)), added);
        QCOMPARE(m_store->ReadList(userId(), listKind), std::optional(added));
        // Only this kind's table holds the rows.
        QCOMPARE(safe().QueryInt("SELECT (SELECT COUNT(*) FROM RECENTLYADDEDTABLE) + (SELECT COUNT(*) FROM "
                                 "RECENTLYMODIFIEDTABLE) + (SELECT COUNT(*) FROM RECENTLYVIEWEDTABLE) + "
                                 "(SELECT COUNT(*) FROM MOSTVIEWEDTABLE)"),
                 int64_t(3));

        // Removing the middle entry must leave the other two in their order.
        QVERIFY(m_store->RemoveFromList(userId(), listKind, recordUid(1)));
        QCOMPARE(rows(qPrintable(table)), (std::vector<CUID> { recordUid(3), recordUid(2) }));
        // Nothing left to delete: reported as failure.
        QVERIFY(!m_store->RemoveFromList(userId(), listKind, recordUid(1)));
    }

    void readingSkipsEmptyRowsAndOtherUsers()
    {
        TESSARIN_REQUIRE_SERVER();
        const std::string otherId = safe().AddAccount("other", "Other-pass-1");
        // Rows are given positionally as user then record. This one belongs to another account and
        // must appear only in that account's list.
        safe().Admin().ExecuteWith("INSERT INTO RECENTLYVIEWEDTABLE VALUES(?, ?)",
                                   { otherId, recordUid(5).ToString() });
        // A row with a NULL record identifier; ReadList must skip it instead of failing or
        // returning an empty identifier.
        safe().Admin().ExecuteWith("INSERT INTO RECENTLYVIEWEDTABLE VALUES(?, NULL)", { userId() });
        safe().Admin().ExecuteWith("INSERT INTO RECENTLYVIEWEDTABLE VALUES(?, ?)",
                                   { userId(), recordUid(4).ToString() });
        QCOMPARE(m_store->ReadList(userId(), SmartListKind::RecentlyViewed),
                 std::optional(std::vector<CUID> { recordUid(4) }));
        QCOMPARE(m_store->ReadList(otherId, SmartListKind::RecentlyViewed),
                 std::optional(std::vector<CUID> { recordUid(5) }));
    }

    void unknownRecordIsNotStored()
    {
        TESSARIN_REQUIRE_SERVER();
        // The row would name no record: the server ignores it, the list goes on.
        QVERIFY(m_store->AddToList(userId(), SmartListKind::RecentlyAdded, recordUid(777)));
        QVERIFY(rows("RECENTLYADDEDTABLE").empty());
    }

    void userIdThatIsNoIdentifierRunsNothing_data()
    {
        QTest::addColumn<QString>("userId");
        // A quoted condition and a 41-character string, neither of which the store takes as a user
        // identifier.
        QTest::newRow("quote") << "1' OR '1'='1";
        QTest::newRow("too long") << QString(41, QLatin1Char('A'));
    }

    void userIdThatIsNoIdentifierRunsNothing()
    {
        TESSARIN_REQUIRE_SERVER();
        QFETCH(QString, userId);
        const std::string id = userId.toStdString();
        // One valid row is planted first, so any statement that did run with the bad identifier
        // would show in the final row check.
        QVERIFY(m_store->AddToList(this->userId(), SmartListKind::MostViewed, recordUid(1)));
        // An identifier the store refuses gives an empty optional, not an empty list.
        QCOMPARE(m_store->ReadList(id, SmartListKind::MostViewed), std::optional<std::vector<CUID>>());
        QVERIFY(!m_store->AddToList(id, SmartListKind::MostViewed, recordUid(2)));
        QVERIFY(!m_store->RemoveFromList(id, SmartListKind::MostViewed, recordUid(1)));
        QCOMPARE(rows("MOSTVIEWEDTABLE"), std::vector<CUID> { recordUid(1) });
        // Kind 7 lies beyond the four listed kinds, and the read likewise gives no list.
        QCOMPARE(m_store->ReadList(this->userId(), static_cast<SmartListKind>(7)),
                 std::optional<std::vector<CUID>>());
    }

    // --- the smart lists of a user on the server ---

    void eleventhViewPushesOutTheOldestOnTheServer()
    {
        TESSARIN_REQUIRE_SERVER();
        CSmartTypesMgr lists(m_store, userId());
        // The first GetRecords loads the list from the server. Changes made before a load stay in
        // memory only, so without this call the views below would never reach the table.
        QVERIFY(lists.GetRecords(SmartListKind::RecentlyViewed, m_records).empty());
        // Eleven views into a list that keeps ten push out record 1, leaving records 2 to 11 with
        // the oldest first.
        for (int n = 1; n <= 11; ++n)
            lists.OnRecordViewed(record(n));
        const std::vector<CUID> lastTen = uidRange(2, 11);
        QCOMPARE(uidsOf(lists.GetRecords(SmartListKind::RecentlyViewed, m_records)), lastTen);
        QCOMPARE(rows("RECENTLYVIEWEDTABLE"), lastTen);
        // Viewing a listed record again changes nothing, here or there.
        lists.OnRecordViewed(record(5));
        QCOMPARE(rows("RECENTLYVIEWEDTABLE"), lastTen);

        // A new session reads the same list back.
        CSmartTypesMgr again(m_store, userId());
        QCOMPARE(uidsOf(again.GetRecords(SmartListKind::RecentlyViewed, m_records)), lastTen);
    }

    void mostViewedReplacesOnlyForMoreViews()
    {
        TESSARIN_REQUIRE_SERVER();
        CSmartTypesMgr lists(m_store, userId());
        // Loads the list so the adds that follow are written to the table.
        lists.GetRecords(SmartListKind::MostViewed, m_records);
        // The view counts are 10 to 100, so all ten records fit and none is replaced.
        for (int n = 1; n <= 10; ++n)
            lists.OnRecordViewed(record(n));
        QCOMPARE(rows("MOSTVIEWEDTABLE"), uidRange(1, 10));

        record(11)->SetViewCount(10); // equal to the least viewed entry (record 1)
        // Add replaces only for a strictly higher count, so the tie with record 1 changes nothing.
        lists.MostViewed().Add(record(11));
        QCOMPARE(rows("MOSTVIEWEDTABLE"), uidRange(1, 10));
        record(11)->SetViewCount(11);
        // Count 11 beats record 1's 10. In memory record 11 takes record 1's place at index 0.
        lists.MostViewed().Add(record(11));
        std::vector<CUID> expected = uidRange(1, 10);
        expected[0] = recordUid(11);
        QCOMPARE(uidsOf(lists.GetRecords(SmartListKind::MostViewed, m_records)), expected);
        // The stored rows are compared sorted, so only their set is checked after a replacement,
        // not their order.
        std::vector<CUID> stored = rows("MOSTVIEWEDTABLE");
        std::sort(stored.begin(), stored.end());
        std::sort(expected.begin(), expected.end());
        QCOMPARE(stored, expected);
        // Puts record 11 back to its initial 110, because m_records outlives this test.
        record(11)->SetViewCount(110);
    }

    void rowOfAnInvisibleRecordIsIgnoredAndKept()
    {
        TESSARIN_REQUIRE_SERVER();
        for (int n : { 99, 3 })
            QVERIFY(m_store->AddToList(userId(), SmartListKind::RecentlyModified, recordUid(n)));
        CSmartTypesMgr lists(m_store, userId());
        // Record 99 lies in the hidden group and has no entry in m_records, so only record 3 is
        // listed.
        QCOMPARE(uidsOf(lists.GetRecords(SmartListKind::RecentlyModified, m_records)),
                 std::vector<CUID> { recordUid(3) });
        // The hidden record's row stays in the table; reading does not prune it.
        QCOMPARE(rows("RECENTLYMODIFIEDTABLE"), (std::vector<CUID> { recordUid(99), recordUid(3) }));
    }

    void changesBeforeTheListIsReadStayInMemory()
    {
        TESSARIN_REQUIRE_SERVER();
        CSmartTypesMgr lists(m_store, userId());
        // No GetRecords has run, so the two events below change memory only.
        lists.OnRecordAdded(record(1));
        lists.OnRecordEdited(record(2));
        QVERIFY(rows("RECENTLYADDEDTABLE").empty());
        QVERIFY(rows("RECENTLYMODIFIEDTABLE").empty());
        QCOMPARE(lists.RecentlyAdded().GetCount(), std::size_t(1));
    }

    void deletedRecordLeavesTheListsWithItsRows()
    {
        TESSARIN_REQUIRE_SERVER();
        // Record 50 gets view count 0 and no group in memory; it exists only for this test.
        insertRecord(50, userId(), 0);
        auto gone = std::make_unique<CRecord>();
        gone->SetUID(recordUid(50));
        CRecord* goneRecord = m_records.AddRecord(std::move(gone));
        CSmartTypesMgr lists(m_store, userId());
        // Loads both lists so the events after it are written to the server.
        for (auto kind : { SmartListKind::RecentlyAdded, SmartListKind::RecentlyViewed })
            lists.GetRecords(kind, m_records);
        lists.OnRecordAdded(goneRecord);
        lists.OnRecordViewed(goneRecord);
        QCOMPARE(rows("RECENTLYADDEDTABLE"), std::vector<CUID> { recordUid(50) });

        // The record's row is removed before the event, in the order a real deletion would follow.
        safe().Exec("DELETE FROM RECORDTABLE WHERE RECORDID = '" + recordUid(50).ToString() + "'");
        // Drops the record from every list in memory and deletes its list rows on the server,
        // while the pointer is still valid.
        lists.OnRecordDeleted(goneRecord);
        m_records.MarkRecordRemoved(goneRecord);
        QCOMPARE(lists.RecentlyAdded().GetCount(), std::size_t(0));
        QCOMPARE(lists.RecentlyViewed().GetCount(), std::size_t(0));
        QVERIFY(rows("RECENTLYADDEDTABLE").empty());
        QVERIFY(rows("RECENTLYVIEWEDTABLE").empty());
    }

    void lostConnection_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("read") << "read";
        QTest::newRow("add") << "add";
        QTest::newRow("remove") << "remove";
        QTest::newRow("list load") << "load";
    }

    void lostConnection()
    {
        TESSARIN_REQUIRE_SERVER();
        QFETCH(QString, operation);
        // Plants one row while connected, so the check after reconnecting can show that the
        // failure removed nothing.
        QVERIFY(m_store->AddToList(userId(), SmartListKind::RecentlyViewed, recordUid(1)));
        // Built before the kill but not yet loaded, so the "load" row exercises the first load
        // failing.
        CSmartTypesMgr lists(m_store, userId());
        EventRecorder events;
        m_fixture.KillClientSessions();
        if (operation == "read") {
            QVERIFY(!m_store->ReadList(userId(), SmartListKind::RecentlyViewed));
        } else if (operation == "add") {
            QVERIFY(!m_store->AddToList(userId(), SmartListKind::RecentlyViewed, recordUid(2)));
        } else if (operation == "remove") {
            QVERIFY(!m_store->RemoveFromList(userId(), SmartListKind::RecentlyViewed, recordUid(1)));
        } else {
            // A failed load gives no records and leaves the list unloaded, so the GetRecords after
            // signing in reads the table again.
            QVERIFY(lists.GetRecords(SmartListKind::RecentlyViewed, m_records).empty());
            QVERIFY(!lists.RecentlyViewed().IsLoaded());
        }
        // Each failed operation reports exactly one code through the database-event hook.
        QCOMPARE(events.Codes(), std::vector<int> { 2013 });
        // The store's calls go through the shared connector, so signing in again restores them.
        m_fixture.SignIn();
        QCOMPARE(rows("RECENTLYVIEWEDTABLE"), std::vector<CUID> { recordUid(1) });
        if (operation == "load")
            QCOMPARE(uidsOf(lists.GetRecords(SmartListKind::RecentlyViewed, m_records)),
                     std::vector<CUID> { recordUid(1) });
    }
};

QTEST_GUILESS_MAIN(TestSmartListStore)
#include "TestSmartListStore.moc"
