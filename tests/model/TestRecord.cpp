/*
 * Checks CRecord on its own: field text and masking, and labels taken from the record, its type or
 * the defaults. It also covers the custom-field flag, matching by type and group, text search,
 * copying and attachments. makeType builds one fixed type that the label, custom-flag and copy
 * cases compare against. Each slot builds a fresh record. Data-driven slots pair a _data table
 * with a body that fetches one row at a time, so a new case is one more row.
 */
#include "model/Category.h"
#include "model/Record.h"
#include "model/TextSearch.h"

#include <QTest>

namespace {

// A type with labels "Login", "Password", ... and icon 12, masks 0x0002.
std::unique_ptr<CTypeItem> makeType()
{
    auto type = std::make_unique<CTypeItem>();
    type->SetUID(CUID::FromString("1111000000000001"));
    type->SetName("Web Login");
    // One label per field, ten in all. The empty fourth label is what the empty-type-label and
    // custom-flag rows rely on.
    const char* labels[] = { "Login", "Password", "URL", "", "F5", "F6", "F7", "F8", "F9", "Date Mod" };
    for (int i = 0; i < kFieldCount; ++i)
        type->SetFieldText(i, labels[i]);
    type->SetIcon(12);
    type->SetMasks(0x0002);
    return type;
}

} // namespace

class TestRecord : public QObject
{
    Q_OBJECT

private slots:
    // A new record is blank, with the default icon, null identifiers and no flags, yet it already
    // has a non-null local identifier.
    void newRecordIsEmpty()
    {
        const CRecord record;
        QCOMPARE(record.GetKind(), ItemKind::Record);
        QCOMPARE(record.GetMasks(), uint16_t(0));
        QCOMPARE(record.GetIcon(), kDefaultIcon);
        QVERIFY(record.GetUID().IsNull());
        QVERIFY(record.GetTypeUID().IsNull());
        QVERIFY(record.GetGroupUID().IsNull());
        QVERIFY(!record.GetLocalUID().IsNull());
        QVERIFY(record.IsBlank());
        QVERIFY(!record.HasNote());
        QVERIFY(!record.HasCustomFields());
        QVERIFY(!record.HasCustomLabels());
        QVERIFY(!record.HasAttachment());
        QCOMPARE(record.GetViewCount(), int64_t(0));
        QVERIFY(!record.IsChanged() && !record.IsRemoved());
    }

    // Local identifiers differ even between two default-built records, so a record can be told
    // apart before it has a UID.
    void everyRecordGetsItsOwnLocalIdentifier()
    {
        const CRecord a, b;
        QVERIFY(a.GetLocalUID() != b.GetLocalUID());
    }

    // Bit i of the masks hides field i: 0x2 masks field 1 and 0x200 masks field 9, while 0x4
    // leaves field 1 shown. A masked, non-empty value reads as "****" only when hide is true, and
    // an empty masked value stays empty.
    void fieldTextAndMasking_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("masks");
        QTest::addColumn<bool>("hide");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("masked and hidden") << 1 << QByteArray("secret") << 0x2 << true << QByteArray("****");
        QTest::newRow("masked, shown") << 1 << QByteArray("secret") << 0x2 << false << QByteArray("secret");
        QTest::newRow("hidden but not masked")
            << 1 << QByteArray("secret") << 0x4 << true << QByteArray("secret");
        QTest::newRow("empty masked stays empty") << 2 << QByteArray() << 0x4 << true << QByteArray();
        QTest::newRow("tenth field") << 9 << QByteArray("July 29, 2011") << 0x200 << true
                                     << QByteArray("****");
    }
    void fieldTextAndMasking()
    {
        QFETCH(int, index);
        QFETCH(QByteArray, value);
        QFETCH(int, masks);
        QFETCH(bool, hide);
        QFETCH(QByteArray, expected);
        CRecord record;
        record.SetFieldText(index, value.toStdString());
        record.SetMasks(static_cast<uint16_t>(masks));
        QCOMPARE(record.GetFieldText(index, hide), expected.toStdString());
        // HasFieldText follows the stored value, not the masked text.
        QCOMPARE(record.HasFieldText(index), !value.isEmpty());
    }

    // Indexes outside 0 to 9 are ignored on write and read back as empty strings, for text and
    // labels alike.
    void indexOutsideTheFieldsIsHarmless()
    {
        CRecord record;
        record.SetFieldText(10, "ignored");
        record.SetFieldText(-1, "ignored");
        QVERIFY(record.IsBlank());
        QCOMPARE(record.GetFieldText(10), std::string());
        QCOMPARE(record.GetFieldText(-1, true), std::string());
        QCOMPARE(record.GetFieldLabel(10, nullptr, true), std::string());
    }

    // A custom label beats the type's label, which beats the default "Field N" or "Date Mod".
    // withColon appends ":" only to a non-empty label that does not already end in one. An empty
    // type label stays empty rather than falling back to the default.
    void fieldLabels_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QByteArray>("custom");
        QTest::addColumn<bool>("withType");
        QTest::addColumn<bool>("withColon");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("default label with colon")
            << 9 << QByteArray() << false << true << QByteArray("Date Mod:");
        QTest::newRow("default label") << 0 << QByteArray() << false << false << QByteArray("Field 1");
        QTest::newRow("type label") << 0 << QByteArray() << true << true << QByteArray("Login:");
        QTest::newRow("empty type label gets no colon") << 3 << QByteArray() << true << true << QByteArray();
        QTest::newRow("custom label wins") << 0 << QByteArray("User") << true << false << QByteArray("User");
        QTest::newRow("no second colon") << 0 << QByteArray("User:") << true << true << QByteArray("User:");
        QTest::newRow("custom without type") << 4 << QByteArray("PIN") << false << true << QByteArray("PIN:");
    }
    void fieldLabels()
    {
        QFETCH(int, index);
        QFETCH(QByteArray, custom);
        QFETCH(bool, withType);
        QFETCH(bool, withColon);
        QFETCH(QByteArray, expected);
        const auto type = makeType();
        CRecord record;
        // With a null type there is nothing to compare against, so the text is stored as the
        // custom label.
        record.SetFieldLabel(index, nullptr, custom.toStdString());
        QCOMPARE(record.GetFieldLabel(index, withType ? type.get() : nullptr, withColon),
                 expected.toStdString());
    }

    // GetFieldLabels fills every slot without colons, taking custom, type and default labels in
    // the same order of precedence.
    void fieldLabelsListIsWithoutColons()
    {
        const auto type = makeType();
        CRecord record;
        // "Site" differs from the type's "URL", so it is kept as a custom label.
        record.SetFieldLabel(2, type.get(), "Site");
        const FieldStrings labels = record.GetFieldLabels(type.get());
        QCOMPARE(labels[0], std::string("Login"));
        QCOMPARE(labels[2], std::string("Site"));
        QCOMPARE(labels[9], std::string("Date Mod"));
    }

    // When a type is given, text exactly equal to its label, case included, is stored as no custom
    // label. Empty text also clears the earlier "previous".
    void labelEqualToTheTypesIsNotCustom_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("same text") << QByteArray("Login") << QByteArray();
        QTest::newRow("other case is custom") << QByteArray("login") << QByteArray("login");
        QTest::newRow("different") << QByteArray("E-mail") << QByteArray("E-mail");
        QTest::newRow("empty clears") << QByteArray() << QByteArray();
    }
    void labelEqualToTheTypesIsNotCustom()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, stored);
        const auto type = makeType();
        CRecord record;
        record.SetFieldLabel(0, nullptr, "previous");
        record.SetFieldLabel(0, type.get(), text.toStdString());
        QCOMPARE(record.GetCustomLabel(0), stored.toStdString());
    }

    // The list is held at ten entries. A short list is padded with empty strings, a long one still
    // has "10" at index 9, and an empty list leaves no custom labels.
    void customLabelsAreForcedToTen()
    {
        CRecord record;
        record.SetCustomLabels({ "a", "b", "c" });
        QCOMPARE(record.GetCustomLabel(2), std::string("c"));
        QCOMPARE(record.GetCustomLabel(3), std::string());
        record.SetCustomLabels({ "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12" });
        QCOMPARE(record.GetCustomLabel(9), std::string("10"));
        record.SetCustomLabels({});
        QVERIFY(!record.HasCustomLabels());
    }

    // SetType copies the type's identifier, icon and masks and drops the custom labels. A null
    // type resets to a null identifier, kDefaultIcon and masks 0.
    void setTypeTakesIconMasksAndClearsLabels()
    {
        const auto type = makeType();
        CRecord record;
        record.SetCustomLabels({ "x", "y" });
        record.SetType(type.get());
        QCOMPARE(record.GetTypeUID(), type->GetUID());
        QCOMPARE(record.GetIcon(), uint16_t(12));
        QCOMPARE(record.GetMasks(), uint16_t(0x0002));
        QVERIFY(!record.HasCustomLabels());

        record.SetCustomLabels({ "x" });
        record.SetType(nullptr);
        QVERIFY(record.GetTypeUID().IsNull());
        QCOMPARE(record.GetIcon(), kDefaultIcon);
        QCOMPARE(record.GetMasks(), uint16_t(0));
        QVERIFY(!record.HasCustomLabels());
    }

    // UpdateCustomFlag compares icon, masks and custom labels with the type's, here icon 12 and
    // masks 2. Labels that repeat the type's ten are not custom, but one changed label is. A
    // single label counts as custom even when it equals the first one. Without a type, the
    // reference is icon 31, masks 0 and the default labels.
    void customFlag_data()
    {
        QTest::addColumn<bool>("withType");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("masks");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<bool>("custom");
        const QStringList typeLabels { "Login", "Password", "URL", "",   "F5",
                                       "F6",    "F7",       "F8",  "F9", "Date Mod" };
        QStringList oneChanged = typeLabels;
        oneChanged[4] = "PIN";
        const QStringList defaults { "Field 1", "Field 2", "Field 3", "Field 4", "Field 5",
                                     "Field 6", "Field 7", "Field 8", "Field 9", "Date Mod" };
        QTest::newRow("same as type") << true << 12 << 2 << QStringList() << false;
        QTest::newRow("icon differs") << true << 13 << 2 << QStringList() << true;
        QTest::newRow("masks differ") << true << 12 << 3 << QStringList() << true;
        QTest::newRow("labels repeat the type") << true << 12 << 2 << typeLabels << false;
        QTest::newRow("one label differs") << true << 12 << 2 << oneChanged << true;
        QTest::newRow("a lone label equal to the type's")
            << true << 12 << 2 << QStringList { "Login" } << true;
        QTest::newRow("no type, defaults") << false << 31 << 0 << defaults << false;
        QTest::newRow("no type, other icon") << false << 30 << 0 << QStringList() << true;
    }
    void customFlag()
    {
        QFETCH(bool, withType);
        QFETCH(int, icon);
        QFETCH(int, masks);
        QFETCH(QStringList, labels);
        QFETCH(bool, custom);
        const auto type = makeType();
        CRecord record;
        // The flag starts at the opposite of the expected value, so the rows prove that
        // UpdateCustomFlag both sets and clears it.
        record.SetHasCustomFields(!custom);
        record.SetIcon(static_cast<uint16_t>(icon));
        record.SetMasks(static_cast<uint16_t>(masks));
        std::vector<std::string> list;
        for (const QString& label : labels)
            list.push_back(label.toStdString());
        record.SetCustomLabels(list);
        record.UpdateCustomFlag(withType ? type.get() : nullptr);
        QCOMPARE(record.HasCustomFields(), custom);
    }

    // ALL_ITEMS_UID matches any type or group, a removed record matches nothing, and a null type
    // filter does not match this typed record.
    void matches_data()
    {
        const CUID type = CUID::FromString("1111000000000001");
        const CUID otherType = CUID::FromString("1111000000000002");
        const CUID group = CUID::FromString("2222000000000001");
        const CUID otherGroup = CUID::FromString("2222000000000002");
        QTest::addColumn<QByteArray>("typeUid");
        QTest::addColumn<QByteArray>("groupUid");
        QTest::addColumn<bool>("removed");
        QTest::addColumn<bool>("expected");
        // Identifiers travel as text because the columns are QByteArray; the body turns them back
        // with FromString.
        auto text = [](const CUID& uid) { return QByteArray::fromStdString(uid.ToString()); };
        QTest::newRow("all, all") << text(ALL_ITEMS_UID) << text(ALL_ITEMS_UID) << false << true;
        QTest::newRow("all types, its group") << text(ALL_ITEMS_UID) << text(group) << false << true;
        QTest::newRow("all types, its group, removed") << text(ALL_ITEMS_UID) << text(group) << true << false;
        QTest::newRow("all, all, removed") << text(ALL_ITEMS_UID) << text(ALL_ITEMS_UID) << true << false;
        QTest::newRow("its type, all groups") << text(type) << text(ALL_ITEMS_UID) << false << true;
        QTest::newRow("its type and group") << text(type) << text(group) << false << true;
        QTest::newRow("other type") << text(otherType) << text(ALL_ITEMS_UID) << false << false;
        QTest::newRow("other group") << text(ALL_ITEMS_UID) << text(otherGroup) << false << false;
        QTest::newRow("null type") << text(CUID()) << text(ALL_ITEMS_UID) << false << false;
    }
    void matches()
    {
        QFETCH(QByteArray, typeUid);
        QFETCH(QByteArray, groupUid);
        QFETCH(bool, removed);
        QFETCH(bool, expected);
        CRecord record;
        record.SetTypeUID(CUID::FromString("1111000000000001"));
        record.SetGroupUID(CUID::FromString("2222000000000001"));
        record.SetRemoved(removed);
        QCOMPARE(
            record.Matches(CUID::FromString(typeUid.toStdString()), CUID::FromString(groupUid.toStdString())),
            expected);
    }

    // Search ignores case unless asked, and the Latin-1 row expects folding beyond ASCII. A whole
    // word must be bounded by the value's ends or by a space, tab, line feed or carriage return;
    // punctuation does not count. Bit i of fieldMask selects field i, and 0x3FF takes all ten. The
    // note is searched even with mask 0.
    void find_data()
    {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QByteArray>("note");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<bool>("wholeWord");
        QTest::addColumn<uint>("fieldMask");
        QTest::addColumn<bool>("expected");
        const uint all = 0x3FF;
        QTest::newRow("substring") << QByteArray("Hello World") << QByteArray() << QByteArray("o wo") << false
                                   << false << all << true;
        QTest::newRow("ignoring case") << QByteArray("Hello World") << QByteArray() << QByteArray("WORLD")
                                       << false << false << all << true;
        QTest::newRow("case-sensitive miss") << QByteArray("Hello World") << QByteArray()
                                             << QByteArray("world") << true << false << all << false;
        QTest::newRow("latin-1 letters fold") << QByteArray("\xC9"
                                                            "COLE")
                                              << QByteArray()
                                              << QByteArray("\xE9"
                                                            "cole")
                                              << false << false << all << true;
        QTest::newRow("whole word after an embedded one")
            << QByteArray("passwords word") << QByteArray() << QByteArray("word") << false << true << all
            << true;
        QTest::newRow("whole word, only embedded") << QByteArray("swordfish wordy") << QByteArray()
                                                   << QByteArray("word") << false << true << all << false;
        QTest::newRow("tab and line feed separate")
            << QByteArray("a\tword\nb") << QByteArray() << QByteArray("word") << false << true << all << true;
        QTest::newRow("carriage return separates")
            << QByteArray("x\rword") << QByteArray() << QByteArray("word") << false << true << all << true;
        QTest::newRow("punctuation does not")
            << QByteArray("a,word.") << QByteArray() << QByteArray("word") << false << true << all << false;
        QTest::newRow("whole field") << QByteArray("word") << QByteArray() << QByteArray("WORD") << false
                                     << true << all << true;
        // "aa" occurs at offsets 0 and 1 in "aaa", but neither occurrence has a separator or an
        // end on both sides, so the whole-word search fails.
        QTest::newRow("overlapping occurrences")
            << QByteArray("aaa b") << QByteArray() << QByteArray("aa") << false << true << all << false;
        QTest::newRow("note searched with mask 0") << QByteArray() << QByteArray("see the note")
                                                   << QByteArray("NOTE") << false << false << 0u << true;
        QTest::newRow("note whole word")
            << QByteArray() << QByteArray("notebook") << QByteArray("note") << false << true << 0u << false;
        QTest::newRow("field left out by the mask")
            << QByteArray("findme") << QByteArray() << QByteArray("findme") << false << false << 0x2u
            << false;
        QTest::newRow("needle longer than field")
            << QByteArray("ab") << QByteArray() << QByteArray("abc") << false << false << all << false;
        // An empty needle matches even a record with no text at all.
        QTest::newRow("empty needle")
            << QByteArray() << QByteArray() << QByteArray() << false << false << all << true;
    }
    void find()
    {
        QFETCH(QByteArray, field);
        QFETCH(QByteArray, note);
        QFETCH(QByteArray, text);
        QFETCH(bool, caseSensitive);
        QFETCH(bool, wholeWord);
        QFETCH(uint, fieldMask);
        QFETCH(bool, expected);
        CRecord record;
        record.SetFieldText(0, field.toStdString());
        record.SetNote(note.toStdString());
        QCOMPARE(record.Find(text.toStdString(), caseSensitive, wholeWord, fieldMask), expected);
    }

    // Search reads the stored value, so masking hides nothing from it, and the "****" shown for
    // masked text is never found.
    void findLooksAtTheUnmaskedValue()
    {
        CRecord record;
        record.SetFieldText(1, "hunter2");
        record.SetMasks(0x2);
        QVERIFY(record.Find("hunter", false, false, 0x2));
        QVERIFY(!record.Find("****", false, false, 0x3FF));
    }

    // CopyFrom copies type, group, fields, masks, icon, the changed flag, note, attachment, custom
    // labels and the local identifier.
    void copyFromRecord()
    {
        CRecord source;
        source.SetUID(CUID::FromString("AAAA000000000001"));
        source.SetTypeUID(CUID::FromString("1111000000000001"));
        source.SetGroupUID(CUID::FromString("2222000000000001"));
        source.SetFieldText(0, "value");
        source.SetMasks(5);
        source.SetIcon(7);
        source.SetChanged(true);
        source.SetNote("note");
        source.SetAttachmentName("file.pdf");
        source.SetAttachmentKey("key");
        source.SetCustomLabels({ "label" });
        source.SetHasCustomFields(true);
        source.SetViewCount(42);

        CRecord copy;
        const CUID ownId = CUID::FromString("BBBB000000000002");
        copy.SetUID(ownId);
        copy.CopyFrom(source);
        QCOMPARE(copy.GetTypeUID(), source.GetTypeUID());
        QCOMPARE(copy.GetGroupUID(), source.GetGroupUID());
        QCOMPARE(copy.GetFieldText(0), std::string("value"));
        QCOMPARE(copy.GetMasks(), uint16_t(5));
        QCOMPARE(copy.GetIcon(), uint16_t(7));
        QVERIFY(copy.IsChanged());
        QCOMPARE(copy.GetNote(), std::string("note"));
        QCOMPARE(copy.GetAttachmentName(), std::string("file.pdf"));
        QCOMPARE(copy.GetAttachmentKey(), std::string("key"));
        QCOMPARE(copy.GetCustomLabel(0), std::string("label"));
        QCOMPARE(copy.GetLocalUID(), source.GetLocalUID());
        // Not copied: the record's own identifier, the custom flag, the view count.
        QCOMPARE(copy.GetUID(), ownId);
        QVERIFY(!copy.HasCustomFields());
        QCOMPARE(copy.GetViewCount(), int64_t(0));

        // Changing the source afterwards leaves the copy's labels as they were, so the copy holds
        // a list of its own.
        source.SetCustomLabels({ "changed" });
        QCOMPARE(copy.GetCustomLabel(0), std::string("label"));
    }

    // Copying from a type brings over only the common part. The type's identifier becomes the
    // record's type identifier and its labels become field texts, while the note and the local
    // identifier stay.
    void copyFromATypeTakesOnlyTheCommonPart()
    {
        const auto type = makeType();
        CRecord record;
        record.SetNote("kept");
        const CUID local = record.GetLocalUID();
        record.CopyFrom(*type);
        QCOMPARE(record.GetTypeUID(), type->GetUID());
        QCOMPARE(record.GetFieldText(0), std::string("Login"));
        QCOMPARE(record.GetNote(), std::string("kept"));
        QCOMPARE(record.GetLocalUID(), local);
    }

    // An attachment exists only once a name is set; a key alone does not count. The stored file
    // name is the record identifier's text followed by ".tfa".
    void attachment()
    {
        CRecord record;
        record.SetUID(CUID::FromString("00010AFF12345678"));
        QVERIFY(!record.HasAttachment());
        record.SetAttachmentKey("key only");
        QVERIFY(!record.HasAttachment());
        record.SetAttachmentName("scan.png");
        QVERIFY(record.HasAttachment());
        QCOMPARE(record.GetAttachmentFileName(), std::string("00010AFF12345678.tfa"));
        record.SetAttachmentName("");
        record.SetAttachmentKey("");
        QVERIFY(!record.HasAttachment());
        QCOMPARE(record.GetAttachmentKey(), std::string());
    }

    // IsBlank looks only at the ten field values, so a note alone leaves the record blank.
    void blankMeansAllTenValuesEmpty()
    {
        CRecord record;
        record.SetNote("only a note");
        QVERIFY(record.IsBlank());
        record.SetFieldText(9, "July 29, 2011");
        QVERIFY(!record.IsBlank());
    }

    void defaultLabels()
    {
        QCOMPARE(DefaultFieldLabel(0), std::string_view("Field 1"));
        QCOMPARE(DefaultFieldLabel(8), std::string_view("Field 9"));
        QCOMPARE(DefaultFieldLabel(9), std::string_view("Date Mod"));
        // Index 10 is past the last field and gives an empty view.
        QCOMPARE(DefaultFieldLabel(10), std::string_view());
    }
};

QTEST_APPLESS_MAIN(TestRecord)
#include "TestRecord.moc"
