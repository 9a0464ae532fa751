/*
 * Tests how CDatabaseObj loads a safe for the signed-in client: which types, groups and records it
 * reads, in what order, and how it behaves when the load lock is held or the connection is lost.
 * Each test builds a fresh safe through ItemStoreFixture with FreshSafe, which also writes records
 * through the object's CItemWriter. It then loads again into a new CDatabaseObj with Load. Some
 * tests replace the connector's current user, which cleanup restores afterwards. LockHolder holds
 * the load lock from a separate shell process so that the timeout path can be exercised.
 */
#include "ItemStoreFixture.h"
#include "TestItems.h"
#include "SafeSeeder.h"
#include "model/Cp1252.h"
#include "storage/DatabaseObj.h"
#include "storage/ItemWriter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <algorithm>

namespace {

// Master password for the cases that need an encrypted safe; an empty std::string stands for a
// safe without one.
const std::string kMaster = "Correct Horse 42";

// Returns the record identifiers in list order, so comparing with m_visible checks both membership
// and order.
std::vector<CUID> RecordIds(const CRecordList& records)
{
    std::vector<CUID> ids;
    for (const CRecord* record : records.Records())
        ids.push_back(record->GetUID());
    return ids;
}

// The records of the visible groups, group by group in the order the user's
// groups come; within a group in the server's order (by identifier).
std::vector<CUID> InLoadOrder(const std::vector<std::pair<CUID, CUID>>& groupAndRecord)
{
    // Groups missing from VisibleGroupIds are dropped, so Other's three records never reach the
    // result. With three records in each of Team, Other and Personal, the result holds six
    // identifiers.
    std::vector<CUID> ids;
    for (const std::string& group : CDatabaseObj::VisibleGroupIds()) {
        std::vector<CUID> ofGroup;
        for (const auto& [groupId, recordId] : groupAndRecord) {
            if (groupId == CUID::FromString(group))
                ofGroup.push_back(recordId);
        }
        // The sort reproduces the by-identifier order within a group, whatever order the records
        // were written in.
        std::sort(ofGroup.begin(), ofGroup.end());
        ids.insert(ids.end(), ofGroup.begin(), ofGroup.end());
    }
    return ids;
}

// Holds the load lock from another process until destroyed.
class LockHolder
{
public:
    // The script gets the lock path as $0. It opens descriptor 9 for append, which creates the
    // file if needed, and locks it. It then prints "held" and replaces itself with sleep, so the
    // descriptor and the lock pass to the sleeping process.
    LockHolder()
    {
        // The shell becomes the sleeping process that holds the lock, so killing
        // it releases the lock and leaves nothing behind.
        m_process.start("sh",
                        { "-c", "exec 9>>\"$0\" && flock --exclusive 9 && echo held && exec sleep 60",
                          QString::fromStdString(CDatabaseObj::LoadLockPath()) });
        // True only once "held" has been printed within five seconds; if flock fails or is
        // missing, nothing is printed and IsHolding reports false.
        m_started = m_process.waitForReadyRead(5000);
    }
    ~LockHolder()
    {
        // Killing the process closes descriptor 9, which frees the lock; waiting for it to finish
        // makes sure the lock is gone before the caller tries to load again.
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool IsHolding() const { return m_started; }

private:
    QProcess m_process;
    bool m_started = false;
};

} // namespace

// Each slot works against a real server and safe; m_safe persists across slots, while m_database
// is rebuilt by every FreshSafe and Load.
class TestDatabaseObj : public QObject
{
    Q_OBJECT

private:
    ItemStoreFixture m_safe;
    std::unique_ptr<CDatabaseObj> m_database;
    CUID m_teamId, m_otherId, m_personalId;
    // Six identifiers after FreshSafe: three for Team and three for the personal group, ordered as
    // InLoadOrder gives them.
    std::vector<CUID> m_visible; // records the client sees, in load order

    // A safe with a group of the client's ("Team"), a group it is not in
    // ("Other"), the client's personal group, and records in each.
    void FreshSafe(const std::string& master)
    {
        // The Team group is created with the client as a member and Other without, which is what
        // makes Other invisible.
        m_safe.Create(master);
        m_teamId = CUID::FromString(m_safe.AddGroup("Team", true));
        m_otherId = CUID::FromString(m_safe.AddGroup("Other", false));
        // The personal group shares its identifier with the client user.
        m_personalId = CUID::FromString(m_safe.UserId());
        m_database = std::make_unique<CDatabaseObj>();
        // Loads first so that the types list and the writer are ready before any record is
        // written.
        QCOMPARE(m_database->LoadDatabase(), 0);
        CItemWriter& writer = m_database->GetItemWriter();
        const CTypeItem* type = m_database->GetTypes().GetType(1);
        std::vector<std::pair<CUID, CUID>> written;
        for (const CUID& group : { m_teamId, m_otherId, m_personalId }) {
            // Three records per group gives nine rows in the safe, of which six are visible.
            for (int i = 0; i < 3; ++i) {
                auto record = MakeRecord(group, type, "record " + std::to_string(i));
                QVERIFY(writer.AddRecord(*record));
                written.emplace_back(group, record->GetUID());
            }
        }
        m_visible = InLoadOrder(written);
        // QCOMPARE only returns from FreshSafe, so a mismatch here ends this helper and QTest then
        // reports the failure for the test.
        QCOMPARE(m_visible.size(), std::size_t(6));
    }

    int Load()
    {
        // A new object on every call, so nothing from an earlier load carries over; any pointer
        // into the old object's lists is invalid after this.
        m_database = std::make_unique<CDatabaseObj>();
        return m_database->LoadDatabase();
    }

private slots:
    void initTestCase() { TESSARIN_REQUIRE_SERVER(); }

    // Tests that sign in another user object put the fixture's user back, also
    // when they fail: the connector must not keep a pointer to their local one.
    void cleanup()
    {
        if (m_safe.User())
            m_safe.RefreshUser();
    }

    void loadsWhatTheUserSees_data()
    {
        QTest::addColumn<std::string>("master");
        QTest::newRow("no master password") << std::string();
        QTest::newRow("master password") << kMaster;
    }
    void loadsWhatTheUserSees()
    {
        QFETCH(std::string, master);
        FreshSafe(master);
        // Load result 0 means success throughout these tests.
        QCOMPARE(Load(), 0);
        QCOMPARE(m_database->GetMasterPassword(), master);
        const auto connector = CDBConnector::GetInstance();
        // The connector's reader and writer are encrypted exactly when the safe has a master
        // password.
        QCOMPARE(connector->GetReader()->IsEncrypted(), !master.empty());
        QCOMPARE(connector->GetWriter()->IsEncrypted(), !master.empty());

        // Every type, sorted by name; the built-in "Unfiled" keeps its all-zero identifier.
        const CTypesList& types = m_database->GetTypes();
        QCOMPARE(int64_t(types.GetCount()), m_safe.Count("SELECT COUNT(*) FROM TYPETABLE"));
        const CBaseItem* unfiled = types.LookupUID(CUID());
        QVERIFY(unfiled);
        QCOMPARE(unfiled->GetName(), std::string("Unfiled"));
        // Checks each adjacent pair case-insensitively; starting at 1 keeps the loop from running
        // on an empty list.
        for (std::size_t i = 1; i < types.GetCount(); ++i)
            QVERIFY(Cp1252::CompareNoCase(types.GetAt(i - 1)->GetName(), types.GetAt(i)->GetName()) <= 0);

        // The client's groups (the personal one once), not the other group.
        const CCategoryList& groups = m_database->GetGroups();
        // Team and the personal group; Other is filtered out even though it exists in the safe.
        QCOMPARE(groups.GetCount(), std::size_t(2));
        QVERIFY(groups.FindGroup(m_teamId));
        QVERIFY(groups.FindGroup(m_personalId));
        QVERIFY(!groups.FindGroup(m_otherId));
        QCOMPARE(groups.FindGroup(m_teamId)->GetName(), std::string("Team"));
        QCOMPARE(groups.FindGroup(m_personalId)->GetName(),
                 "Personal-" + std::string(ItemStoreFixture::kClientName));
        // The member list is filled in during the load; the client is Team's only member.
        QCOMPARE(groups.FindGroup(m_teamId)->GetMembers(), std::vector<std::string>({ m_safe.UserId() }));

        // Their records, group by group in the order the user's groups come.
        QCOMPARE(RecordIds(m_database->GetRecords()), m_visible);
        // The expected texts below are those MakeRecord wrote for this record, read back through
        // the load.
        const CRecord* record = m_database->GetRecords().GetRecord(0);
        QVERIFY(record->GetFieldText(0).starts_with("record "));
        QCOMPARE(record->GetFieldText(1), record->GetFieldText(0) + " value 2 \xE9\x80\xFF");
        QCOMPARE(record->GetFieldText(9), std::string("July 29, 2011"));
        QCOMPARE(record->GetNote(), record->GetFieldText(0) + " note\r\nsecond line");
        const CTypeItem* type = types.FindType(record->GetTypeUID());
        QVERIFY(type);
        // A record with no layout of its own takes its icon and masks from its type.
        QCOMPARE(record->GetIcon(), type->GetIcon());
        QCOMPARE(record->GetMasks(), type->GetMasks());
        // A plain load leaves the second record and group lists untouched and empty.
        QVERIFY(m_database->GetSecondRecords().IsEmpty());
        QVERIFY(m_database->GetSecondGroups().IsEmpty());
    }

    // A safe made by an earlier admin tool also lists the user as a member of the
    // personal group; that group and its records still come once.
    void personalGroupOnceWithAMembershipRow_data()
    {
        QTest::addColumn<bool>("membershipRow");
        QTest::newRow("personal group reached by the user's identifier") << false;
        QTest::newRow("and also by a membership row") << true;
    }
    void personalGroupOnceWithAMembershipRow()
    {
        QFETCH(bool, membershipRow);
        FreshSafe(std::string());
        if (membershipRow) {
            // Adds a row that pairs the user's identifier with itself, so the personal group is
            // now reached twice: by the user's identifier and by membership.
            m_safe.Safe().Exec("INSERT INTO USERGROUPTABLE VALUES('" + m_safe.UserId() + "', '"
                               + m_safe.UserId() + "')");
            // The fixture's user must be refreshed to pick up the new group identifier before the
            // load reads it.
            m_safe.RefreshUser();
            QVERIFY(m_safe.User()->HasGroupId(m_safe.UserId()));
        }
        QCOMPARE(Load(), 0);
        const CCategoryList& groups = m_database->GetGroups();
        QCOMPARE(groups.GetCount(), std::size_t(2));
        std::size_t personal = 0;
        for (std::size_t i = 0; i < groups.GetCount(); ++i)
            personal += groups.GetAt(i)->GetUID() == m_personalId ? 1 : 0;
        QCOMPARE(personal, std::size_t(1));
        std::size_t personalRecords = 0;
        for (const CRecord* record : m_database->GetRecords().Records())
            personalRecords += record->GetGroupUID() == m_personalId ? 1 : 0;
        // Three records for the personal group, not six, shows its records were not loaded twice.
        QCOMPARE(personalRecords, std::size_t(3));
        QCOMPARE(m_database->GetRecords().GetCount(), std::size_t(6));
    }

    void ownFieldLayoutsAndAttachments()
    {
        FreshSafe(kMaster);
        CItemWriter& writer = m_database->GetItemWriter();
        const CTypeItem* type = m_database->GetTypes().GetType(1);
        auto custom = MakeRecord(m_teamId, type, "custom");
        // Overrides the label of field 2 and the icon and masks, then updates the custom flag so
        // that the record is stored with its own layout.
        custom->SetFieldLabel(2, type, "PIN");
        custom->SetIcon(1002);
        custom->SetMasks(0x0300);
        custom->UpdateCustomFlag(type);
        QVERIFY(writer.AddRecord(*custom));
        auto attached = MakeRecord(m_teamId, type, "attached");
        attached->SetAttachmentName("contract.pdf");
        attached->SetAttachmentKey("AbCdEfGh12345678");
        QVERIFY(writer.AddRecord(*attached));
        // The load reads only the attachment's name and key, so the attachment data itself plays
        // no part.
        QVERIFY(writer.SaveAttachment(*attached, "ignored data"));
        // Rows whose record flag is clear are left alone, as are flags without rows.
        auto stale = MakeRecord(m_teamId, type, "stale");
        stale->SetFieldLabel(0, type, "Stale label");
        stale->SetIcon(1003);
        stale->UpdateCustomFlag(type);
        QVERIFY(writer.AddRecord(*stale));
        // Clearing HASCUSTOMFIELD makes the load ignore the stored layout rows. Setting
        // HASATTACHMENT with no attachment row checks that a flag alone produces no attachment.
        m_safe.Safe().Exec("UPDATE RECORDTABLE SET HASCUSTOMFIELD=0, HASATTACHMENT=1 WHERE RECORDID="
                           + Quoted(stale->GetUID()));

        // The identifier is kept because Load destroys the old object and its types list, which
        // leaves the type pointer dangling.
        const CUID typeId = type->GetUID();
        QCOMPARE(Load(), 0);
        type = m_database->GetTypes().FindType(typeId);
        QVERIFY(type);
        const CRecordList& records = m_database->GetRecords();
        const CRecord* loaded = records.FindRecordByUID(custom->GetUID());
        QVERIFY(loaded && loaded->HasCustomFields());
        QCOMPARE(loaded->GetIcon(), uint16_t(1002));
        QCOMPARE(loaded->GetMasks(), uint16_t(0x0300));
        QCOMPARE(loaded->GetCustomLabel(2), std::string("PIN"));
        // Labels equal to the type's are no custom labels.
        QCOMPARE(loaded->GetCustomLabel(0), std::string());
        // Without a custom label, field 0 falls back to the type's text.
        QCOMPARE(loaded->GetFieldLabel(0, type, false), type->GetFieldText(0));

        loaded = records.FindRecordByUID(attached->GetUID());
        QVERIFY(loaded);
        QCOMPARE(loaded->GetAttachmentName(), std::string("contract.pdf"));
        QCOMPARE(loaded->GetAttachmentKey(), std::string("AbCdEfGh12345678"));

        loaded = records.FindRecordByUID(stale->GetUID());
        QVERIFY(loaded);
        QVERIFY(!loaded->HasCustomFields());
        QVERIFY(!loaded->HasCustomLabels());
        // Its stored icon is ignored as well: the icon comes from the type.
        QCOMPARE(loaded->GetIcon(), type->GetIcon());
        QVERIFY(!loaded->HasAttachment());

        // The same through the readers on their own.
        CRecord alone;
        alone.SetUID(custom->GetUID());
        QCOMPARE(m_database->LoadCustomFields(alone, type), 0);
        QCOMPARE(alone.GetCustomLabel(2), std::string("PIN"));
        QCOMPARE(alone.GetIcon(), uint16_t(1002));
        alone.SetUID(attached->GetUID());
        QCOMPARE(m_database->LoadAttachmentInfo(alone), 0);
        QCOMPARE(alone.GetAttachmentName(), std::string("contract.pdf"));
    }

    void recordsKeepTheirStoredType()
    {
        FreshSafe(std::string());
        CItemWriter& writer = m_database->GetItemWriter();
        // A record without a type is stored under the same type identifier as the query counts,
        // exactly once.
        auto untyped = MakeRecord(m_teamId, nullptr, "untyped");
        QVERIFY(writer.AddRecord(*untyped));
        QCOMPARE(m_safe.Count("SELECT COUNT(*) FROM RECORDTABLE WHERE TYPEUID='0000000000000000'"), 1);

        // A type that is gone from the list (deleted meanwhile): the record stays,
        // with no type attached and the default icon.
        auto lost = std::make_unique<CTypeItem>();
        lost->SetUID(GenerateUID());
        lost->SetName("Short-lived");
        lost->SetIcon(12);
        lost->SetMasks(3);
        // The type is written to the safe, so after Load it is in the regular list; the copy below
        // leaves it out to simulate a deleted type.
        QVERIFY(writer.AddType(*lost));
        auto orphan = MakeRecord(m_teamId, lost.get(), "orphan");
        QVERIFY(writer.AddRecord(*orphan));
        QCOMPARE(Load(), 0);
        CTypesList without;
        for (const CTypeItem* type : m_database->GetTypes().Types()) {
            if (type->GetUID() != lost->GetUID()) {
                auto copy = std::make_unique<CTypeItem>();
                // The list owns its items, so each type is copied; InsertSorted keeps the copies
                // in name order as LoadRecords expects.
                copy->CopyFrom(*type);
                without.InsertSorted(std::move(copy));
            }
        }
        CRecordList records;
        QCOMPARE(m_database->LoadRecords(records, without), 0);
        const CRecord* loaded = records.FindRecordByUID(orphan->GetUID());
        QVERIFY(loaded);
        // The stored type identifier survives, even though no such type exists in the list passed
        // in.
        QCOMPARE(loaded->GetTypeUID(), lost->GetUID());
        QCOMPARE(loaded->GetIcon(), kDefaultIcon);
        QCOMPARE(loaded->GetMasks(), uint16_t(0));

        loaded = m_database->GetRecords().FindRecordByUID(untyped->GetUID());
        QVERIFY(loaded);
        QVERIFY(loaded->GetTypeUID().IsNull());
        // A null type identifier resolves to the built-in Unfiled type by name.
        QCOMPARE(m_database->GetTypes().GetNameOf(loaded->GetTypeUID()), std::string("Unfiled"));
        QVERIFY(m_database->GetTypes().LookupUID(CUID()));
    }

    void blankRecordsVanish()
    {
        FreshSafe(kMaster);
        // A record with a group and a note but no type or fields.
        auto blank = std::make_unique<CRecord>();
        blank->SetUID(GenerateUID());
        blank->SetGroupUID(m_teamId);
        blank->SetNote("only a note");
        QVERIFY(m_database->GetItemWriter().AddRecord(*blank));
        QCOMPARE(Load(), 0);
        // The load skips it, and the other six come through unchanged.
        QVERIFY(!m_database->GetRecords().FindRecordByUID(blank->GetUID()));
        QCOMPARE(RecordIds(m_database->GetRecords()), m_visible);
        // Skipping is read-only: the row is still in the safe.
        QCOMPARE(m_safe.Count("SELECT COUNT(*) FROM RECORDTABLE WHERE RECORDID=" + Quoted(blank->GetUID())),
                 1);
    }

    void groupsOfTheUser_data()
    {
        QTest::addColumn<QString>("user");
        QTest::newRow("in no group") << "no groups";
        QTest::newRow("no current user") << "none";
        QTest::newRow("member of a deleted group") << "deleted group";
        QTest::newRow("malformed group identifier") << "malformed";
        QTest::newRow("lower-case group identifier") << "lower case";
    }
    void groupsOfTheUser()
    {
        QFETCH(QString, user);
        FreshSafe(std::string());
        CUserItem nobody;
        // A user unknown to the safe, so it has no personal group; only the group identifiers
        // given to it below can make anything visible.
        nobody.SetUserId("00FF00FF00FF00FF");
        nobody.SetUserName("nobody");
        std::size_t groups = 0;
        // The expected count of visible groups stays 0 except where a valid Team identifier is
        // among the user's groups.
        if (user == "none") {
            CDBConnector::GetInstance()->SetCurrentUser(nullptr);
        } else {
            if (user == "deleted group") {
                nobody.AddGroupId("0102030405060708");
            } else if (user == "malformed") {
                // A quoted string in place of an identifier must match no group; the real Team
                // identifier next to it still loads, which gives one group.
                nobody.AddGroupId("' OR '1'='1");
                nobody.AddGroupId(m_teamId.ToString());
                groups = 1;
            } else if (user == "lower case") {
                // The lower-case form of Team's identifier still finds the group.
                nobody.AddGroupId(QString::fromStdString(m_teamId.ToString()).toLower().toStdString());
                groups = 1;
            }
            CDBConnector::GetInstance()->SetCurrentUser(&nobody);
        }
        QCOMPARE(Load(), 0);
        // Types do not depend on the user, so all of them load in every case, even with no current
        // user.
        QCOMPARE(int64_t(m_database->GetTypes().GetCount()), m_safe.Count("SELECT COUNT(*) FROM TYPETABLE"));
        QCOMPARE(m_database->GetGroups().GetCount(), groups);
        // Each visible group brings its three records.
        QCOMPARE(m_database->GetRecords().GetCount(), groups * 3);
        // Restores the fixture's user on success; on failure, cleanup does it.
        m_safe.RefreshUser();
    }

    // Groups and records come in the order of the user's groups, whatever the
    // order of their identifiers.
    void loadOrderFollowsTheUsersGroups_data()
    {
        QTest::addColumn<bool>("reversed");
        QTest::newRow("identifier order") << false;
        QTest::newRow("reversed identifier order") << true;
    }
    void loadOrderFollowsTheUsersGroups()
    {
        QFETCH(bool, reversed);
        FreshSafe(std::string());
        // Includes Other, so this user sees all three groups.
        std::vector<CUID> ids = { m_teamId, m_personalId, m_otherId };
        std::sort(ids.begin(), ids.end());
        if (reversed)
            std::reverse(ids.begin(), ids.end());
        CUserItem user;
        user.SetUserId(m_safe.UserId());
        user.SetUserName(ItemStoreFixture::kClientName);
        for (const CUID& id : ids)
            user.AddGroupId(id.ToString());
        // The connector keeps a pointer to this local user until RefreshUser restores the
        // fixture's user.
        CDBConnector::GetInstance()->SetCurrentUser(&user);
        QCOMPARE(Load(), 0);
        std::vector<CUID> groupsInOrder;
        for (const CRecord* record : m_database->GetRecords().Records()) {
            // Collapses consecutive records of the same group into one entry. Each group appears
            // once only if its records are contiguous, and the entries must follow the user's
            // group order.
            if (groupsInOrder.empty() || groupsInOrder.back() != record->GetGroupUID())
                groupsInOrder.push_back(record->GetGroupUID());
        }
        QCOMPARE(groupsInOrder, ids);
        // All nine records and three groups, because this user is in Other too.
        QCOMPARE(m_database->GetRecords().GetCount(), std::size_t(9));
        QCOMPARE(m_database->GetGroups().GetCount(), std::size_t(3));
        m_safe.RefreshUser();
    }

    // Thousands of records pass through the decoding in many batches, on a
    // second thread or on the reading one; every one comes out whole, in
    // order, with what belongs to it.
    void largeSafe_data()
    {
        QTest::addColumn<bool>("decodeThread");
        QTest::newRow("second thread") << true;
        QTest::newRow("reading thread") << false;
    }
    void largeSafe()
    {
        QFETCH(bool, decodeThread);
        FreshSafe(kMaster);
        CSyntheticOptions options;
        // Seeding is deterministic for seed 7, adding 6000 records over three groups that the
        // client is a member of.
        options.records = 6000;
        options.groups = 3;
        options.members = { ItemStoreFixture::kClientName };
        options.seed = 7;
        SafeSeeder::SeedSynthetic(m_safe.Safe().Admin(), options);
        // Seeding runs through the admin connection, which is then switched back to the safe.
        // RefreshUser picks up the client's new group memberships before loading.
        m_safe.Safe().Admin().UseSafe();
        m_safe.RefreshUser();
        m_database = std::make_unique<CDatabaseObj>();
        // Must be set before LoadDatabase, as the choice applies to that load's decoding.
        m_database->SetDecodeThread(decodeThread);
        QCOMPARE(m_database->LoadDatabase(), 0);

        const CRecordList& records = m_database->GetRecords();
        // The seeded records plus the six from FreshSafe.
        QCOMPARE(int64_t(records.GetCount()), 6000 + int64_t(m_visible.size()));
        std::size_t custom = 0, attached = 0;
        std::vector<std::string> groupOrder;
        CUID previous;
        for (const CRecord* record : records.Records()) {
            const std::string group = record->GetGroupUID().ToString();
            if (groupOrder.empty() || groupOrder.back() != group) {
                groupOrder.push_back(group);
                // A new group starts a fresh ascending check, because identifiers only rise within
                // a group.
                previous = CUID();
            }
            QVERIFY(previous < record->GetUID());
            previous = record->GetUID();
            custom += record->HasCustomFields() ? 1 : 0;
            attached += record->HasAttachment() ? 1 : 0;
            const std::string& first = record->GetFieldText(0);
            if (!first.starts_with("Account "))
                continue;
            // "Account " is eight characters long. For "Account 17 x", find gives 10 and the
            // length is 2, so number is "17" and field 1 must be "user17". With no later space,
            // find returns npos and substr takes the rest.
            const std::string number = first.substr(8, first.find(' ', 8) - 8);
            QCOMPARE(record->GetFieldText(1), "user" + number);
            // A date field with ", 202" shows that field 9 was decoded as the same record's data
            // rather than taken from another record.
            QVERIFY(record->GetFieldText(9).find(", 202") != std::string::npos);
        }
        // Groups appear as single runs in the order VisibleGroupIds gives.
        QCOMPARE(groupOrder, CDatabaseObj::VisibleGroupIds());
        QCOMPARE(int64_t(custom), m_safe.Count("SELECT COUNT(*) FROM RECORDTABLE WHERE HASCUSTOMFIELD = 1"));
        QCOMPARE(int64_t(attached), m_safe.Count("SELECT COUNT(*) FROM ATTACHMENTTABLE"));
        // Guards against the seed producing no custom or attached records, which would make the
        // two comparisons above pass trivially.
        QVERIFY(custom > 0 && attached > 0);
    }

    void clearAllEmptiesTheLists()
    {
        FreshSafe(std::string());
        QCOMPARE(Load(), 0);
        QVERIFY(!m_database->GetRecords().IsEmpty());
        // ClearAll returns 0 and empties all three lists, types included.
        QCOMPARE(m_database->ClearAll(), 0);
        QVERIFY(m_database->GetRecords().IsEmpty());
        QVERIFY(m_database->GetTypes().IsEmpty());
        QVERIFY(m_database->GetGroups().IsEmpty());
    }

    void readersAlone()
    {
        FreshSafe(std::string());
        const std::string subgroup = m_otherId.ToString();
        // Makes Other a subgroup of Team through a direct row, which only the subgroup reader
        // reports.
        m_safe.Safe().Exec("INSERT INTO GROUPSUBGROUPTABLE VALUES(" + Quoted(m_teamId) + ",'" + subgroup
                           + "')");
        std::vector<std::string> members, subgroups;
        // The readers fill the given targets without a prior load on them; the object already has
        // a connection from FreshSafe.
        QCOMPARE(m_database->LoadGroupMembers(m_teamId, members), 0);
        QCOMPARE(members, std::vector<std::string>({ m_safe.UserId() }));
        QCOMPARE(m_database->LoadSubgroups(m_teamId, subgroups), 0);
        QCOMPARE(subgroups, std::vector<std::string>({ subgroup }));
        CTypesList types;
        QCOMPARE(m_database->LoadTypes(types), 0);
        QCOMPARE(int64_t(types.GetCount()), m_safe.Count("SELECT COUNT(*) FROM TYPETABLE"));
        CCategoryList groups;
        QCOMPARE(m_database->LoadGroups(groups), 0);
        // Loading groups into a new list still applies the client's visibility, so Other is left
        // out.
        QCOMPARE(groups.GetCount(), std::size_t(2));
        QCOMPARE(groups.FindGroup(m_teamId)->GetSubgroups(), std::vector<std::string>({ subgroup }));
    }

    // Loads of one user never overlap: while another process holds the lock the
    // load waits ten seconds, then gives up with -1 and empty lists.
    void lockTimeout()
    {
        FreshSafe(std::string());
        // A first successful load proves the lock is free before the holder takes it.
        QCOMPARE(m_database->LoadDatabase(), 0);
        QVERIFY(!m_database->GetRecords().IsEmpty());
        {
            LockHolder holder;
            // Without the holder, the timeout checks below would be meaningless, so the test stops
            // here.
            QVERIFY2(holder.IsHolding(), "flock(1) could not hold the lock file");
            QElapsedTimer waited;
            waited.start();
            QCOMPARE(m_database->LoadDatabase(), LoadResult::LockTimeout);
            // The wait is about ten seconds; 9500 ms leaves some slack for the timer.
            QVERIFY(waited.elapsed() >= 9500);
            // A timed-out load empties the lists rather than keeping the previous ones.
            QVERIFY(m_database->GetRecords().IsEmpty());
            QVERIFY(m_database->GetTypes().IsEmpty());
            QVERIFY(m_database->GetGroups().IsEmpty());
            // A shorter timeout also ends with LockTimeout, which shows the setting is honoured.
            m_database->SetLoadLockTimeout(std::chrono::milliseconds(200));
            QCOMPARE(m_database->LoadDatabase(), LoadResult::LockTimeout);
        }
        // Released by the holder's end; and every load releases it too.
        QCOMPARE(m_database->LoadDatabase(), 0);
        QCOMPARE(m_database->LoadDatabase(), 0);
        QCOMPARE(RecordIds(m_database->GetRecords()), m_visible);
    }

    // A connection lost during a load is reported, and the lists keep what they
    // held; so do the readers' targets.
    void lostConnectionKeepsTheLists()
    {
        FreshSafe(kMaster);
        QCOMPARE(m_database->LoadDatabase(), 0);
        const CRecord* first = m_database->GetRecords().GetRecord(0);
        const std::size_t types = m_database->GetTypes().GetCount();
        EventRecorder events;
        // Dropping the client's sessions on the server makes the next query fail.
        m_safe.KillClientSessions();
        const int code = m_database->LoadDatabase();
        // Either of the two codes is accepted, depending on where the load notices the loss.
        QVERIFY2(code == 2013 || code == 2006, std::to_string(code).c_str());
        // The hook is told exactly once during the failed load, always with 2013.
        QCOMPARE(events.Codes(), std::vector<int>({ 2013 }));
        QCOMPARE(RecordIds(m_database->GetRecords()), m_visible);
        // Same pointer: the lists were not rebuilt, so pointers held from before stay valid.
        QCOMPARE(m_database->GetRecords().GetRecord(0), first);
        QCOMPARE(m_database->GetTypes().GetCount(), types);
        QCOMPARE(m_database->GetGroups().GetCount(), std::size_t(2));
        QCOMPARE(m_database->GetMasterPassword(), kMaster);

        // Every reader: failure code, the hook told, the target untouched.
        CTypesList typeList;
        // This reader runs on a connection that is already gone, and it reports 2006.
        QCOMPARE(m_database->LoadTypes(typeList), 2006);
        QVERIFY(typeList.IsEmpty());
        CCategoryList groupList;
        QVERIFY(m_database->LoadGroups(groupList) != 0);
        QVERIFY(groupList.IsEmpty());
        CRecordList recordList;
        QVERIFY(m_database->LoadRecords(recordList, m_database->GetTypes()) != 0);
        QVERIFY(recordList.IsEmpty());
        std::vector<std::string> members { "kept" };
        QVERIFY(m_database->LoadGroupMembers(m_teamId, members) != 0);
        QCOMPARE(members, std::vector<std::string>({ "kept" }));
        CRecord record;
        // Copies the loaded record so that the readers' failures can be checked against its
        // contents.
        record.CopyFrom(*first);
        record.SetUID(first->GetUID());
        QVERIFY(m_database->LoadAttachmentInfo(record) != 0);
        QVERIFY(m_database->LoadCustomFields(record, nullptr) != 0);
        QCOMPARE(record.GetFieldText(0), first->GetFieldText(0));
        QVERIFY(!record.HasCustomLabels());
        CCustomIconResList icons;
        icons.Add(CCustomIconRes(1001, "kept"));
        // LoadCustomIcons is static and returns a bool; false marks the failure, and the kept icon
        // stays.
        QVERIFY(!CDatabaseObj::LoadCustomIcons(icons));
        QCOMPARE(icons.GetCount(), std::size_t(1));
        // Eight events: one from the load and one for each of the seven readers called after it.
        QCOMPARE(events.Codes(), std::vector<int>(8, 2013));

        // Signing in again restores the connection, and the next load gives the same six records.
        m_safe.SignIn();
        QCOMPARE(m_database->LoadDatabase(), 0);
        QCOMPARE(RecordIds(m_database->GetRecords()), m_visible);
    }
};

// Runs the test class without a GUI application; the moc include that follows is needed because
// Q_OBJECT is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestDatabaseObj)
#include "TestDatabaseObj.moc"
