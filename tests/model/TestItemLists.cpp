/*
 * Exercises the owning item lists CTypesList, CCategoryList and CRecordList through a Qt Test
 * class whose private slots each build their own lists, so no state crosses cases. The helpers in
 * the anonymous namespace build type items and records with set identifiers. namesOf reads a list
 * back in stored order, so one check covers the whole order. The cases pin down case-insensitive
 * sorted insertion, the kind check on added items, and how removed items stay stored yet drop out
 * of name and position look-ups. They also cover label and mask queries by type, record filtering
 * by type and group, and how a type change is pushed into records.
 */
#include "model/ItemLists.h"

#include <QTest>

namespace {

// Fixed identifiers for two types and two groups; the tests rely only on all four being distinct.
const CUID kTypeA = CUID::FromString("1111000000000001");
const CUID kTypeB = CUID::FromString("1111000000000002");
const CUID kGroup1 = CUID::FromString("2222000000000001");
const CUID kGroup2 = CUID::FromString("2222000000000002");

// Leaves the identifier null unless one is passed, which nullIdentifierFindsNothingVirtually
// relies on.
std::unique_ptr<CTypeItem> type(std::string name, const CUID& uid = CUID())
{
    auto item = std::make_unique<CTypeItem>();
    item->SetName(std::move(name));
    item->SetUID(uid);
    return item;
}

// Each record gets a fresh identifier from GenerateUID, so records built with the same type and
// group are still told apart. field1 goes into field 0, the value matchingRecords reads back.
std::unique_ptr<CRecord> record(const CUID& typeUid, const CUID& groupUid, std::string field1 = {})
{
    auto item = std::make_unique<CRecord>();
    item->SetUID(GenerateUID());
    item->SetTypeUID(typeUid);
    item->SetGroupUID(groupUid);
    item->SetFieldText(0, std::move(field1));
    return item;
}

QStringList namesOf(const CObjectList& list)
{
    QStringList names;
    for (const auto& item : list.GetItems())
        names << QString::fromStdString(item->GetName());
    return names;
}

} // namespace

class TestItemLists : public QObject
{
    Q_OBJECT

private slots:
    void sortedInsertion_data()
    {
        QTest::addColumn<QStringList>("inserted");
        QTest::addColumn<QStringList>("order");
        // Order ignores case: "a" and "A" both come before "b", and of the equal pair the
        // later-inserted "a" comes first.
        QTest::newRow("b, A, a") << QStringList { "b", "A", "a" } << QStringList { "a", "A", "b" };
        QTest::newRow("case does not decide")
            << QStringList { "Zeta", "alpha", "Beta" } << QStringList { "alpha", "Beta", "Zeta" };
        // A name that is a prefix of another sorts before it, whatever the case.
        QTest::newRow("prefix first")
            << QStringList { "Banking", "bank" } << QStringList { "bank", "Banking" };
        // Names equal but for case: the one inserted last comes first.
        QTest::newRow("equal names, newest first")
            << QStringList { "X", "x", "x" } << QStringList { "x", "x", "X" };
    }
    // InsertSorted returns the stored item, so the pointer checks below prove which object landed
    // where, not only which name.
    void sortedInsertion()
    {
        QFETCH(QStringList, inserted);
        QFETCH(QStringList, order);
        CTypesList types;
        std::vector<CBaseItem*> pointers;
        for (const QString& name : inserted)
            pointers.push_back(types.InsertSorted(type(name.toStdString())));
        QCOMPARE(namesOf(types), order);
        // For "b, A, a" the third insertion (pointers[2], "a") sits at 0 and "A" (pointers[1]) at
        // 1. Together with the "X, x, x" row this shows a tie goes to the newest item.
        if (inserted == QStringList { "b", "A", "a" }) {
            QCOMPARE(types.GetAt(0), pointers[2]);
            QCOMPARE(types.GetAt(1), pointers[1]);
        }
        if (inserted == QStringList { "X", "x", "x" }) {
            QCOMPARE(types.GetAt(0), pointers[2]);
            QCOMPARE(types.GetAt(1), pointers[1]);
            QCOMPARE(types.GetAt(2), pointers[0]);
        }
    }

    // AddWithUID keeps an identifier that is already set and generates one only when the item's is
    // null. ContainsUID must then find the generated one.
    void addWithUIDGivesAnIdentifierOnlyWhenMissing()
    {
        CCategoryList groups;
        auto named = std::make_unique<CCategoryItem>();
        named->SetUID(kGroup1);
        CBaseItem* kept = groups.AddWithUID(std::move(named));
        CBaseItem* fresh = groups.AddWithUID(std::make_unique<CCategoryItem>());
        QCOMPARE(kept->GetUID(), kGroup1);
        QVERIFY(!fresh->GetUID().IsNull());
        QVERIFY(groups.ContainsUID(fresh->GetUID()));
        QVERIFY(!groups.ContainsUID(kGroup2));
    }

    // Each list takes only its own kind. A record or a group into a type list, a type into a
    // record list, and nullptr all return nullptr and leave the list empty. CreateItem makes an
    // item of the list's own kind.
    void itemsOfAnotherKindAreRefused()
    {
        CTypesList types;
        QCOMPARE(types.Add(std::make_unique<CRecord>()), nullptr);
        QCOMPARE(types.InsertSorted(std::make_unique<CCategoryItem>()), nullptr);
        QCOMPARE(types.Add(nullptr), nullptr);
        CRecordList records;
        QCOMPARE(records.Add(std::make_unique<CTypeItem>()), nullptr);
        QVERIFY(types.IsEmpty() && records.IsEmpty());
        QCOMPARE(types.CreateItem()->GetKind(), ItemKind::Type);
        QCOMPARE(records.CreateItem()->GetKind(), ItemKind::Record);
        QCOMPARE(CCategoryList().CreateItem()->GetKind(), ItemKind::Group);
    }

    // Add does not sort: "a" is appended after "b" even though it would sort first.
    void addAppendsAtTheTail()
    {
        CTypesList types;
        types.InsertSorted(type("b"));
        types.Add(type("a"));
        QCOMPARE(namesOf(types), (QStringList { "b", "a" }));
    }

    // The names are equal ignoring case, so AddWithUID places the later "Bank" first and
    // GetUIDAt(0) gives kTypeA.
    void lookupsByNameAndPositionSkipRemovedItems()
    {
        CTypesList types;
        types.AddWithUID(type("bank", kTypeB));
        CBaseItem* first = types.AddWithUID(type("Bank", kTypeA)); // equal name: goes first
        QCOMPARE(types.FindByName("BANK"), first);
        QCOMPARE(types.GetUIDAt(0), kTypeA);
        // MarkRemoved flags the item as removed and changed but keeps it stored. GetCount
        // therefore stays 2, while name and position look-ups move on to "bank". GetUIDAt(1) is
        // null because only one live item is left.
        types.MarkRemoved(first);
        QVERIFY(first->IsRemoved() && first->IsChanged());
        QCOMPARE(types.GetCount(), std::size_t(2));
        QCOMPARE(types.FindByName("BANK")->GetUID(), kTypeB);
        QCOMPARE(types.GetUIDAt(0), kTypeB);
        QVERIFY(types.GetUIDAt(1).IsNull());
        // Look-ups by identifier still see it.
        QCOMPARE(types.FindByUID(kTypeA), first);
        QCOMPARE(types.GetNameOf(kTypeA), std::string("Bank"));
    }

    // A group list answers "Unfiled" for an identifier it does not hold, and nullptr for an
    // unknown name.
    void nameOfAnUnknownIdentifierIsUnfiled()
    {
        CCategoryList groups;
        QCOMPARE(groups.GetNameOf(kGroup1), std::string("Unfiled"));
        QCOMPARE(groups.FindByName("x"), nullptr);
    }

    // FindByUID gives nullptr for the null identifier even when an item carries it, while
    // LookupUID does return that item.
    void nullIdentifierFindsNothingVirtually()
    {
        CTypesList types;
        auto unnamed = type("no id");
        CBaseItem* item = types.InsertSorted(std::move(unnamed));
        QVERIFY(item->GetUID().IsNull());
        QCOMPARE(types.FindByUID(CUID()), nullptr);
        QCOMPARE(types.LookupUID(CUID()), item);
    }

    // Each record has a local identifier apart from its UID, so both look-ups are checked.
    // FindRecordByUID with a type identifier finds nothing.
    void findByLocalUID()
    {
        CRecordList records;
        CRecord* a = records.AddRecord(record(kTypeA, kGroup1));
        CRecord* b = records.AddRecord(record(kTypeA, kGroup1));
        QCOMPARE(records.FindByLocalUID(b->GetLocalUID()), b);
        QCOMPARE(records.FindByLocalUID(a->GetLocalUID()), a);
        QCOMPARE(records.FindByLocalUID(CUID()), nullptr);
        QCOMPARE(records.FindRecordByUID(b->GetUID()), b);
        QCOMPARE(records.FindRecordByUID(kTypeA), nullptr);
    }

    // Remove returns false and leaves the list alone for a pointer it does not own or for nullptr.
    // It returns true once it destroys its own item.
    void removeDestroysOnlyItsOwnItem()
    {
        CRecordList records;
        CRecord* a = records.AddRecord(record(kTypeA, kGroup1));
        CRecord stranger;
        QVERIFY(!records.Remove(&stranger));
        QVERIFY(!records.Remove(nullptr));
        QVERIFY(records.Remove(a));
        QVERIFY(records.IsEmpty());
    }

    // GetTypeLabel falls back to the default "Field N" label, numbered from 1, when the type's
    // label is empty or the type is unknown. The tenth default is "Date Mod". The masks of an
    // unknown type read 0.
    void typeQueries_data()
    {
        QTest::addColumn<bool>("known");
        QTest::addColumn<int>("index");
        QTest::addColumn<QByteArray>("label");
        QTest::newRow("own label") << true << 0 << QByteArray("Login");
        QTest::newRow("empty label falls back") << true << 3 << QByteArray("Field 4");
        QTest::newRow("unknown type") << false << 1 << QByteArray("Field 2");
        QTest::newRow("unknown type, tenth") << false << 9 << QByteArray("Date Mod");
    }
    void typeQueries()
    {
        QFETCH(bool, known);
        QFETCH(int, index);
        QFETCH(QByteArray, label);
        CTypesList types;
        auto web = type("Web", kTypeA);
        web->SetFieldText(0, "Login");
        web->SetFieldText(3, "");
        web->SetMasks(0x12);
        types.AddWithUID(std::move(web));
        const CUID uid = known ? kTypeA : kTypeB;
        QCOMPARE(types.GetTypeLabel(uid, index), label.toStdString());
        // GetTypeLabels must agree with GetTypeLabel at every index tested.
        QCOMPARE(types.GetTypeLabels(uid)[static_cast<std::size_t>(index)], label.toStdString());
        QCOMPARE(types.GetTypeMasks(uid), uint16_t(known ? 0x12 : 0));
    }

    // Of four records, "2" is marked removed and drops out of every count. Type A keeps "1" and
    // "4", group 1 keeps "1" and "3", and the two wildcards keep three.
    void matchingRecords()
    {
        CRecordList records;
        records.AddRecord(record(kTypeA, kGroup1, "1"));
        CRecord* removed = records.AddRecord(record(kTypeA, kGroup1, "2"));
        records.AddRecord(record(kTypeB, kGroup1, "3"));
        records.AddRecord(record(kTypeA, kGroup2, "4"));
        records.MarkRecordRemoved(removed);
        QCOMPARE(records.CountMatches(ALL_ITEMS_UID, ALL_ITEMS_UID), std::size_t(3));
        QCOMPARE(records.CountMatches(kTypeA, ALL_ITEMS_UID), std::size_t(2));
        QCOMPARE(records.CountMatches(ALL_ITEMS_UID, kGroup1), std::size_t(2));
        // GetMatch indexes only the matching records, in stored order: index 1 for type A is "4",
        // and index 2 is past the end and gives nullptr.
        QCOMPARE(records.GetMatch(kTypeA, ALL_ITEMS_UID, 1)->GetFieldText(0), std::string("4"));
        QCOMPARE(records.GetMatch(kTypeA, ALL_ITEMS_UID, 2), nullptr);
        const auto matches = records.GetMatches(ALL_ITEMS_UID, kGroup1);
        QCOMPARE(matches.size(), std::size_t(2));
        QCOMPARE(matches[1]->GetFieldText(0), std::string("3"));
        QVERIFY(removed->IsRemoved() && removed->IsChanged());
        // MarkRecordRemoved refuses an item that is not a record: it returns nullptr and leaves
        // the item's flag clear.
        CTypeItem notARecord;
        QCOMPARE(records.MarkRecordRemoved(&notARecord), nullptr);
        QVERIFY(!notARecord.IsRemoved());
    }

    // Only records of the changed type that lack custom fields take the change. The custom record
    // and the other-type record keep every value and stay unchanged.
    void applyTypeChangeLeavesCustomRecordsAlone()
    {
        CTypeItem web;
        web.SetUID(kTypeA);
        web.SetMasks(0x0003); // bit 2 clear
        web.SetIcon(40);

        CRecordList records;
        CRecord* inGroup1 = records.AddRecord(record(kTypeA, kGroup1));
        CRecord* inGroup2 = records.AddRecord(record(kTypeA, kGroup2));
        CRecord* custom = records.AddRecord(record(kTypeA, kGroup1));
        CRecord* otherType = records.AddRecord(record(kTypeB, kGroup1));
        for (CRecord* r : { inGroup1, inGroup2, custom, otherType }) {
            r->SetMasks(0x0004 | 0x0100);
            r->SetIcon(31);
            r->SetCustomLabels({ "mine", "too" });
        }
        custom->SetHasCustomFields(true);

        // labelBits 0x0001 clears custom label 0 only. maskBits 0x0004 copies bit 2 from the type,
        // where it is clear, into each record. iconChanged copies the icon 40.
        records.ApplyTypeChange(web, /*labelBits*/ 0x0001, /*maskBits*/ 0x0004, /*iconChanged*/ true);

        for (CRecord* r : { inGroup1, inGroup2 }) {
            QCOMPARE(r->GetMasks(), uint16_t(0x0100)); // bit 2 cleared, bit 8 untouched
            QCOMPARE(r->GetIcon(), uint16_t(40));
            QCOMPARE(r->GetCustomLabel(0), std::string());
            QCOMPARE(r->GetCustomLabel(1), std::string("too"));
            QVERIFY(r->IsChanged());
        }
        for (CRecord* r : { custom, otherType }) {
            QCOMPARE(r->GetMasks(), uint16_t(0x0104));
            QCOMPARE(r->GetIcon(), uint16_t(31));
            QCOMPARE(r->GetCustomLabel(0), std::string("mine"));
            QVERIFY(!r->IsChanged());
        }
    }

    // Each bit selected by maskBits is copied, whether set or clear. 0x0206 selects bits 1, 2 and
    // 9, and the type's 0x0202 has bits 1 and 9 set, so a record starting at 0 ends at 0x0202.
    // With iconChanged false the icon stays 5.
    void applyTypeChangeSetsMaskBits()
    {
        CTypeItem web;
        web.SetUID(kTypeA);
        web.SetMasks(0x0202);
        CRecordList records;
        CRecord* r = records.AddRecord(record(kTypeA, kGroup1));
        r->SetIcon(5);
        records.ApplyTypeChange(web, 0, 0x0206, false);
        QCOMPARE(r->GetMasks(), uint16_t(0x0202));
        QCOMPARE(r->GetIcon(), uint16_t(5));
    }

    // After Clear, GetAt on index 0 gives nullptr rather than failing.
    void clearDestroysEverything()
    {
        CCategoryList groups;
        groups.AddWithUID(std::make_unique<CCategoryItem>());
        groups.Clear();
        QVERIFY(groups.IsEmpty());
        QCOMPARE(groups.GetAt(0), nullptr);
    }
};

QTEST_APPLESS_MAIN(TestItemLists)
#include "TestItemLists.moc"
