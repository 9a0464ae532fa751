/*
 * Runs imports end to end against a real safe. Text goes through DetectFormat and
 * MakeItemTextReader, each value list goes to CItemBuilder for the chosen group, and results are
 * checked by counting table rows and by loading a fresh CDatabaseObj. initTestCase creates the
 * safe once, adds a group and collects the UIDs of the types it starts with. cleanup deletes every
 * record and every type not in that list, so each test starts from the same types, and init
 * reloads the database object before each test. Tests reload again after importing before they
 * look records up.
 */
#include "ItemStoreFixture.h"
#include "exchange/CsvFormat.h"
#include "exchange/ItemBuilder.h"
#include "exchange/TextFields.h"
#include "model/Category.h"
#include "storage/DatabaseObj.h"

#include <QTest>

using namespace std::string_literals;

namespace {

const std::string kMaster = "Csv import master 2025";

} // namespace

// Files without type lines (the CSV export, plain CSV and the other programs'
// exports) imported into the safe: the detected format's reader feeds the item
// builder, as the import command does.
class TestCsvImport : public QObject
{
    Q_OBJECT

private:
    ItemStoreFixture m_safe;
    std::unique_ptr<CDatabaseObj> m_database;
    // A group whose name holds a comma and quotes, so any export naming it must quote that column.
    CUID m_team;
    // The user's id, used as the group UID for the second import.
    CUID m_personal;
    std::string m_initialTypes; // the safe's own types, as a list for IN (...)

    // Builds a new CDatabaseObj so later lookups read what the database now holds; LoadDatabase
    // must return 0.
    void Reload()
    {
        m_database = std::make_unique<CDatabaseObj>();
        QCOMPARE(m_database->LoadDatabase(), 0);
    }

    int64_t RecordRows() { return m_safe.Count("SELECT COUNT(*) FROM RECORDTABLE"); }
    int64_t TypeRows() { return m_safe.Count("SELECT COUNT(*) FROM TYPETABLE"); }

    // Imports the text into the group; the records added, in file order.
    std::vector<CUID> Import(const std::string& text, const CUID& group)
    {
        std::vector<CUID> added;
        auto reader = MakeItemTextReader(DetectFormat(text), text);
        // A format with no reader gives no records rather than an error.
        if (!reader)
            return added;
        CItemBuilder builder(*m_database, group);
        ItemTexts texts;
        while (reader->Next(texts)) {
            // Value lists the builder turns down come back null and are left out, so the result
            // can be shorter than the number of lines read.
            if (const CRecord* record = builder.BuildRecordFromTexts(texts))
                added.push_back(record->GetUID());
        }
        return added;
    }

    std::string TypeNameOf(const CRecord& record)
    {
        const CTypeItem* type = m_database->GetTypes().FindType(record.GetTypeUID());
        return type ? type->GetName() : "<none>";
    }

private slots:
    void initTestCase()
    {
        TESSARIN_REQUIRE_SERVER();
        m_safe.Create(kMaster);
        m_team = CUID::FromString(m_safe.AddGroup("Team, \"A\"", true));
        m_personal = CUID::FromString(m_safe.UserId());
        for (const auto& row : m_safe.Safe().QueryRows("SELECT UID FROM TYPETABLE"))
            m_initialTypes += (m_initialTypes.empty() ? "'" : ",'") + row.at(0) + "'";
        // An empty list would leave cleanup with "NOT IN ()", which is not valid SQL.
        QVERIFY(!m_initialTypes.empty());
    }

    void init() { Reload(); }

    void cleanup()
    {
        m_safe.Safe().Exec("DELETE FROM RECORDTABLE");
        // Only the types that imports created are removed; the safe's own types stay.
        m_safe.Safe().Exec("DELETE FROM TYPETABLE WHERE UID NOT IN (" + m_initialTypes + ")");
    }

    // An exported file imported again makes new records with the same type,
    // values and note, all in the group chosen at import, whatever group the
    // file's last column names.
    void exportedFileImportsIntoTheChosenGroup()
    {
        // The second line has an empty type name and a field of raw high bytes; the note's
        // vertical tab is stored as CR LF, as the checks below show.
        std::string seed
            = "zz csv type,plain,\"p, \"\"w\"\"\",,,,,,,,\"March 03, 2026\",\"line 1\vline 2\"\r\n"
              ",untyped,\xe9\x80\xff\r\n";
        const std::vector<CUID> seeded = Import(seed, m_team);
        QCOMPARE(seeded.size(), std::size_t(2));
        Reload();
        std::vector<const CRecord*> originals;
        for (const CUID& id : seeded)
            originals.push_back(m_database->GetRecords().FindRecordByUID(id));
        QVERIFY(originals[0] && originals[1]);
        QCOMPARE(originals[1]->GetFieldText(1), "\xe9\x80\xff"s);
        QCOMPARE(TypeNameOf(*originals[0]), "zz csv type"s);
        QCOMPARE(originals[0]->GetFieldText(1), "p, \"w\""s);
        QCOMPARE(originals[0]->GetNote(), "line 1\r\nline 2"s);
        // Type rows before the re-import; re-importing must reuse types by name and add none.
        const int64_t types = TypeRows();

        const std::string text = BuildCsvText(originals, m_database->GetTypes(), m_database->GetGroups());
        QVERIFY(text.find("\"Team, \"\"A\"\"\"") != std::string::npos); // the group column is written
        const std::vector<CUID> imported = Import(text, m_personal);
        QCOMPARE(imported.size(), std::size_t(2));
        QCOMPARE(TypeRows(), types);

        Reload(); // originals are gone from here on
        for (std::size_t i = 0; i < imported.size(); ++i) {
            const CRecord* before = m_database->GetRecords().FindRecordByUID(seeded[i]);
            const CRecord* after = m_database->GetRecords().FindRecordByUID(imported[i]);
            QVERIFY(before && after);
            // Import always makes new records: the UIDs differ even though type, fields and note
            // match.
            QVERIFY(after->GetUID() != before->GetUID());
            QCOMPARE(before->GetGroupUID(), m_team);
            QCOMPARE(after->GetGroupUID(), m_personal);
            QCOMPARE(TypeNameOf(*after), TypeNameOf(*before));
            QCOMPARE(after->GetFieldStrings(), before->GetFieldStrings());
            QCOMPARE(after->GetNote(), before->GetNote());
        }
    }

    // Types are named by text: names differing only in letter case are one
    // type, a long name is cut at 31 bytes, a line without a value after the
    // type name is no record.
    void typesAreNamedByText()
    {
        const std::string longName(40, 'L');
        // The last line's name is 31 'L's plus "x", which, cut at 31 bytes, matches the cut
        // 40-byte name.
        const std::string text = "Tessarin Export File\r\nzz Mail,a\r\nZZ MAIL,b\r\nzz lonely\r\n" + longName
            + ",c\r\n" + longName.substr(0, 31) + "x,d\r\n";
        const int64_t types = TypeRows();
        const std::vector<CUID> imported = Import(text, m_team);
        QCOMPARE(imported.size(), std::size_t(4));
        // Two new types: one for both spellings of "zz Mail" and one for both long names; "zz
        // lonely" adds neither a record nor a type.
        QCOMPARE(TypeRows(), types + 2);
        Reload();
        std::vector<const CRecord*> records;
        for (const CUID& id : imported)
            records.push_back(m_database->GetRecords().FindRecordByUID(id));
        QCOMPARE(records[0]->GetTypeUID(), records[1]->GetTypeUID());
        // The type keeps the spelling of the line that created it, not the later upper-case one.
        QCOMPARE(TypeNameOf(*records[0]), "zz Mail"s);
        QCOMPARE(TypeNameOf(*records[2]), longName.substr(0, 31));
        QCOMPARE(records[3]->GetTypeUID(), records[2]->GetTypeUID());
    }

    void foreignFormats_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArrayList>("fields"); // fields 1 to 10 of each record, joined by '|'
        QTest::addColumn<QByteArrayList>("notes");

        QTest::newRow("CryptInfo: a note line lands in field 7")
            << QByteArray("CryptInfo Export\r\nSite: example.org\r\nUser: anna\r\nPassword: pw\r\nNote: call "
                          "first\r\n"
                          "\r\nSite: second\r\n")
            << QByteArrayList { "example.org|anna|pw||||call first|||", "second|||||||||" }
            << QByteArrayList { "", "" };
        QTest::newRow("Yaps: no field 6, values after the tenth field make the note")
            << QByteArray("#Yaps Data\r\n#zz yaps,1,2,3,4,5,7,8,9,10,n1,n2\r\n")
            << QByteArrayList { "1|2|3|4|5||7|8|9|10" } << QByteArrayList { "n1\r\nn2" };
        QTest::newRow("Mobile AM: title lines dropped")
            << QByteArray("Mobile AM Export:\r\nSite: a\r\n\r\nTitle\r\nSite: b\r\nUser: c\r\n")
            << QByteArrayList { "a|||||||||", "b|c||||||||" } << QByteArrayList { "", "" };
        QTest::newRow("user list: nothing, quietly")
            << QByteArray("Username, Password, Confirm Password, Full Name, Description, Email, Phone, "
                          "Group-Permission, Type-Permission, Record-Permission, Data-Permission\r\n"
                          "anna,pw,pw,Anna,,a@example.org,1,1,1,1,1\r\n")
            << QByteArrayList {} << QByteArrayList {};
    }

    void foreignFormats()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArrayList, fields);
        QFETCH(QByteArrayList, notes);
        const int64_t before = RecordRows();
        const std::vector<CUID> imported = Import(text.toStdString(), m_team);
        QCOMPARE(imported.size(), std::size_t(fields.size()));
        // The row count shows the records were stored, not only returned by the builder.
        QCOMPARE(RecordRows(), before + fields.size());
        Reload();
        for (qsizetype i = 0; i < fields.size(); ++i) {
            const CRecord* record = m_database->GetRecords().FindRecordByUID(imported[std::size_t(i)]);
            QVERIFY(record);
            QByteArray joined;
            // The fields are joined the same way as the data column, so a value in the wrong field
            // fails the compare.
            for (int f = 0; f < kFieldCount; ++f)
                joined += (f ? "|" : "") + QByteArray::fromStdString(record->GetFieldText(f));
            QCOMPARE(joined, fields[i]);
            QCOMPARE(QByteArray::fromStdString(record->GetNote()), notes[i]);
            QCOMPARE(record->GetGroupUID(), m_team);
        }
    }
};

QTEST_GUILESS_MAIN(TestCsvImport)
#include "TestCsvImport.moc"
