/*
 * Unit tests for the smart lists (recently added, viewed, modified and most viewed), kept per user
 * and per kind, run against an in-memory store that counts reads and writes. Before each test,
 * init builds a fresh store and 15 records with generated identifiers. Tests drive either a single
 * CSmartType or CMostViewed directly, or a CSmartTypesMgr through its record events. They then
 * compare the entries in memory with the rows the store received. Loading happens through
 * GetRecords, and several tests check that nothing reaches the store before a list is loaded.
 */
#include "model/ItemLists.h"
#include "model/SmartTypes.h"

#include <QTest>
#include <algorithm>
#include <map>

namespace {

// The four server tables in memory: rows kept in insertion order, a row that is
// already there is not added twice (INSERT IGNORE on the real tables).
class InMemoryStore : public ISmartListStore
{
public:
    // Every call counts as a read, a failing one included; with failReads set it reports failure
    // instead of rows. Reading a user and kind with no rows returns an empty list, and operator[]
    // also creates that empty entry in the map.
    std::optional<std::vector<CUID>> ReadList(const std::string& userId, SmartListKind kind) override
    {
        ++reads;
        if (failReads)
            return std::nullopt;
        return rows[{ userId, kind }];
    }
    // The write is counted even when the identifier is already present, in which case the rows are
    // left as they are, so adding one record twice leaves one row.
    bool AddToList(const std::string& userId, SmartListKind kind, const CUID& recordId) override
    {
        ++writes;
        auto& list = rows[{ userId, kind }];
        if (std::find(list.begin(), list.end(), recordId) == list.end())
            list.push_back(recordId);
        return true;
    }
    // Removes every row matching the identifier; the write is counted even when none matched.
    bool RemoveFromList(const std::string& userId, SmartListKind kind, const CUID& recordId) override
    {
        ++writes;
        auto& list = rows[{ userId, kind }];
        list.erase(std::remove(list.begin(), list.end(), recordId), list.end());
        return true;
    }

    // Lets tests arrange or inspect a table without moving the read and write counters.
    std::vector<CUID>& table(const std::string& userId, SmartListKind kind) { return rows[{ userId, kind }]; }

    std::map<std::pair<std::string, SmartListKind>, std::vector<CUID>> rows;
    int reads = 0;
    int writes = 0;
    bool failReads = false;
};

const std::string kUser = "00AB000000000001";

// Keeps the order of the records, so the result can be compared directly with stored rows.
std::vector<CUID> uidsOf(const std::vector<CRecord*>& records)
{
    std::vector<CUID> uids;
    for (const CRecord* r : records)
        uids.push_back(r->GetUID());
    return uids;
}

} // namespace

class TestSmartTypes : public QObject
{
    Q_OBJECT

private:
    // Shared so that every list and manager under test uses this one store, whose counters the
    // test reads afterwards.
    std::shared_ptr<InMemoryStore> m_store;
    std::unique_ptr<CRecordList> m_records;

    CRecord* recordAt(std::size_t i) const { return m_records->GetRecord(i); }

    // Gives records first to first + count - 1 in order; recordsFrom(1, 10) gives records 1 to 10.
    std::vector<CRecord*> recordsFrom(std::size_t first, std::size_t count) const
    {
        std::vector<CRecord*> list;
        for (std::size_t i = first; i < first + count; ++i)
            list.push_back(recordAt(i));
        return list;
    }

    // A loaded list (read from an empty server table).
    void load(CSmartType& list) const
    {
        // In every caller the table is still empty here, so the read succeeds with no rows and the
        // list becomes loaded; only then do later adds show up in the store.
        std::vector<CRecord*> ignored;
        list.GetRecords(*m_records, ignored);
        QVERIFY(list.IsLoaded());
    }

private slots:
    void init()
    {
        // QtTest runs init before each test function, so every test starts with zero counters,
        // empty tables and 15 new records.
        m_store = std::make_shared<InMemoryStore>();
        m_records = std::make_unique<CRecordList>();
        for (int i = 0; i < 15; ++i) {
            auto record = std::make_unique<CRecord>();
            record->SetUID(GenerateUID());
            record->SetFieldText(0, "record " + std::to_string(i));
            m_records->AddRecord(std::move(record));
        }
    }

    // The eleventh view overflows the ten entries and drops record 0, viewed first; the rest keep
    // their viewing order both in memory and in the stored rows.
    void elevenViewsKeepTheTenMostRecent()
    {
        CSmartTypesMgr manager(m_store, kUser);
        load(manager.RecentlyViewed());
        for (std::size_t i = 0; i < 11; ++i)
            manager.OnRecordViewed(recordAt(i));
        const auto shown = manager.GetRecords(SmartListKind::RecentlyViewed, *m_records);
        QCOMPARE(shown, recordsFrom(1, 10));
        QCOMPARE(m_store->table(kUser, SmartListKind::RecentlyViewed), uidsOf(recordsFrom(1, 10)));
    }

    void aListedRecordKeepsItsPlace()
    {
        CSmartType list(SmartListKind::RecentlyViewed, m_store, kUser);
        load(list);
        list.Add(recordAt(0));
        list.Add(recordAt(1));
        // Captured before re-adding record 0, which must neither move it nor write anything.
        const int writes = m_store->writes;
        list.Add(recordAt(0));
        QCOMPARE(list.GetEntries(), (std::vector<CRecord*> { recordAt(0), recordAt(1) }));
        QCOMPARE(m_store->writes, writes);
    }

    void containsComparesIdentifiers()
    {
        CSmartType list(SmartListKind::RecentlyAdded, m_store, kUser);
        list.Add(recordAt(0));
        // A separate record object with the same identifier counts as contained, so membership
        // goes by identifier, not pointer; this list is never loaded.
        CRecord sameId;
        sameId.SetUID(recordAt(0)->GetUID());
        QVERIFY(list.Contains(&sameId));
        QVERIFY(!list.Contains(recordAt(1)));
        QVERIFY(!list.Contains(nullptr));
    }

    void changesBeforeLoadingStayInMemory()
    {
        // Never loaded: twelve adds keep only the last ten (records 2 to 11) in memory and nothing
        // is written.
        CSmartType list(SmartListKind::RecentlyModified, m_store, kUser);
        for (std::size_t i = 0; i < 12; ++i)
            list.Add(recordAt(i));
        QCOMPARE(list.GetEntries(), recordsFrom(2, 10));
        QCOMPARE(m_store->writes, 0);
        QVERIFY(m_store->table(kUser, SmartListKind::RecentlyModified).empty());
    }

    void loadingSkipsUnknownAndRemovedRecordsAndWritesNothing()
    {
        // Four rows: record 3, an identifier no record has, record 5 (marked removed next) and
        // record 4; only 3 and 4 should show, in stored order.
        m_store->table(kUser, SmartListKind::RecentlyAdded)
            = { recordAt(3)->GetUID(), CUID::FromString("DEAD00000000BEEF"), recordAt(5)->GetUID(),
                recordAt(4)->GetUID() };
        m_records->MarkRecordRemoved(recordAt(5));
        CSmartTypesMgr manager(m_store, kUser);
        const auto shown = manager.GetRecords(SmartListKind::RecentlyAdded, *m_records);
        QCOMPARE(shown, (std::vector<CRecord*> { recordAt(3), recordAt(4) }));
        QCOMPARE(m_store->writes, 0);
        QCOMPARE(m_store->reads, 1);
        // Loaded once: a second display reads nothing.
        manager.GetRecords(SmartListKind::RecentlyAdded, *m_records);
        QCOMPARE(m_store->reads, 1);
        // The rows of records the user cannot see stay on the server.
        QCOMPARE(m_store->table(kUser, SmartListKind::RecentlyAdded).size(), std::size_t(4));
    }

    void aFailedReadIsRetriedAndWritesNothingMeanwhile()
    {
        // The first read fails, so the list stays unloaded and the add that follows must stay in
        // memory.
        m_store->failReads = true;
        CSmartType list(SmartListKind::RecentlyViewed, m_store, kUser);
        std::vector<CRecord*> out;
        list.GetRecords(*m_records, out);
        QVERIFY(!list.IsLoaded());
        list.Add(recordAt(0));
        QCOMPARE(m_store->writes, 0);
        m_store->failReads = false;
        out.clear();
        // Once the read succeeds, the result still holds record 0 although its table stayed empty,
        // so the add made in memory survives loading.
        list.GetRecords(*m_records, out);
        QVERIFY(list.IsLoaded());
        QCOMPARE(out, (std::vector<CRecord*> { recordAt(0) }));
    }

    // A newcomer displaces an entry only with a count strictly above the smallest listed count; a
    // tie at 3 is not enough.
    void mostViewedReplacesOnlyForAHigherCount_data()
    {
        QTest::addColumn<qint64>("newCount");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("equal to the smallest") << qint64(3) << false;
        QTest::newRow("below the smallest") << qint64(1) << false;
        QTest::newRow("above the smallest") << qint64(4) << true;
    }
    void mostViewedReplacesOnlyForAHigherCount()
    {
        QFETCH(qint64, newCount);
        QFETCH(bool, replaced);
        // Counts 10, 3, 9, 3, 8, ...: the smallest (3) twice, at positions 1 and 3.
        const int64_t counts[] = { 10, 3, 9, 3, 8, 7, 6, 5, 12, 11 };
        CMostViewed list(m_store, kUser);
        load(list);
        for (std::size_t i = 0; i < 10; ++i) {
            recordAt(i)->SetViewCount(counts[i]);
            list.Add(recordAt(i));
        }
        CRecord* newcomer = recordAt(10);
        newcomer->SetViewCount(newCount);
        list.Add(newcomer);

        std::vector<CRecord*> expected = recordsFrom(0, 10);
        // With count 4, record 1, tied at 3 but earlier, is kept, and no other entry shifts.
        if (replaced)
            expected[3] = newcomer; // the last of the least viewed, at its position
        QCOMPARE(list.GetEntries(), expected);
        // The newcomer's row replaces record 3's row only on replacement, and the table holds ten
        // rows either way.
        auto stored = m_store->table(kUser, SmartListKind::MostViewed);
        QCOMPARE(std::find(stored.begin(), stored.end(), newcomer->GetUID()) != stored.end(), replaced);
        QCOMPARE(std::find(stored.begin(), stored.end(), recordAt(3)->GetUID()) != stored.end(), !replaced);
        QCOMPARE(stored.size(), std::size_t(10));
    }

    void mostViewedFillsUpFirst()
    {
        CMostViewed list(m_store, kUser);
        // A count of 0 still gets in while the list has room.
        recordAt(0)->SetViewCount(0);
        list.Add(recordAt(0));
        QCOMPARE(list.GetCount(), std::size_t(1));
        QCOMPARE(list.GetListKind(), SmartListKind::MostViewed);
    }

    void deletingARecordTouchesOnlyMemory()
    {
        CSmartTypesMgr manager(m_store, kUser);
        for (auto kind : { SmartListKind::RecentlyAdded, SmartListKind::RecentlyViewed,
                           SmartListKind::RecentlyModified, SmartListKind::MostViewed })
            load(manager.List(kind));
        CRecord* record = recordAt(2);
        manager.OnRecordAdded(record);
        manager.OnRecordEdited(record);
        manager.OnRecordViewed(record);
        for (auto kind : { SmartListKind::RecentlyAdded, SmartListKind::RecentlyViewed,
                           SmartListKind::RecentlyModified, SmartListKind::MostViewed })
            QCOMPARE(manager.List(kind).GetCount(), std::size_t(1));
        // Deletion must clear the record from all four lists in memory without a store write, so
        // its rows stay on the server.
        const int writes = m_store->writes;
        manager.OnRecordDeleted(record);
        for (auto kind : { SmartListKind::RecentlyAdded, SmartListKind::RecentlyViewed,
                           SmartListKind::RecentlyModified, SmartListKind::MostViewed })
            QCOMPARE(manager.List(kind).GetCount(), std::size_t(0));
        QCOMPARE(m_store->writes, writes);
    }

    void eachEventFeedsItsLists()
    {
        CSmartTypesMgr manager(m_store, kUser);
        manager.OnRecordAdded(recordAt(0));
        manager.OnRecordEdited(recordAt(1));
        // A view feeds two lists: recently viewed and most viewed.
        manager.OnRecordViewed(recordAt(2));
        QCOMPARE(manager.RecentlyAdded().GetEntries(), (std::vector<CRecord*> { recordAt(0) }));
        QCOMPARE(manager.RecentlyModified().GetEntries(), (std::vector<CRecord*> { recordAt(1) }));
        QCOMPARE(manager.RecentlyViewed().GetEntries(), (std::vector<CRecord*> { recordAt(2) }));
        QCOMPARE(manager.MostViewed().GetEntries(), (std::vector<CRecord*> { recordAt(2) }));
    }

    void listsOfUsersAndKindsAreSeparate()
    {
        // Two managers share one store under different user identifiers.
        CSmartTypesMgr alice(m_store, kUser);
        CSmartTypesMgr bob(m_store, "00AB000000000002");
        load(alice.RecentlyViewed());
        load(bob.RecentlyModified());
        alice.OnRecordViewed(recordAt(0));
        bob.OnRecordEdited(recordAt(1));
        QCOMPARE(m_store->table(kUser, SmartListKind::RecentlyViewed).size(), std::size_t(1));
        // The second user's edit lands only under that user's identifier, leaving the first user's
        // recently-modified table empty.
        QCOMPARE(m_store->table(kUser, SmartListKind::RecentlyModified).size(), std::size_t(0));
        QCOMPARE(m_store->table("00AB000000000002", SmartListKind::RecentlyModified).size(), std::size_t(1));
    }

    void resetReturnsToUnloaded()
    {
        CSmartType list(SmartListKind::RecentlyViewed, m_store, kUser);
        load(list);
        list.Add(recordAt(0));
        // Reset drops the entries in memory and the loaded state, but the row written by the
        // earlier add stays in the store.
        list.Reset();
        QVERIFY(!list.IsLoaded());
        QCOMPARE(list.GetCount(), std::size_t(0));
        std::vector<CRecord*> out;
        list.GetRecords(*m_records, out);
        QCOMPARE(out, (std::vector<CRecord*> { recordAt(0) })); // read back from the server
    }
};

// Builds a main that runs the tests without creating a Qt application object.
QTEST_APPLESS_MAIN(TestSmartTypes)
#include "TestSmartTypes.moc"
