/*
 * Tests CItemWriter against a live safe. Each test builds a fresh safe through ItemStoreFixture
 * and loads it into a CDatabaseObj. It then writes records, types, groups, icons or attachments
 * through the writer and checks the outcome two ways: by reloading the database, and by reading
 * raw rows with SQL through the fixture. The status, column, length and limit in GetLastResult
 * explain each refusal. Data-driven cases run with and without a master password, because with one
 * every stored text is the cipher's output. Writer() uses whichever database object the last
 * Reload built, so each test calls FreshSafe first.
 */
#include "ItemStoreFixture.h"
#include "TestItems.h"
#include "model/DateForms.h"
#include "security/StoredForms.h"
#include "storage/DatabaseObj.h"
#include "storage/ItemWriter.h"

#include <QTest>
#include <type_traits>

namespace {

const std::string kMaster = "Correct Horse 42";

// Builds a type with a fresh UID, fixed icon and masks, and one label per field named after the
// type and numbered from 1. For example, MakeType("Door codes") gets "Door codes label 1" for
// field 0.
std::unique_ptr<CTypeItem> MakeType(const std::string& name)
{
    auto type = std::make_unique<CTypeItem>();
    type->SetUID(GenerateUID());
    type->SetName(name);
    type->SetIcon(7);
    type->SetMasks(0x0004);
    for (int i = 0; i < kFieldCount; ++i)
        type->SetFieldText(i, name + " label " + std::to_string(i + 1));
    return type;
}

// Builds a group with a fresh UID, a fixed record permission and the group permission set to
// prevail. It has no members or subgroups until the caller adds them.
std::unique_ptr<CCategoryItem> MakeGroup(const std::string& name)
{
    auto group = std::make_unique<CCategoryItem>();
    group->SetUID(GenerateUID());
    group->SetName(name);
    group->SetRecordPermission(5);
    group->SetGroupPermissionPrevails(true);
    return group;
}

// The stored form the safe uses for a text.
std::string StoredForm(const std::string& master, const std::string& text)
{
    // With an empty master the text is stored as it is; otherwise it is the cipher output keyed by
    // the master. Tests compare raw column bytes with this, so they rely on EncryptText giving the
    // same bytes for the same master and text.
    return master.empty() ? text : CTextCipher(master).EncryptText(text);
}

// Compares every record member that the writer stores and the loader reads back, including the
// custom layout flag, labels, attachment name and key, and the view count. It is used to check a
// reloaded record against the one that was written.
void CompareRecords(const CRecord& actual, const CRecord& expected)
{
    QCOMPARE(actual.GetUID(), expected.GetUID());
    QCOMPARE(actual.GetTypeUID(), expected.GetTypeUID());
    QCOMPARE(actual.GetGroupUID(), expected.GetGroupUID());
    // Compares all kFieldCount field values, including empty ones.
    for (int i = 0; i < kFieldCount; ++i)
        QCOMPARE(actual.GetFieldText(i), expected.GetFieldText(i));
    QCOMPARE(actual.GetNote(), expected.GetNote());
    QCOMPARE(actual.GetIcon(), expected.GetIcon());
    QCOMPARE(actual.GetMasks(), expected.GetMasks());
    QCOMPARE(actual.HasCustomFields(), expected.HasCustomFields());
    // Compares custom labels for every field, not only the ones the test set.
    for (int i = 0; i < kFieldCount; ++i)
        QCOMPARE(actual.GetCustomLabel(i), expected.GetCustomLabel(i));
    QCOMPARE(actual.GetAttachmentName(), expected.GetAttachmentName());
    QCOMPARE(actual.GetAttachmentKey(), expected.GetAttachmentKey());
    QCOMPARE(actual.GetViewCount(), expected.GetViewCount());
}

} // namespace

class TestItemWriter : public QObject
{
    Q_OBJECT

private:
    // Owns the test safe and gives raw SQL access to it. Tests use it to read stored bytes and row
    // counts that the writer's own API does not expose.
    ItemStoreFixture m_safe;
    // Replaced on every Reload. The previous object is destroyed, so Writer() and any lookup after
    // a Reload go through the new one.
    std::unique_ptr<CDatabaseObj> m_database;
    // UID of the one group FreshSafe adds. It is parsed from the string identifier that AddGroup
    // returns and serves as the default group for records.
    CUID m_groupId;

    // A fresh safe with one group of the client's; the load sets the connector up.
    void FreshSafe(const std::string& master)
    {
        // Order matters: the safe must exist and hold its group before the load, so the loaded
        // database sees that group.
        m_safe.Create(master);
        m_groupId = CUID::FromString(m_safe.AddGroup("Team", true));
        Reload();
    }
    void Reload()
    {
        // A new CDatabaseObj reads the safe from scratch, so whatever it finds came from the
        // server, not from memory.
        m_database = std::make_unique<CDatabaseObj>();
        QCOMPARE(m_database->LoadDatabase(), 0);
    }
    // Returns the writer of the current database object. After a Reload this is a different writer
    // instance.
    CItemWriter& Writer() { return m_database->GetItemWriter(); }
    CRecord* Loaded(const CUID& record)
    {
        // Reloads before the lookup, so the returned record holds what the server now stores, not
        // what the test wrote into memory. It returns null when no such record was loaded.
        Reload();
        return m_database->GetRecords().FindRecordByUID(record);
    }
    int64_t CountRecords(const CUID& record)
    {
        // Counts raw RECORDTABLE rows with the given UID. Tests use 0 to show that a refused or
        // failed write left no row.
        return m_safe.Count("SELECT COUNT(*) FROM RECORDTABLE WHERE RECORDID=" + Quoted(record));
    }

private slots:
    // Action and kind are of different types, so WriteItem asked with the two
    // swapped does not compile.
    void swappedWriteArgumentsDoNotCompile()
    {
        using Write = decltype(&CItemWriter::WriteItem);
        // The checks run at compile time: the right order is callable, the swapped enums are not,
        // and plain ints are not either, because ints do not convert to these parameter types.
        static_assert(std::is_invocable_v<Write, CItemWriter&, WriteAction, ItemKind, CBaseItem*>);
        static_assert(!std::is_invocable_v<Write, CItemWriter&, ItemKind, WriteAction, CBaseItem*>);
        static_assert(!std::is_invocable_v<Write, CItemWriter&, int, int, CBaseItem*>);
        // Pins the numeric values of the actions, so code that stores or compares them as ints
        // stays consistent.
        QCOMPARE(int(WriteAction::Add), 0);
        QCOMPARE(int(WriteAction::Change), 1);
        QCOMPARE(int(WriteAction::Delete), 2);
    }

    // Qt calls initTestCase once, before the first test function.
    void initTestCase() { TESSARIN_REQUIRE_SERVER(); }

    // Four rows cover every combination of master password and custom field layout, since both
    // change what is stored.
    void recordRoundTrip_data()
    {
        QTest::addColumn<std::string>("master");
        QTest::addColumn<bool>("customFields");
        QTest::newRow("no master password") << std::string() << false;
        QTest::newRow("master password") << kMaster << false;
        QTest::newRow("no master password, own field layout") << std::string() << true;
        QTest::newRow("master password, own field layout") << kMaster << true;
    }
    // Adds a record, reloads it and compares it; then changes one field and the note and compares
    // again after another reload.
    void recordRoundTrip()
    {
        QFETCH(std::string, master);
        QFETCH(bool, customFields);
        FreshSafe(master);
        // The test needs a loaded type; QVERIFY stops it if type 1 is missing.
        const CTypeItem* type = m_database->GetTypes().GetType(1);
        QVERIFY(type);
        auto record = MakeRecord(m_groupId, type, "round");
        // A view count of 12 is written by the add; the change below tries to write 99.
        record->SetViewCount(12);
        if (customFields) {
            record->SetFieldLabel(0, type, "Own label");
            record->SetIcon(1001);
            record->SetMasks(0x0201);
            // UpdateCustomFlag must follow the label, icon and mask changes, so the record knows
            // it differs from the type's layout; the next line checks that it does.
            record->UpdateCustomFlag(type);
            QVERIFY(record->HasCustomFields());
        }
        // Both the boolean and the last result must report success.
        QVERIFY(Writer().WriteItem(WriteAction::Add, ItemKind::Record, record.get()));
        QVERIFY(Writer().GetLastResult().IsOk());

        const CRecord* loaded = Loaded(record->GetUID());
        QVERIFY(loaded);
        CompareRecords(*loaded, *record);

        // A change reaches the server and comes back; the view count is not written by it.
        auto changed = std::make_unique<CRecord>();
        // The copy gets the UID and custom flag set by hand, so the change targets the same row
        // with the same layout state.
        changed->CopyFrom(*record);
        changed->SetUID(record->GetUID());
        changed->SetHasCustomFields(record->HasCustomFields());
        changed->SetFieldText(2, "changed value");
        // An empty note checks that clearing a text is written, not skipped.
        changed->SetNote("");
        changed->SetViewCount(99);
        QVERIFY(Writer().WriteItem(WriteAction::Change, ItemKind::Record, changed.get()));
        loaded = Loaded(record->GetUID());
        QVERIFY(loaded);
        // The server still holds 12, so the expected record is set back to 12 before comparing.
        changed->SetViewCount(12);
        CompareRecords(*loaded, *changed);
    }

    // Two rows: with and without a master password.
    void typeAndGroupRoundTrip_data()
    {
        QTest::addColumn<std::string>("master");
        QTest::newRow("no master password") << std::string();
        QTest::newRow("master password") << kMaster;
    }
    // Adds a type and a group whose names hold a byte above 127, reloads them, then changes both
    // and reloads again.
    void typeAndGroupRoundTrip()
    {
        QFETCH(std::string, master);
        FreshSafe(master);
        auto type = MakeType("Door codes \xC4");
        QVERIFY(Writer().WriteItem(WriteAction::Add, ItemKind::Type, type.get()));
        auto group = MakeGroup("Facilities \xDF");
        // The group gets the fixture's user as its one member and the safe's group as its
        // subgroup; both lists must come back equal.
        group->AddMember(m_safe.UserId());
        group->AddSubgroup(m_groupId.ToString());
        QVERIFY(Writer().WriteItem(WriteAction::Add, ItemKind::Group, group.get()));
        m_safe.RefreshUser();
        Reload();

        const CTypeItem* loadedType = m_database->GetTypes().FindType(type->GetUID());
        QVERIFY(loadedType);
        QCOMPARE(loadedType->GetName(), type->GetName());
        QCOMPARE(loadedType->GetIcon(), type->GetIcon());
        QCOMPARE(loadedType->GetMasks(), type->GetMasks());
        for (int i = 0; i < kFieldCount; ++i)
            QCOMPARE(loadedType->GetFieldText(i), type->GetFieldText(i));
        const CCategoryItem* loadedGroup = m_database->GetGroups().FindGroup(group->GetUID());
        QVERIFY(loadedGroup);
        QCOMPARE(loadedGroup->GetName(), group->GetName());
        QCOMPARE(loadedGroup->GetRecordPermission(), group->GetRecordPermission());
        // MakeGroup set the permission to prevail, and the reload must keep it.
        QCOMPARE(loadedGroup->IsGroupPermissionPrevailing(), true);
        QCOMPARE(loadedGroup->GetMembers(), group->GetMembers());
        QCOMPARE(loadedGroup->GetSubgroups(), group->GetSubgroups());

        // Changes: new name and labels; members and subgroups replaced.
        type->SetName("Door codes renamed");
        // Clearing field 3's label checks that an empty label replaces the old one.
        type->SetFieldText(3, "");
        QVERIFY(Writer().WriteItem(WriteAction::Change, ItemKind::Type, type.get()));
        group->SetName("Facilities renamed");
        // Subgroups are cleared and members kept, so after the change the subgroup list is empty
        // and the membership is rewritten.
        group->ClearSubgroups();
        group->SetGroupPermissionPrevails(false);
        QVERIFY(Writer().WriteItem(WriteAction::Change, ItemKind::Group, group.get()));
        Reload();
        loadedType = m_database->GetTypes().FindType(type->GetUID());
        QVERIFY(loadedType);
        QCOMPARE(loadedType->GetName(), std::string("Door codes renamed"));
        QCOMPARE(loadedType->GetFieldText(3), std::string());
        loadedGroup = m_database->GetGroups().FindGroup(group->GetUID());
        QVERIFY(loadedGroup);
        QCOMPARE(loadedGroup->GetName(), std::string("Facilities renamed"));
        QVERIFY(loadedGroup->GetSubgroups().empty());
        QCOMPARE(loadedGroup->IsGroupPermissionPrevailing(), false);
        // Rewriting the one member leaves exactly one membership row, not a duplicate.
        QCOMPARE(m_safe.Count("SELECT COUNT(*) FROM USERGROUPTABLE WHERE GROUPID=" + Quoted(group->GetUID())),
                 1);
    }

    // Two rows: stored bytes are compared with plain text and with cipher output.
    void storedBytesAreTheStoredForm_data()
    {
        QTest::addColumn<std::string>("master");
        QTest::newRow("no master password") << std::string();
        QTest::newRow("master password") << kMaster;
    }
    // Checks raw column bytes after AddRecord: each field, the note, the date field and a type
    // name must equal StoredForm of the text.
    void storedBytesAreTheStoredForm()
    {
        QFETCH(std::string, master);
        FreshSafe(master);
        // A null type gives a record without a type layout; only its values are checked here.
        auto record = MakeRecord(m_groupId, nullptr, "stored");
        record->SetFieldText(1, "abc");
        // Lengths 16 and 17 straddle a 16-byte step in the cipher's output size.
        record->SetFieldText(2, std::string(16, 'x'));
        record->SetFieldText(3, std::string(17, 'y'));
        record->SetFieldText(4, "");
        QVERIFY(Writer().AddRecord(*record));
        const std::string where = " FROM RECORDTABLE WHERE RECORDID=" + Quoted(record->GetUID());
        // Field 0 keeps the value MakeRecord gave it, so it is compared through the getter.
        QCOMPARE(m_safe.Bytes("SELECT FIELD1" + where), StoredForm(master, record->GetFieldText(0)));
        QCOMPARE(m_safe.Bytes("SELECT FIELD2" + where), StoredForm(master, "abc"));
        // A 16-byte text is expected to take 16 stored bytes both plain and under the cipher.
        QCOMPARE(m_safe.Bytes("SELECT FIELD3" + where).size(), std::size_t(master.empty() ? 16 : 16));
        // A 17-byte text is expected to take 17 bytes plain and 32 under the cipher, one more
        // 16-byte step.
        QCOMPARE(m_safe.Bytes("SELECT FIELD4" + where).size(), std::size_t(master.empty() ? 17 : 32));
        // An empty field is stored as an empty value, not NULL; the count below confirms that no
        // NULL is in the column.
        QCOMPARE(m_safe.Bytes("SELECT FIELD5" + where), std::string());
        QCOMPARE(m_safe.Count("SELECT COUNT(*)" + where + " AND FIELD5 IS NULL"), 0);
        // The tenth value is stored in the database date form.
        QCOMPARE(m_safe.Bytes("SELECT FIELD10" + where), StoredForm(master, "2011-07-29 00:00:00 +0000"));
        QCOMPARE(m_safe.Bytes("SELECT NOTE" + where), StoredForm(master, record->GetNote()));

        // Every byte value but zero travels unchanged, whatever the connection's
        // character set makes of text.
        std::string everyByte;
        // Collects bytes 1 to 255 plain, but stops at 240 bytes under the cipher. Those are the
        // field limits the refusal test checks: 255 plain, 240 ciphered.
        for (int byte = 1; byte < 256 && everyByte.size() < (master.empty() ? 255u : 240u); ++byte)
            everyByte += char(byte);
        auto binary = MakeRecord(m_groupId, nullptr, "binary");
        binary->SetFieldText(5, everyByte);
        // The field must come back equal both as raw stored bytes and after a reload.
        QVERIFY(Writer().AddRecord(*binary));
        QCOMPARE(m_safe.Bytes("SELECT FIELD6 FROM RECORDTABLE WHERE RECORDID=" + Quoted(binary->GetUID())),
                 StoredForm(master, everyByte));
        const CRecord* loaded = Loaded(binary->GetUID());
        QVERIFY(loaded);
        QCOMPARE(loaded->GetFieldText(5), everyByte);

        // Type names go through the same stored form as record fields.
        auto type = MakeType("Stored type");
        QVERIFY(Writer().AddType(*type));
        QCOMPARE(m_safe.Bytes("SELECT NAME FROM TYPETABLE WHERE UID=" + Quoted(type->GetUID())),
                 StoredForm(master, "Stored type"));
    }

    // Two rows: the note limit of 4095 applies with and without the cipher.
    void longNoteSurvives_data()
    {
        QTest::addColumn<std::string>("master");
        QTest::newRow("under the field cipher") << std::string(kMaster);
        QTest::newRow("without a master password") << std::string();
    }

    // A note of exactly 4095 bytes, the limit, must be written and read back whole.
    void longNoteSurvives()
    {
        QFETCH(std::string, master);
        FreshSafe(master);
        auto record = MakeRecord(m_groupId, nullptr, "long");
        std::string note;
        // Appends the alphabet over and over until the note reaches 4095 bytes.
        for (int i = 0; note.size() < 4095; ++i)
            note += char('a' + i % 26);
        note.resize(4095);
        record->SetNote(note);
        QVERIFY(Writer().AddRecord(*record));
        const CRecord* loaded = Loaded(record->GetUID());
        QVERIFY(loaded);
        QCOMPARE(loaded->GetNote(), note);
    }

    // A note longer than the client writes (put there by another tool) is read
    // whole, and saving its record never changes it: unchanged it stays byte for
    // byte, changed it is refused with the reason, and the row stays as it was.
    void longStoredNoteIsKeptWhole_data()
    {
        QTest::addColumn<std::string>("master");
        QTest::newRow("without a master password") << std::string();
        QTest::newRow("under the field cipher") << std::string(kMaster);
    }
    // The long note is put into the row by raw SQL after the add, because the writer itself would
    // refuse it.
    void longStoredNoteIsKeptWhole()
    {
        QFETCH(std::string, master);
        FreshSafe(master);
        auto record = MakeRecord(m_groupId, nullptr, "long");
        QVERIFY(Writer().AddRecord(*record));
        std::string note;
        // Builds a note of at least 6000 bytes from numbered lines with bytes above 127 and CR LF,
        // well over the 4095 limit.
        for (int i = 0; note.size() < 6000; ++i)
            note += "line " + std::to_string(i) + " \xE9\x80\r\n";
        const std::string stored = StoredForm(master, note);
        const std::string where = " FROM RECORDTABLE WHERE RECORDID=" + Quoted(record->GetUID());
        // HexLiteral sends the stored bytes as they are, whatever the connection's character set.
        m_safe.Safe().Exec("UPDATE RECORDTABLE SET NOTE = " + HexLiteral(stored)
                           + " WHERE RECORDID=" + Quoted(record->GetUID()));

        CRecord* loaded = Loaded(record->GetUID());
        QVERIFY(loaded);
        // The length is checked first, so a truncated read fails with a clear size mismatch.
        QCOMPARE(loaded->GetNote().size(), note.size());
        QCOMPARE(loaded->GetNote(), note);

        // Saved without any change, and with another field changed: the note stays.
        Writer().UpdateRecord(*loaded);
        // An update with nothing changed leaves the stored note unchanged; its return value is not
        // checked here.
        QCOMPARE(m_safe.Bytes("SELECT NOTE" + where), stored);
        loaded->SetFieldText(1, "changed beside the long note");
        // QVERIFY2 shows the writer's description of the result if the update fails.
        QVERIFY2(Writer().UpdateRecord(*loaded), Writer().GetLastResult().Describe().c_str());
        QCOMPARE(m_safe.Bytes("SELECT NOTE" + where), stored);
        // Only the changed field is rewritten; the note bytes stay as stored.
        QCOMPARE(m_safe.Bytes("SELECT FIELD2" + where), StoredForm(master, "changed beside the long note"));

        // A changed note of that length is refused, and nothing of the save is written.
        loaded->SetFieldText(1, "not written");
        // Four extra bytes make the refusal report a length of the note's size plus 4 against the
        // 4095 limit.
        loaded->SetNote(note + "more");
        QVERIFY(!Writer().UpdateRecord(*loaded));
        const WriteResult& result = Writer().GetLastResult();
        // The refusal names the NOTE column and its limit, and its description mentions the note.
        QCOMPARE(result.status, WriteStatus::TextTooLong);
        QCOMPARE(result.column, std::string("NOTE"));
        QCOMPARE(result.length, note.size() + 4);
        QCOMPARE(result.limit, std::size_t(4095));
        QVERIFY(QString::fromStdString(result.Describe()).contains(QStringLiteral("note")));
        // Neither the note nor the field change made in the same save reached the row, so the save
        // was refused as a whole.
        QCOMPARE(m_safe.Bytes("SELECT NOTE" + where), stored);
        QCOMPARE(m_safe.Bytes("SELECT FIELD2" + where), StoredForm(master, "changed beside the long note"));

        // Cut to the limit by the user, it is written.
        loaded->SetNote(note.substr(0, 4095));
        // Exactly 4095 bytes is the limit, so this write succeeds.
        QVERIFY(Writer().UpdateRecord(*loaded));
        QCOMPARE(Loaded(record->GetUID())->GetNote(), note.substr(0, 4095));

        // A new record (a copy of one with a long note, say) has no stored note to keep.
        auto copy = MakeRecord(m_groupId, nullptr, "copy");
        copy->SetNote(note);
        // An add has no stored note to keep, so the same long note is refused and no row is
        // created.
        QVERIFY(!Writer().AddRecord(*copy));
        QCOMPARE(Writer().GetLastResult().status, WriteStatus::TextTooLong);
        QCOMPARE(CountRecords(copy->GetUID()), 0);
    }

    // Each row gives where the long text goes, its length, whether it fits, and the column, field
    // index and limit the refusal must report. A field index of -1 means a text that is not a
    // record field.
    void tooLongTextIsRefused_data()
    {
        QTest::addColumn<std::string>("master");
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("fits");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("fieldIndex");
        QTest::addColumn<int>("limit");
        const std::string none;
        // Under the cipher a field takes at most 240 bytes: 240 fits, 241 is refused.
        QTest::newRow("cipher: field of 240") << kMaster << "field 3" << 240 << true << "FIELD3" << 2 << 240;
        QTest::newRow("cipher: field of 241") << kMaster << "field 3" << 241 << false << "FIELD3" << 2 << 240;
        // Without a master password a field takes up to 255 bytes.
        QTest::newRow("plain: field of 255") << none << "field 3" << 255 << true << "FIELD3" << 2 << 255;
        QTest::newRow("plain: field of 256") << none << "field 3" << 256 << false << "FIELD3" << 2 << 255;
        // The note limit is 4095 in both modes.
        QTest::newRow("cipher: note of 4095") << kMaster << "note" << 4095 << true << "NOTE" << -1 << 4095;
        QTest::newRow("cipher: note of 4096") << kMaster << "note" << 4096 << false << "NOTE" << -1 << 4095;
        QTest::newRow("plain: note of 4096") << none << "note" << 4096 << false << "NOTE" << -1 << 4095;
        // A custom label of 241 bytes on field index 1 is refused and reported as column FIELD2.
        QTest::newRow("cipher: label of 241") << kMaster << "label 2" << 241 << false << "FIELD2" << 1 << 240;
        QTest::newRow("cipher: attachment name of 241")
            << kMaster << "attachment" << 241 << false << "ATTACHMENTNAME" << -1 << 240;
    }
    // Puts a text of the given length in one place of a record, writes it, and checks either a
    // full round trip or a precise refusal with nothing stored.
    void tooLongTextIsRefused()
    {
        QFETCH(std::string, master);
        QFETCH(QString, where);
        QFETCH(int, length);
        QFETCH(bool, fits);
        QFETCH(QString, column);
        QFETCH(int, fieldIndex);
        QFETCH(int, limit);
        FreshSafe(master);
        const CTypeItem* type = m_database->GetTypes().GetType(0);
        auto record = MakeRecord(m_groupId, type, "long");
        // The text is made of a single repeated ASCII character, so its byte length equals the
        // row's length.
        const std::string text(std::size_t(length), 'q');
        if (where == "field 3")
            record->SetFieldText(2, text);
        else if (where == "note")
            record->SetNote(text);
        else if (where == "label 2")
            record->SetFieldLabel(1, type, text);
        else
            record->SetAttachmentName(text);
        // Marks the record custom when the label differs from the type's.
        record->UpdateCustomFlag(type);
        // The attachment name of an existing record is written by the change, so that case adds
        // the record first with a short name.
        if (where == "attachment") {
            // The attachment name of an existing record is written by the change.
            record->SetAttachmentName("short.txt");
            QVERIFY(Writer().AddRecord(*record));
            record->SetAttachmentName(text);
        }

        // Attachment names go through UpdateRecord; every other case goes through AddRecord.
        const bool written
            = where == "attachment" ? Writer().UpdateRecord(*record) : Writer().AddRecord(*record);
        QCOMPARE(written, fits);
        const WriteResult& result = Writer().GetLastResult();
        // When the text fits, the result must be OK and the reloaded record must match.
        if (fits) {
            QVERIFY(result.IsOk());
            const CRecord* loaded = Loaded(record->GetUID());
            QVERIFY(loaded);
            CompareRecords(*loaded, *record);
            return;
        }
        // Otherwise the refusal must carry the exact column, field index, length and limit, and
        // its description must quote the limit.
        QCOMPARE(result.status, WriteStatus::TextTooLong);
        QCOMPARE(QString::fromStdString(result.column), column);
        QCOMPARE(result.fieldIndex, fieldIndex);
        QCOMPARE(result.length, std::size_t(length));
        QCOMPARE(result.limit, std::size_t(limit));
        QVERIFY(QString::fromStdString(result.Describe()).contains(QString::number(limit)));
        // Refused before any statement: nothing of it is on the server.
        if (where == "attachment") {
            // No attachment was ever saved, so any row here would have come from the refused
            // change.
            QCOMPARE(m_safe.Count("SELECT COUNT(*) FROM ATTACHMENTTABLE"), 0);
        } else {
            // A refused add leaves neither the record row nor any custom layout row.
            QCOMPARE(CountRecords(record->GetUID()), 0);
            QCOMPARE(m_safe.Count("SELECT COUNT(*) FROM CUSTOMTYPETABLE"), 0);
        }
    }

    // Type and group texts follow the same limits as records, and zero bytes and bad member
    // identifiers are refused too.
    void refusedTextsOfTypesAndGroups()
    {
        FreshSafe(kMaster);
        auto type = MakeType("Fine");
        // A 300-byte label on field index 9 exceeds the limit and is reported as column FIELD10.
        type->SetFieldText(9, std::string(300, 'l'));
        QVERIFY(!Writer().AddType(*type));
        QCOMPARE(Writer().GetLastResult().status, WriteStatus::TextTooLong);
        QCOMPARE(Writer().GetLastResult().column, std::string("FIELD10"));
        // The refused type must not exist on the server afterwards.
        QVERIFY(!Writer().ItemExists(ItemKind::Type, type.get()));

        // 241 bytes is one over the cipher limit for a group name.
        auto group = MakeGroup(std::string(241, 'g'));
        QVERIFY(!Writer().AddGroup(*group));
        QCOMPARE(Writer().GetLastResult().column, std::string("NAME"));

        // A zero byte would cut the text short on reading: refused too.
        auto named = MakeGroup(std::string("Zero\0Byte", 9));
        // The explicit length 9 keeps the zero byte inside the name.
        QVERIFY(!Writer().AddGroup(*named));
        QCOMPARE(Writer().GetLastResult().status, WriteStatus::TextHasZeroByte);

        // Identifiers of members are bound, but must still be identifiers.
        auto withMember = MakeGroup("Members");
        // The member string is not a valid identifier, so the add fails and no group row remains.
        withMember->AddMember("1234'; DROP TABLE X");
        QVERIFY(!Writer().AddGroup(*withMember));
        QCOMPARE(Writer().GetLastResult().status, WriteStatus::BadIdentifier);
        QVERIFY(!Writer().ItemExists(ItemKind::Group, withMember.get()));
    }

    // An add whose UID already exists reports success but leaves the first row and its layout
    // untouched.
    void addingAnExistingIdentifierChangesNothing()
    {
        FreshSafe(kMaster);
        const CTypeItem* type = m_database->GetTypes().GetType(0);
        auto record = MakeRecord(m_groupId, type, "first");
        QVERIFY(Writer().AddRecord(*record));
        auto second = MakeRecord(m_groupId, type, "second");
        second->SetUID(record->GetUID());
        second->SetFieldLabel(0, type, "Second's label");
        second->UpdateCustomFlag(type);
        // WriteItem returns true even though the first record's data stays.
        QVERIFY(Writer().WriteItem(WriteAction::Add, ItemKind::Record, second.get()));
        const CRecord* loaded = Loaded(record->GetUID());
        QVERIFY(loaded);
        CompareRecords(*loaded, *record);
        // The second record's custom label was not stored either.
        QCOMPARE(m_safe.Count("SELECT COUNT(*) FROM CUSTOMTYPETABLE"), 0);

        // The same for types and groups: the first row stays, members included.
        auto group = MakeGroup("Original");
        // The first group has one member; the duplicate add must not change that count.
        group->AddMember(m_safe.UserId());
        QVERIFY(Writer().AddGroup(*group));
        auto again = MakeGroup("Intruder");
        again->SetUID(group->GetUID());
        // AddGroup with an existing UID also returns true.
        QVERIFY(Writer().AddGroup(*again));
        QCOMPARE(m_safe.Count("SELECT COUNT(*) FROM USERGROUPTABLE WHERE GROUPID=" + Quoted(group->GetUID())),
                 1);
        m_safe.RefreshUser();
        Reload();
        // After reload the name is still the first one.
        QCOMPARE(m_database->GetGroups().FindGroup(group->GetUID())->GetName(), std::string("Original"));
    }

    // A record whose group (or type) another client deleted meanwhile is not
    // stored, and the add says so rather than passing for a duplicate.
    void addToAMissingGroupFails_data()
    {
        // One row has the group missing, the other the type.
        QTest::addColumn<bool>("missingGroup");
        QTest::newRow("group") << true;
        QTest::newRow("type") << false;
    }
    // The record points to a group UID that was never written, or to a type that was never added.
    // Either way the add fails with MissingGroupOrType and leaves no row.
    void addToAMissingGroupFails()
    {
        QFETCH(bool, missingGroup);
        FreshSafe(kMaster);
        auto gone = MakeType("Gone");
        // A freshly generated UID names no stored group.
        auto record = MakeRecord(missingGroup ? GenerateUID() : m_groupId, nullptr, "orphan");
        if (!missingGroup)
            record->SetType(gone.get());
        QVERIFY(!Writer().WriteItem(WriteAction::Add, ItemKind::Record, record.get()));
        QCOMPARE(Writer().GetLastResult().status, WriteStatus::MissingGroupOrType);
        // The refusal must come with a non-empty description.
        QVERIFY(!Writer().GetLastResult().Describe().empty());
        QCOMPARE(CountRecords(record->GetUID()), 0);
    }

    // Changing an unchanged record fails with NothingChanged, unless it has a custom layout; an
    // unchanged type also fails.
    void unchangedUpdateFailsUnlessCustom()
    {
        FreshSafe(kMaster);
        const CTypeItem* type = m_database->GetTypes().GetType(0);
        auto record = MakeRecord(m_groupId, type, "same");
        QVERIFY(Writer().AddRecord(*record));
        // The row already matches the record, so the change updates nothing and reports
        // NothingChanged.
        QVERIFY(!Writer().WriteItem(WriteAction::Change, ItemKind::Record, record.get()));
        QCOMPARE(Writer().GetLastResult().status, WriteStatus::NothingChanged);

        // A custom label on field index 4 makes the record's layout custom, so its updates succeed
        // even when nothing differs.
        record->SetFieldLabel(4, type, "Custom label");
        record->UpdateCustomFlag(type);
        QVERIFY(Writer().UpdateRecord(*record));
        QVERIFY(Writer().UpdateRecord(*record)); // nothing changed, but the layout was written

        // Types have no custom layout, so an identical update fails with NothingChanged.
        auto unchangedType = MakeType("Unchanged");
        QVERIFY(Writer().AddType(*unchangedType));
        QVERIFY(!Writer().UpdateType(*unchangedType));
        QCOMPARE(Writer().GetLastResult().status, WriteStatus::NothingChanged);
    }

    // Updates and view-count increments of items that were never added all fail.
    void changesOfMissingItemsFail()
    {
        FreshSafe(kMaster);
        auto record = MakeRecord(m_groupId, nullptr, "missing");
        QVERIFY(!Writer().UpdateRecord(*record));
        auto type = MakeType("Missing");
        QVERIFY(!Writer().UpdateType(*type));
        auto group = MakeGroup("Missing");
        QVERIFY(!Writer().UpdateGroup(*group));
        // Only the last result is checked, and it is the group's failure.
        QCOMPARE(Writer().GetLastResult().status, WriteStatus::NothingChanged);
        // The increment fails and the in-memory count stays at 0.
        QVERIFY(!Writer().IncrementViewCount(*record));
        QCOMPARE(record->GetViewCount(), int64_t(0));
    }

    // One row per item kind, passed as an int and cast back in the test.
    void deletingTwiceFails_data()
    {
        QTest::addColumn<int>("kindNumber");
        QTest::newRow("record") << int(ItemKind::Record);
        QTest::newRow("type") << int(ItemKind::Type);
        QTest::newRow("group") << int(ItemKind::Group);
    }
    // Adds an item of the given kind, deletes it, and then deletes it again. The second delete
    // finds nothing and reports NothingChanged.
    void deletingTwiceFails()
    {
        QFETCH(int, kindNumber);
        const auto kind = static_cast<ItemKind>(kindNumber);
        FreshSafe(std::string());
        // The item is held through its base type, so one WriteItem path serves all three kinds.
        std::unique_ptr<CBaseItem> item;
        if (kind == ItemKind::Record)
            item = MakeRecord(m_groupId, nullptr, "delete");
        else if (kind == ItemKind::Type)
            item = MakeType("Delete me");
        else
            item = MakeGroup("Delete me");
        QVERIFY(Writer().WriteItem(WriteAction::Add, kind, item.get()));
        QVERIFY(Writer().ItemExists(kind, item.get()));
        QVERIFY(Writer().WriteItem(WriteAction::Delete, kind, item.get()));
        QVERIFY(!Writer().ItemExists(kind, item.get()));
        QVERIFY(!Writer().WriteItem(WriteAction::Delete, kind, item.get()));
        QCOMPARE(Writer().GetLastResult().status, WriteStatus::NothingChanged);
    }

    // WriteItem refuses an item that does not match the kind, a null item, and an action number
    // outside the enum. ItemExists refuses a null item, and a type that was never added is
    // reported as not existing.
    void writeItemRefusesWrongKinds()
    {
        FreshSafe(std::string());
        auto type = MakeType("A type");
        QVERIFY(!Writer().WriteItem(WriteAction::Add, ItemKind::Record, type.get()));
        // A type passed as a record gives NoItem.
        QCOMPARE(Writer().GetLastResult().status, WriteStatus::NoItem);
        QVERIFY(!Writer().WriteItem(WriteAction::Add, ItemKind::Group, type.get()));
        QVERIFY(!Writer().WriteItem(WriteAction::Add, ItemKind::Type, nullptr));
        // 7 is not one of the three actions, which take the values 0 to 2.
        QVERIFY(!Writer().WriteItem(static_cast<WriteAction>(7), ItemKind::Type, type.get()));
        QVERIFY(!Writer().ItemExists(ItemKind::Type, nullptr));
        QVERIFY(!Writer().ItemExists(ItemKind::Type, type.get()));
    }

    // The first custom icon gets number 1001 and the next 1002; LoadCustomIcons then returns both
    // with their bytes intact.
    void customIconsNumberedFrom1001()
    {
        FreshSafe(std::string());
        // The explicit length keeps the zero byte and everything after it.
        const std::string first("\x89PNG\r\n\x1A\n\0first", 14);
        QCOMPARE(Writer().AddCustomIcon(first), 1001);
        QCOMPARE(Writer().AddCustomIcon("second"), 1002);
        CCustomIconResList icons;
        QVERIFY(CDatabaseObj::LoadCustomIcons(icons));
        // The fresh safe has no other icons, so exactly two are loaded.
        QCOMPARE(icons.GetCount(), std::size_t(2));
        QVERIFY(icons.Find(1001));
        QCOMPARE(icons.Find(1001)->GetBytes(), first);
        QCOMPARE(icons.Find(1002)->GetBytes(), std::string("second"));
    }

    // Type and group names, each with and without a master password.
    void nameExistsIsExactAndCaseSensitive_data()
    {
        QTest::addColumn<std::string>("master");
        QTest::addColumn<int>("kindNumber");
        QTest::newRow("type, no master password") << std::string() << int(ItemKind::Type);
        QTest::newRow("type, master password") << kMaster << int(ItemKind::Type);
        QTest::newRow("group, no master password") << std::string() << int(ItemKind::Group);
        QTest::newRow("group, master password") << kMaster << int(ItemKind::Group);
    }
    // NameExists matches only the exact stored name of the given kind: not another case, not a
    // prefix, not the empty string, and not a name of the other kind.
    void nameExistsIsExactAndCaseSensitive()
    {
        QFETCH(std::string, master);
        QFETCH(int, kindNumber);
        const auto kind = static_cast<ItemKind>(kindNumber);
        FreshSafe(master);
        // Quotes, double quotes and a backslash inside the name; a match shows they were bound as
        // data.
        const std::string name = "O'Brien's \"Vault\" \\ x'41'";
        if (kind == ItemKind::Type) {
            auto type = MakeType(name);
            QVERIFY(Writer().AddType(*type));
        } else {
            auto group = MakeGroup(name);
            QVERIFY(Writer().AddGroup(*group));
        }
        const ItemKind otherKind = kind == ItemKind::Type ? ItemKind::Group : ItemKind::Type;
        QVERIFY(Writer().NameExists(kind, name));
        // Differs only in case, so it must not match.
        QVERIFY(!Writer().NameExists(kind, "o'brien's \"vault\" \\ x'41'"));
        QVERIFY(!Writer().NameExists(kind, "O'Brien's"));
        QVERIFY(!Writer().NameExists(otherKind, name));
        QVERIFY(!Writer().NameExists(kind, ""));
        // The quotes went into the one row written, as they are.
        const std::string table = kind == ItemKind::Type ? "TYPETABLE" : "GROUPTABLE";
        // The stored form is sent as a hex literal, so the lookup compares bytes exactly.
        const auto names = m_safe.Safe().QueryRows("SELECT NAME FROM " + table
                                                   + " WHERE NAME = " + HexLiteral(StoredForm(master, name)));
        QCOMPARE(names.size(), std::size_t(1));
        // Decode turns the stored bytes back into the name written.
        QCOMPARE(m_safe.Safe().Decode(names[0][0]), name);
    }

    // Deleting a group also removes its records, their custom layouts and attachments, the
    // per-user list rows for those records, its memberships and its subgroup links.
    void deletingAGroupCascades()
    {
        FreshSafe(kMaster);
        const CTypeItem* type = m_database->GetTypes().GetType(0);
        auto group = MakeGroup("Doomed");
        group->AddMember(m_safe.UserId());
        group->AddSubgroup(m_groupId.ToString());
        QVERIFY(Writer().AddGroup(*group));
        auto record = MakeRecord(group->GetUID(), type, "doomed");
        // A custom label gives the record a row in the custom layout table, which the delete must
        // remove.
        record->SetFieldLabel(0, type, "Own");
        record->UpdateCustomFlag(type);
        record->SetAttachmentName("file.txt");
        record->SetAttachmentKey("0123456789abcdef");
        QVERIFY(Writer().AddRecord(*record));
        // The same key is used for the record's attachment key and for encrypting the data.
        QVERIFY(Writer().SaveAttachment(*record, EncryptAttachment("0123456789abcdef", "contents")));
        // Adds a row for the record to each of the four per-user lists by raw SQL, so the delete
        // has something to remove in each.
        for (const char* table :
             { "MOSTVIEWEDTABLE", "RECENTLYADDEDTABLE", "RECENTLYMODIFIEDTABLE", "RECENTLYVIEWEDTABLE" })
            m_safe.Safe().Exec(std::string("INSERT INTO ") + table + " VALUES('" + m_safe.UserId() + "',"
                               + Quoted(record->GetUID()) + ")");

        // Only the group is deleted; every check that follows is about rows that depend on it.
        QVERIFY(Writer().WriteItem(WriteAction::Delete, ItemKind::Group, group.get()));
        const std::string id = Quoted(record->GetUID());
        QCOMPARE(CountRecords(record->GetUID()), 0);
        QCOMPARE(m_safe.Count("SELECT COUNT(*) FROM CUSTOMTYPETABLE WHERE RECORDID=" + id), 0);
        QCOMPARE(m_safe.Count("SELECT COUNT(*) FROM ATTACHMENTTABLE WHERE RECORDID=" + id), 0);
        for (const char* table :
             { "MOSTVIEWEDTABLE", "RECENTLYADDEDTABLE", "RECENTLYMODIFIEDTABLE", "RECENTLYVIEWEDTABLE" })
            QCOMPARE(m_safe.Count(std::string("SELECT COUNT(*) FROM ") + table + " WHERE RECORDID=" + id), 0);
        QCOMPARE(m_safe.Count("SELECT COUNT(*) FROM USERGROUPTABLE WHERE GROUPID=" + Quoted(group->GetUID())),
                 0);
        QCOMPARE(
            m_safe.Count("SELECT COUNT(*) FROM GROUPSUBGROUPTABLE WHERE GROUPID=" + Quoted(group->GetUID())),
            0);
    }

    // Covers saving, renaming, copying and deleting an attachment, and the HASATTACHMENT flag on
    // the record row.
    void attachmentRows()
    {
        FreshSafe(kMaster);
        auto record = MakeRecord(m_groupId, nullptr, "attached");
        record->SetAttachmentName("scan.pdf");
        record->SetAttachmentKey("Key-0123456789ab");
        QVERIFY(Writer().AddRecord(*record));
        // The data has an embedded zero byte; the explicit length 9 keeps it.
        const std::string data = EncryptAttachment(record->GetAttachmentKey(), std::string("%PDF\0data", 9));
        QVERIFY(Writer().SaveAttachment(*record, data));
        const std::string id = Quoted(record->GetUID());
        // The saved data is stored exactly as given, while the name is stored in the cipher's
        // form.
        QCOMPARE(m_safe.Bytes("SELECT DATA FROM ATTACHMENTTABLE WHERE RECORDID=" + id), data);
        QCOMPARE(m_safe.Bytes("SELECT ATTACHMENTNAME FROM ATTACHMENTTABLE WHERE RECORDID=" + id),
                 StoredForm(kMaster, "scan.pdf"));
        // Count returns the first column of the first row, so 1 here means the flag is set.
        QCOMPARE(m_safe.Count("SELECT HASATTACHMENT FROM RECORDTABLE WHERE RECORDID=" + id), 1);

        // Renamed through the record's change; copied on the server to a duplicate.
        record->SetAttachmentName("renamed.pdf");
        // A field is changed too, so the update does not fail with NothingChanged.
        record->SetFieldText(0, "changed so the row changes");
        QVERIFY(Writer().UpdateRecord(*record));
        auto copy = MakeRecord(m_groupId, nullptr, "copy");
        copy->SetAttachmentName(record->GetAttachmentName());
        copy->SetAttachmentKey(record->GetAttachmentKey());
        QVERIFY(Writer().AddRecord(*copy));
        // The copy gets the data on the server, not by sending it again.
        QVERIFY(Writer().CopyAttachment(record->GetUID(), copy->GetUID()));
        QCOMPARE(m_safe.Bytes("SELECT DATA FROM ATTACHMENTTABLE WHERE RECORDID=" + Quoted(copy->GetUID())),
                 data);
        const CRecord* loaded = Loaded(copy->GetUID());
        QVERIFY(loaded);
        // The copy's name was taken after the rename, so it reads back as the new name.
        QCOMPARE(loaded->GetAttachmentName(), std::string("renamed.pdf"));
        QCOMPARE(loaded->GetAttachmentKey(), record->GetAttachmentKey());

        QVERIFY(Writer().DeleteAttachment(record->GetUID()));
        QCOMPARE(m_safe.Count("SELECT COUNT(*) FROM ATTACHMENTTABLE WHERE RECORDID=" + id), 0);
        // After the delete, the flag reads 0.
        QCOMPARE(m_safe.Count("SELECT HASATTACHMENT FROM RECORDTABLE WHERE RECORDID=" + id), 0);
    }

    // The view count starts at 40 in memory. The server row is raised by 5 behind the writer's
    // back, then two increments follow.
    void viewCountAccumulates()
    {
        FreshSafe(std::string());
        auto record = MakeRecord(m_groupId, nullptr, "viewed");
        record->SetViewCount(40);
        QVERIFY(Writer().AddRecord(*record));
        m_safe.Safe().Exec("UPDATE RECORDTABLE SET VIEWCOUNT=VIEWCOUNT+5 WHERE RECORDID="
                           + Quoted(record->GetUID()));
        QVERIFY(Writer().IncrementViewCount(*record));
        QVERIFY(Writer().IncrementViewCount(*record));
        // In memory each increment adds 1: 40 to 42.
        QCOMPARE(record->GetViewCount(), int64_t(42));
        // The server holds 40 + 5 + 2 = 47, so each increment adds to the stored value instead of
        // writing the in-memory 42.
        QCOMPARE(m_safe.Count("SELECT VIEWCOUNT FROM RECORDTABLE WHERE RECORDID=" + Quoted(record->GetUID())),
                 47);
    }

    // A killed session during each kind of operation: the operation fails, the
    // hook hears of the lost connection (also from the statements after it, which
    // the client library reports differently), and memory stays as it was.
    void lostConnection_data()
    {
        // Twenty rows, one per writer operation; "attachment" falls through to SaveAttachment at
        // the end of run.
        QTest::addColumn<QString>("operation");
        for (const char* operation :
             { "add record",      "change record",   "delete record",     "add type",      "change type",
               "delete type",     "add group",       "change group",      "delete group",  "item exists",
               "name exists",     "view count",      "custom icon",       "attachment",    "custom fields",
               "attachment info", "copy attachment", "delete attachment", "group members", "subgroups" })
            QTest::newRow(operation) << QString(operation);
    }
    // Kills the client's sessions and runs one operation twice. Each run must fail with
    // ServerError and add one more entry to the recorded codes, and the record in memory must not
    // change. Signing in again then makes the same writer work.
    void lostConnection()
    {
        QFETCH(QString, operation);
        FreshSafe(kMaster);
        const CTypeItem* type = m_database->GetTypes().GetType(0);
        auto record = MakeRecord(m_groupId, type, "kept");
        record->SetViewCount(3);
        QVERIFY(Writer().AddRecord(*record));
        auto type2 = MakeType("Kept type");
        QVERIFY(Writer().AddType(*type2));
        auto group = MakeGroup("Kept group");
        QVERIFY(Writer().AddGroup(*group));
        // A snapshot of the record before the failure; UID and view count are set explicitly so it
        // matches the record on every compared member.
        auto before = std::make_unique<CRecord>();
        before->CopyFrom(*record);
        before->SetUID(record->GetUID());
        before->SetViewCount(record->GetViewCount());

        // Created before the sessions are killed, so it records every code reported from then on.
        EventRecorder events;
        m_safe.KillClientSessions();
        // Runs the operation named by the row on the kept items; rows that add something build a
        // fresh item inside.
        auto run = [&]() -> bool {
            if (operation == "add record") {
                auto fresh = MakeRecord(m_groupId, type, "fresh");
                return Writer().WriteItem(WriteAction::Add, ItemKind::Record, fresh.get());
            }
            if (operation == "change record")
                return Writer().WriteItem(WriteAction::Change, ItemKind::Record, record.get());
            if (operation == "delete record")
                return Writer().WriteItem(WriteAction::Delete, ItemKind::Record, record.get());
            if (operation == "add type") {
                auto fresh = MakeType("Fresh");
                return Writer().WriteItem(WriteAction::Add, ItemKind::Type, fresh.get());
            }
            if (operation == "change type")
                return Writer().WriteItem(WriteAction::Change, ItemKind::Type, type2.get());
            if (operation == "delete type")
                return Writer().WriteItem(WriteAction::Delete, ItemKind::Type, type2.get());
            if (operation == "add group") {
                auto fresh = MakeGroup("Fresh");
                return Writer().WriteItem(WriteAction::Add, ItemKind::Group, fresh.get());
            }
            if (operation == "change group")
                return Writer().WriteItem(WriteAction::Change, ItemKind::Group, group.get());
            if (operation == "delete group")
                return Writer().WriteItem(WriteAction::Delete, ItemKind::Group, group.get());
            if (operation == "item exists")
                return Writer().ItemExists(ItemKind::Record, record.get());
            if (operation == "name exists")
                return Writer().NameExists(ItemKind::Type, "Kept type");
            if (operation == "view count")
                return Writer().IncrementViewCount(*record);
            // A zero icon number counts as failure here.
            if (operation == "custom icon")
                return Writer().AddCustomIcon("icon") != 0;
            if (operation == "custom fields")
                return Writer().WriteCustomFields(*record, type);
            if (operation == "attachment info")
                return Writer().UpdateAttachmentInfo(*record);
            if (operation == "copy attachment")
                return Writer().CopyAttachment(record->GetUID(), GenerateUID());
            if (operation == "delete attachment")
                return Writer().DeleteAttachment(record->GetUID());
            if (operation == "group members")
                return Writer().WriteGroupMembers(*group);
            if (operation == "subgroups")
                return Writer().WriteSubgroups(*group);
            // The "attachment" row ends up here.
            return Writer().SaveAttachment(*record, "data");
        };
        // The first run fails, and exactly one code is recorded.
        QVERIFY(!run());
        QCOMPARE(Writer().GetLastResult().status, WriteStatus::ServerError);
        QCOMPARE(events.Codes(), std::vector<int>({ 2013 }));
        // A failed write must leave the in-memory record as it was.
        CompareRecords(*record, *before);
        // The second run fails too, and records the same code again.
        QVERIFY(!run());
        QCOMPARE(events.Codes(), std::vector<int>({ 2013, 2013 }));

        // Signed in again, the same writer works on the new connection.
        m_safe.SignIn();
        // The three items added before the sessions were killed still exist.
        QVERIFY(Writer().ItemExists(ItemKind::Record, record.get()));
        QVERIFY(Writer().ItemExists(ItemKind::Group, group.get()));
        QVERIFY(Writer().ItemExists(ItemKind::Type, type2.get()));
        auto after = MakeRecord(m_groupId, type, "after");
        QVERIFY(Writer().AddRecord(*after));
    }
};

// Builds main to run every private slot as a test without a GUI application.
QTEST_GUILESS_MAIN(TestItemWriter)
#include "TestItemWriter.moc"
