/*
 * Drives CItemBuilder against a safe made by ItemStoreFixture and checks what a reload of
 * CDatabaseObj finds afterwards. typeLine and recordLine build the CVidItem entries the builder
 * reads. A type line selects or creates the type that the record lines after it use, while
 * BuildRecordFromTexts handles the flat text lists of the CSV and foreign readers. Each builder
 * writes into the group it is given, and its counters and LastFailure are checked against row
 * counts read straight from the tables. init reloads the database object, and cleanup deletes
 * every record and every type not in m_initialTypes, so each test starts from the safe's own types
 * and no records.
 */
#include "ItemStoreFixture.h"
#include "exchange/ItemBuilder.h"
#include "exchange/VidExport.h"
#include "model/Category.h"
#include "storage/DatabaseObj.h"

#include <QTest>

using namespace std::string_literals;

namespace {

// The master password that initTestCase gives to Create when it makes the safe.
const std::string kMaster = "Builder master 2025";

// texts[0] is the type name and the labels follow it. The mask word is always set, 0 unless given,
// and the icon defaults to 31.
CVidItem typeLine(const std::string& name, uint32_t icon = 31, uint16_t mask = 0,
                  std::vector<std::string> labels = {})
{
    CVidItem item;
    item.kind = VidItemKind::Type;
    item.icon = icon;
    item.texts.push_back(name);
    for (std::string& label : labels)
        item.texts.push_back(std::move(label));
    item.mask = mask;
    return item;
}

// The texts are the field values. The mask word is absent unless given, and labels and note are
// optional.
CVidItem recordLine(std::vector<std::string> fields, uint32_t icon = 0, std::optional<uint16_t> mask = {},
                    std::vector<std::string> labels = {}, std::string note = {})
{
    CVidItem item;
    item.kind = VidItemKind::Record;
    item.icon = icon;
    item.texts = std::move(fields);
    item.mask = mask;
    item.labels = std::move(labels);
    // A group name that matches neither target group, so the tests show that the builder's own
    // group is the one used.
    item.groupName = "Some other group";
    item.note = std::move(note);
    return item;
}

} // namespace

class TestItemBuilder : public QObject
{
    Q_OBJECT

private:
    ItemStoreFixture m_safe;
    std::unique_ptr<CDatabaseObj> m_database;
    // The group created as "Team" in initTestCase.
    CUID m_team;
    // The user's own identifier, used as a second target group.
    CUID m_personal;
    std::string m_initialTypes; // the safe's own types, as a list for IN (...)

    // Replaces m_database with a freshly loaded object. Pointers taken from the old object are not
    // used after this, so tests copy identifiers before calling it.
    void Reload()
    {
        m_database = std::make_unique<CDatabaseObj>();
        QCOMPARE(m_database->LoadDatabase(), 0);
    }

    // Counts read straight from the tables, independent of what m_database holds.
    int64_t RecordRows() { return m_safe.Count("SELECT COUNT(*) FROM RECORDTABLE"); }
    int64_t TypeRows() { return m_safe.Count("SELECT COUNT(*) FROM TYPETABLE"); }

    const CTypeItem* TypeOf(const CRecord* record)
    {
        return m_database->GetTypes().FindType(record->GetTypeUID());
    }

    // The record with this identifier as the next load reads it.
    const CRecord* Stored(const CUID& id)
    {
        Reload();
        return m_database->GetRecords().FindRecordByUID(id);
    }

    // The type is written through the item writer before it is added to the in-memory list, so a
    // failed write returns nullptr and adds nothing to the list. Icon 7, mask 0x0002 and label
    // "Login" are what later checks expect records of this type to inherit.
    CTypeItem* AddType(const std::string& name)
    {
        auto type = std::make_unique<CTypeItem>();
        type->SetUID(GenerateUID());
        type->SetName(name);
        type->SetIcon(7);
        type->SetMasks(0x0002);
        type->SetFieldText(0, "Login");
        if (!m_database->GetItemWriter().AddType(*type))
            return nullptr;
        // The cast turns the pointer AddWithUID returns back into a CTypeItem*.
        return static_cast<CTypeItem*>(m_database->GetTypes().AddWithUID(std::move(type)));
    }

private slots:
    void initTestCase()
    {
        TESSARIN_REQUIRE_SERVER();
        m_safe.Create(kMaster);
        m_team = CUID::FromString(m_safe.AddGroup("Team", true));
        m_personal = CUID::FromString(m_safe.UserId());
        // Builds a quoted, comma-separated list of the types the new safe already holds.
        for (const auto& row : m_safe.Safe().QueryRows("SELECT UID FROM TYPETABLE"))
            m_initialTypes += (m_initialTypes.empty() ? "'" : ",'") + row.at(0) + "'";
        // An empty list would leave the IN () in cleanup without members.
        QVERIFY(!m_initialTypes.empty());
        Reload();
    }

    // Each test starts from what the safe holds, whatever the test before it did.
    void init() { Reload(); }

    // Every record is removed, but only types outside the initial list, so each test can count
    // rows exactly; for example, RecordRows() is 4 after two imports of two records.
    void cleanup()
    {
        m_safe.Safe().Exec("DELETE FROM RECORDTABLE");
        m_safe.Safe().Exec("DELETE FROM TYPETABLE WHERE UID NOT IN (" + m_initialTypes + ")");
    }

    void typeInOtherLetterCaseIsReused()
    {
        const CTypeItem* existing = AddType("Web Logins");
        QVERIFY(existing);
        const int64_t types = TypeRows();
        CItemBuilder builder(*m_database, m_team);
        // "WEB logins" matches the existing "Web Logins" regardless of letter case, and the line's
        // icon 20, mask 0x3FF and labels are not applied to it.
        builder.BuildFromItem(typeLine("WEB logins", 20, 0x3FF, { "Other", "Labels" }));
        const CRecord* record = builder.BuildFromItem(recordLine({ "user", "pw" }));
        QVERIFY(record);
        QCOMPARE(record->GetTypeUID(), existing->GetUID());
        QCOMPARE(TypeRows(), types);
        // TypesAdded stays 0 and the type table keeps its row count, so no second type was
        // written.
        QCOMPARE(builder.TypesAdded(), std::size_t(0));
        // The existing type is left as it was, and the record is of it.
        const CRecord* stored = Stored(record->GetUID());
        QVERIFY(stored);
        QCOMPARE(m_database->GetTypes().FindType(stored->GetTypeUID())->GetName(), "Web Logins"s);
    }

    // A new type takes the type line's name (cut at 31 bytes), labels, icon and
    // mask word; it is written once and used by every record after its line.
    void newTypeFromTypeLine()
    {
        const std::string longName = "Type name of forty bytes, \xe9\xe8 -- exactly!";
        // 40 bytes, so the cut to 31 below is measured in bytes.
        QCOMPARE(longName.size(), std::size_t(40));
        CItemBuilder builder(*m_database, m_team);
        builder.BuildFromItem(typeLine(longName, 12, 0x0005, { "URL", "User", "Pass" }));
        const CRecord* first = builder.BuildFromItem(recordLine({ "a" }));
        const CRecord* second = builder.BuildFromItem(recordLine({ "b" }));
        QVERIFY(first && second);
        QCOMPARE(builder.TypesAdded(), std::size_t(1));
        QCOMPARE(first->GetTypeUID(), second->GetTypeUID());
        const CUID typeId = first->GetTypeUID();
        // The identifiers are copied before Reload replaces the object that first and second came
        // from.
        const CUID firstId = first->GetUID();

        Reload();
        const CTypeItem* type = m_database->GetTypes().FindType(typeId);
        QVERIFY(type);
        // substr(0, 31) cuts by bytes, as the builder's limit does.
        QCOMPARE(type->GetName(), longName.substr(0, 31));
        QCOMPARE(type->GetIcon(), uint16_t(12));
        QCOMPARE(type->GetMasks(), uint16_t(0x0005));
        QCOMPARE(type->GetFieldText(0), "URL"s);
        QCOMPARE(type->GetFieldText(2), "Pass"s);
        const CRecord* stored = m_database->GetRecords().FindRecordByUID(firstId);
        QVERIFY(stored);
        QCOMPARE(stored->GetIcon(), uint16_t(12)); // 0 on the line: the type's icon
        QCOMPARE(stored->GetMasks(), uint16_t(0x0005)); // no mask word: the type's
        // The record line gave no labels, so the record keeps the type's labels.
        QVERIFY(!stored->HasCustomFields());
    }

    void icons_data()
    {
        QTest::addColumn<uint>("lineIcon");
        QTest::addColumn<uint>("typeLineIcon");
        QTest::addColumn<int>("recordIcon");
        QTest::addColumn<int>("typeIcon");

        // Icons up to 64 are kept and larger ones become 31, for the record and the type alike.
        QTest::newRow("64 kept") << 64u << 64u << 64 << 64;
        QTest::newRow("65 becomes 31") << 65u << 65u << 31 << 31;
        // A record icon of 1001 becomes 31, while the type line's 3 is kept.
        QTest::newRow("custom icon of another safe becomes 31") << 1001u << 3u << 31 << 3;
        // A record icon of 0 takes the type's icon, 9 here.
        QTest::newRow("0 takes the type's") << 0u << 9u << 9 << 9;
        // A type icon of 0 gives the type 31, while the record keeps its own 5.
        QTest::newRow("type icon 0 keeps the default") << 5u << 0u << 5 << 31;
    }

    void icons()
    {
        QFETCH(uint, lineIcon);
        QFETCH(uint, typeLineIcon);
        QFETCH(int, recordIcon);
        QFETCH(int, typeIcon);
        CItemBuilder builder(*m_database, m_team);
        // The icons go into the type name, so each row's type line names a type of its own.
        builder.BuildFromItem(typeLine("zz icons " + std::to_string(lineIcon) + "/" + std::to_string(typeLineIcon),
                                       typeLineIcon));
        // The record line passes an explicit mask word of 0.
        const CRecord* record = builder.BuildFromItem(recordLine({ "x" }, lineIcon, 0));
        QVERIFY(record);
        const CRecord* stored = Stored(record->GetUID());
        QVERIFY(stored);
        QCOMPARE(int(stored->GetIcon()), recordIcon);
        QCOMPARE(int(TypeOf(stored)->GetIcon()), typeIcon);
    }

    // The group is the caller's, whatever the file names; every import makes new
    // records under fresh identifiers.
    void groupAndFreshIdentifiers()
    {
        const std::vector<CVidItem> file { typeLine("zz fresh"), recordLine({ "one" }), recordLine({ "two" }) };
        const int64_t types = TypeRows();
        std::vector<CUID> ids;
        // The same three items go in twice, once per group, each time through a new builder.
        for (const CUID& group : { m_team, m_personal }) {
            CItemBuilder builder(*m_database, group);
            for (const CVidItem& item : file) {
                // The two checks below show that BuildFromItem returns null for the type line:
                // only the two records of each pass are collected.
                if (const CRecord* record = builder.BuildFromItem(item)) {
                    QCOMPARE(record->GetGroupUID(), group);
                    ids.push_back(record->GetUID());
                }
            }
            QCOMPARE(builder.RecordsAdded(), std::size_t(2));
        }
        QCOMPARE(ids.size(), std::size_t(4));
        // All four identifiers differ pairwise, across both passes.
        for (std::size_t i = 0; i < ids.size(); ++i) {
            for (std::size_t j = i + 1; j < ids.size(); ++j)
                QVERIFY(ids[i] != ids[j]);
        }
        QCOMPARE(RecordRows(), int64_t(4));
        Reload();
        // CountMatches with ALL_ITEMS_UID counts a group's records of any type, two in each group.
        QCOMPARE(m_database->GetRecords().CountMatches(ALL_ITEMS_UID, m_team), std::size_t(2));
        QCOMPARE(m_database->GetRecords().CountMatches(ALL_ITEMS_UID, m_personal), std::size_t(2));
        // One type, made by the first import and found by the second.
        QCOMPARE(TypeRows(), types + 1);
    }

    // A type the safe cannot take (a label longer than its column) is not made;
    // its records are skipped and the next type line works again.
    void failedTypeWriteSkipsRecord()
    {
        const int64_t types = TypeRows();
        CItemBuilder builder(*m_database, m_team);
        // A 300-byte label is more than the type table takes, so writing the type fails.
        builder.BuildFromItem(typeLine("zz too long", 31, 0, { std::string(300, 'L') }));
        // Records after the failed type line are skipped rather than given another type.
        QVERIFY(!builder.BuildFromItem(recordLine({ "lost 1" })));
        QVERIFY(!builder.BuildFromItem(recordLine({ "lost 2" })));
        // LastFailure keeps the status of the failed write.
        QCOMPARE(builder.LastFailure().status, WriteStatus::TextTooLong);
        // A new type line ends the skipping.
        builder.BuildFromItem(typeLine("zz fine"));
        QVERIFY(builder.BuildFromItem(recordLine({ "kept" })));
        // Two records are skipped and one added, and only "zz fine" reaches the type table.
        QCOMPARE(builder.RecordsSkipped(), std::size_t(2));
        QCOMPARE(builder.RecordsAdded(), std::size_t(1));
        QCOMPARE(TypeRows(), types + 1);
        QCOMPARE(RecordRows(), int64_t(1));
        // The in-memory list agrees with the table, so the skipped records were never added to it.
        QCOMPARE(m_database->GetRecords().GetCount(), std::size_t(1));
    }

    // A record the safe refuses is dropped and reading goes on.
    void failedRecordWriteIsDropped()
    {
        CItemBuilder builder(*m_database, m_team);
        builder.BuildFromItem(typeLine("zz records"));
        // A 300-byte field value is refused with TextTooLong, and the record does not stay in
        // memory either.
        QVERIFY(!builder.BuildFromItem(recordLine({ std::string(300, 'F') })));
        QCOMPARE(builder.LastFailure().status, WriteStatus::TextTooLong);
        // Reading carries on with the next line after a refused record.
        QVERIFY(builder.BuildFromItem(recordLine({ "next" })));
        QCOMPARE(RecordRows(), int64_t(1));
        QCOMPARE(m_database->GetRecords().GetCount(), std::size_t(1));
    }

    // Values, note and labels as a record line gives them, stored byte for byte.
    void recordValues()
    {
        CItemBuilder builder(*m_database, m_team);
        builder.BuildFromItem(typeLine("zz values", 31, 0, { "URL", "User" }));
        std::vector<std::string> labels { "URL", "Account", "", "Field 4" };
        // Field 1 holds a comma and quotes, field 2 raw high bytes and field 9 a date text.
        const CRecord* record = builder.BuildFromItem(
            recordLine({ "https://x", "me, \"quoted\"", "\xe9\x80\xff", "", "", "", "", "", "", "May 01, 2025" }, 0,
                       uint16_t(0xFC02), labels, "line 1\r\nline 2"));
        QVERIFY(record);
        const CRecord* stored = Stored(record->GetUID());
        QVERIFY(stored);
        QCOMPARE(stored->GetFieldText(1), "me, \"quoted\""s);
        QCOMPARE(stored->GetFieldText(2), "\xe9\x80\xff"s);
        QCOMPARE(stored->GetFieldText(9), "May 01, 2025"s);
        QCOMPARE(stored->GetNote(), "line 1\r\nline 2"s);
        // 0xFC02 & 0x03FF = 0x0002, so bits 10 to 15 are dropped.
        QCOMPARE(stored->GetMasks(), uint16_t(0x0002)); // bits beyond the ten fields dropped
        // The record's label list differs from the type's "URL", "User", which gives it custom
        // fields.
        QVERIFY(stored->HasCustomFields()); // label 2 differs from the type's
        const CTypeItem* type = TypeOf(stored);
        QCOMPARE(stored->GetFieldLabel(0, type, false), "URL"s);
        QCOMPARE(stored->GetFieldLabel(1, type, false), "Account"s);
        QCOMPARE(stored->GetFieldLabel(3, type, false), "Field 4"s);
    }

    // Lines of the CSV and foreign formats: the type by the first text, the
    // note from every later non-empty text.
    void recordFromTexts_data()
    {
        QTest::addColumn<QList<QByteArray>>("texts");
        QTest::addColumn<QByteArray>("typeName");
        QTest::addColumn<QByteArray>("field1");
        QTest::addColumn<QByteArray>("note");

        using L = QList<QByteArray>;
        QTest::newRow("fields only") << L { "zz csv", "a", "b" } << QByteArray("zz csv") << QByteArray("a")
                                     << QByteArray();
        // Slot 0 names the type, slots 1 to 10 are the fields and slots 11 on are note parts. "n1"
        // and "n2" join with "\r\n", and the empty parts are dropped.
        QTest::newRow("note parts joined")
            << L { "zz csv", "a", "", "", "", "", "", "", "", "", "", "n1", "", "n2", "" } << QByteArray("zz csv")
            << QByteArray("a") << QByteArray("n1\r\nn2");
        QTest::newRow("type name in other case") << L { "ZZ CSV", "b" } << QByteArray("zz csv") << QByteArray("b")
                                                 << QByteArray();
        // An empty first text puts the record in a type named "Unfiled".
        QTest::newRow("empty type name is Unfiled") << L { "", "c" } << QByteArray("Unfiled") << QByteArray("c")
                                                    << QByteArray();
    }

    void recordFromTexts()
    {
        QFETCH(QList<QByteArray>, texts);
        QFETCH(QByteArray, typeName);
        QFETCH(QByteArray, field1);
        QFETCH(QByteArray, note);
        // Each row adds "zz csv" again, since cleanup deleted it after the previous row.
        AddType("zz csv");
        std::vector<std::string> line;
        for (const QByteArray& text : texts)
            line.push_back(text.toStdString());
        CItemBuilder builder(*m_database, m_team);
        // No type line is needed; the first text finds or names the type.
        const CRecord* record = builder.BuildRecordFromTexts(line);
        QVERIFY(record);
        const CRecord* stored = Stored(record->GetUID());
        QVERIFY(stored);
        QCOMPARE(QByteArray::fromStdString(TypeOf(stored)->GetName()), typeName);
        QCOMPARE(QByteArray::fromStdString(stored->GetFieldText(0)), field1);
        QCOMPARE(QByteArray::fromStdString(stored->GetNote()), note);
        // Only rows that land on the AddType type can check icon 7 and mask 0x0002, which the
        // record takes from that type.
        if (typeName == "zz csv") {
            QCOMPARE(stored->GetIcon(), uint16_t(7)); // the type's icon and masks
            QCOMPARE(stored->GetMasks(), uint16_t(0x0002));
            QVERIFY(!stored->HasCustomFields());
        }
    }

    // Records without a type line belong to the all-zero type, never to a type
    // named after their first field; blank records are not written at all.
    void recordsWithoutTypeAndBlankRecords()
    {
        const int64_t types = TypeRows();
        CItemBuilder builder(*m_database, m_team);
        // Here the first field text does not name a type, unlike the first text given to
        // BuildRecordFromTexts.
        const CRecord* record = builder.BuildFromItem(recordLine({ "first field" }));
        QVERIFY(record);
        QVERIFY(record->GetTypeUID().IsNull());
        // A record with empty fields and only a note counts as blank and is skipped.
        QVERIFY(!builder.BuildFromItem(recordLine({ "", "" }, 0, {}, {}, "only a note")));
        QVERIFY(!builder.BuildRecordFromTexts({}));
        // A list holding only a type name has no values, so it is skipped, and TypeRows below
        // shows that no "zz blank" type was made.
        QVERIFY(!builder.BuildRecordFromTexts({ "zz blank" }));
        // Three skips: the note-only line and both text lists.
        QCOMPARE(builder.RecordsSkipped(), std::size_t(3));
        QCOMPARE(TypeRows(), types);
        QCOMPARE(RecordRows(), int64_t(1));
    }

    // What an export writes, an import builds again: in another group, under new
    // identifiers, with the same values, labels, masks, icons and notes.
    void exportThenImport()
    {
        // The type exists before the seed builder's type line, so the seed builder and the import
        // builder both find it by name.
        CTypeItem* type = AddType("zz round trip");
        QVERIFY(type);
        CItemBuilder seed(*m_database, m_team);
        seed.BuildFromItem(typeLine("zz round trip"));
        std::vector<const CRecord*> originals;
        originals.push_back(seed.BuildFromItem(
            recordLine({ "r1", "p, \"1\"" }, 40, uint16_t(3), { "Site", "Login" }, "note\r\nline")));
        originals.push_back(seed.BuildFromItem(recordLine({ "r2" })));
        QVERIFY(originals[0] && originals[1]);
        const std::vector<CUID> originalIds { originals[0]->GetUID(), originals[1]->GetUID() };

        VidExportOptions options;
        options.password = "file password";
        // The text is built from the pointers the seed builder returned, before any Reload.
        const std::string text
            = BuildVidText(originals, m_database->GetTypes(), m_database->GetGroups(), options);
        // DetectFormat picks the format from the text, and the same password opens it.
        CVidReader reader(text, DetectFormat(text), options.password);
        CItemBuilder builder(*m_database, m_personal);
        CVidItem item;
        std::vector<CUID> imported;
        // Type lines yield null and are not collected, so imported holds only the records, in the
        // order they were read.
        while (reader.Next(item)) {
            if (const CRecord* record = builder.BuildFromItem(item))
                imported.push_back(record->GetUID());
        }
        QCOMPARE(imported.size(), std::size_t(2));
        // The export's type line matches the existing type, so the import creates none.
        QCOMPARE(builder.TypesAdded(), std::size_t(0));
        Reload();
        // Records are paired by position, imported[i] with originalIds[i], which expects the
        // import to read them in the order they were exported.
        for (std::size_t i = 0; i < 2; ++i) {
            const CRecord* before = m_database->GetRecords().FindRecordByUID(originalIds[i]);
            const CRecord* after = m_database->GetRecords().FindRecordByUID(imported[i]);
            QVERIFY(before && after);
            QCOMPARE(after->GetGroupUID(), m_personal);
            QCOMPARE(after->GetTypeUID(), before->GetTypeUID());
            QCOMPARE(after->GetFieldStrings(), before->GetFieldStrings());
            QCOMPARE(after->GetNote(), before->GetNote());
            QCOMPARE(after->GetIcon(), before->GetIcon());
            QCOMPARE(after->GetMasks(), before->GetMasks());
            QCOMPARE(after->HasCustomFields(), before->HasCustomFields());
            // Labels are compared after being resolved against each record's own type.
            QCOMPARE(after->GetFieldLabels(TypeOf(after)), before->GetFieldLabels(TypeOf(before)));
        }
    }
};

QTEST_GUILESS_MAIN(TestItemBuilder)
#include "TestItemBuilder.moc"
