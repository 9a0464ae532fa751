/*
 * Tests building a vID export from records held in memory and writing it to disk. Safe fills the
 * type, group and record lists as a load would. Each test passes them to BuildVidText, then parses
 * the text back with CVidReader through readBack, so the writer is judged by what the reader
 * recovers. Cases cover the type lines written between records, values holding commas, quotes and
 * high bytes, an optional password, the attachment fields that come with format 4.0, and
 * WriteExportFile's permissions and failure statuses.
 */
#include "exchange/VidExport.h"

#include "model/Category.h"
#include "model/ItemLists.h"
#include "model/Record.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace std::string_literals;

namespace {

// Copies a.size() bytes so a password with any byte passes through unchanged.
std::string str(const QByteArray& a)
{
    return std::string(a.constData(), static_cast<std::size_t>(a.size()));
}

// Types, groups and records held in memory, as a load leaves them.
struct Safe
{
    CTypesList types;
    CCategoryList groups;
    CRecordList records;

    // Returns the item as the list holds it, so setters called later change the stored type.
    CTypeItem* AddType(const std::string& name, uint16_t icon, uint16_t masks)
    {
        auto type = std::make_unique<CTypeItem>();
        type->SetName(name);
        type->SetIcon(icon);
        type->SetMasks(masks);
        return static_cast<CTypeItem*>(types.AddWithUID(std::move(type)));
    }

    CCategoryItem* AddGroup(const std::string& name)
    {
        auto group = std::make_unique<CCategoryItem>();
        group->SetName(name);
        return static_cast<CCategoryItem*>(groups.AddWithUID(std::move(group)));
    }

    // Each record gets a fresh UID. A null group leaves the group UID unset, and a null type is
    // passed to SetType as it is.
    CRecord* AddRecord(const CTypeItem* type, const CCategoryItem* group, const std::string& field1)
    {
        auto record = std::make_unique<CRecord>();
        record->SetUID(GenerateUID());
        record->SetType(type);
        if (group)
            record->SetGroupUID(group->GetUID());
        record->SetFieldText(0, field1);
        return records.AddRecord(std::move(record));
    }

    // Gives the records in the list's own order, which is the order BuildVidText writes them.
    std::vector<const CRecord*> All() const
    {
        std::vector<const CRecord*> all;
        for (const CRecord* record : records.Records())
            all.push_back(record);
        return all;
    }
};

// The first 30 characters hold the whole vID header line, which is 23 characters long. One item
// object is reused, and a copy is pushed after each successful Next.
std::vector<CVidItem> readBack(const std::string& text, std::string_view password = {})
{
    CVidReader reader(text, DetectFormat(text.substr(0, 30)), password);
    std::vector<CVidItem> items;
    CVidItem item;
    while (reader.Next(item))
        items.push_back(item);
    return items;
}

// "T:Name" for a type line, "F:field 1" for a record line.
QStringList shape(const std::vector<CVidItem>& items)
{
    QStringList out;
    for (const CVidItem& item : items) {
        // A record's field 1 is its order letter, so a record of type A shows as "F:a".
        out << QString::fromLatin1((item.kind == VidItemKind::Type ? "T:" : "F:")
                                   + (item.texts.empty() ? ""s : item.texts[0]));
    }
    return out;
}

} // namespace

class TestVidExport : public QObject
{
    Q_OBJECT

private slots:
    // A type line is written whenever the type changes from the record before, not once per type:
    // "abab" gives four type lines. Records whose type is not in the safe go under "Unfiled".
    void typeLines_data()
    {
        QTest::addColumn<QString>("order"); // a, b: records of types A and B; u: unknown type
        QTest::addColumn<QStringList>("lines");

        QTest::newRow("one type, one type line") << "aaa" << QStringList { "T:A", "F:a", "F:a", "F:a" };
        QTest::newRow("alternating types") << "abab"
                                           << QStringList { "T:A", "F:a", "T:B", "F:b", "T:A", "F:a", "T:B", "F:b" };
        QTest::newRow("unknown type is Unfiled") << "uua"
                                                 << QStringList { "T:Unfiled", "F:u", "F:u", "T:A", "F:a" };
        QTest::newRow("no records") << "" << QStringList {};
    }

    void typeLines()
    {
        QFETCH(QString, order);
        QFETCH(QStringList, lines);
        Safe safe;
        const CTypeItem* a = safe.AddType("A", 3, 0);
        const CTypeItem* b = safe.AddType("B", 4, 0);
        const CCategoryItem* group = safe.AddGroup("G");
        const CUID unknownType = GenerateUID(); // a type this safe does not have
        for (const QChar c : order) {
            // A 'u' record starts with a null type and is then given a UID that no type in the
            // safe has.
            CRecord* record = safe.AddRecord(c == 'a' ? a : c == 'b' ? b : nullptr, group, std::string(1, c.toLatin1()));
            if (c == 'u')
                record->SetTypeUID(unknownType);
        }
        QCOMPARE(shape(readBack(BuildVidText(safe.All(), safe.types, safe.groups, {}))), lines);
    }

    // What a record and its type carry reads back as written, in both text forms.
    void recordAndTypeValues_data()
    {
        // The second row writes the protected form, with a password holding a blank and a comma.
        QTest::addColumn<QByteArray>("password");
        QTest::newRow("plain") << QByteArray();
        QTest::newRow("protected") << QByteArray("pass word, 1");
    }

    void recordAndTypeValues()
    {
        QFETCH(QByteArray, password);
        Safe safe;
        CTypeItem* type = safe.AddType("Web \"Site\", mine", 12, 0x0002);
        type->SetFieldText(0, "URL");
        type->SetFieldText(1, "Password");
        type->SetFieldText(2, ""); // written as its default label
        // The group name holds a comma and a high byte, so it must be quoted and kept byte for
        // byte.
        const CCategoryItem* group = safe.AddGroup("Team, \xe9quipe");
        CRecord* record = safe.AddRecord(type, group, "https://example.com/?a=1,b=\"2\"");
        record->SetFieldText(1, "s3cr\xe9t\x80");
        record->SetFieldText(9, "May 01, 2025");
        record->SetMasks(0x0003);
        record->SetIcon(40);
        record->SetFieldLabel(4, type, "PIN");
        record->SetNote("line 1\r\nline 2, \"quoted\"\r\n");
        record->UpdateCustomFlag(type);
        // A removed record is left out of the export.
        CRecord* removed = safe.AddRecord(type, group, "removed");
        removed->SetRemoved(true);
        // A group UID that is not in the group list reads back as the group "Unfiled".
        CRecord* lost = safe.AddRecord(type, nullptr, "group gone");
        lost->SetGroupUID(GenerateUID());

        VidExportOptions options;
        options.password = str(password);
        const std::string text = BuildVidText(safe.All(), safe.types, safe.groups, options);
        const std::vector<CVidItem> items = readBack(text, options.password);
        QCOMPARE(items.size(), std::size_t(3)); // one type line, two records; the removed one left out

        const CVidItem& t = items[0];
        QCOMPARE(t.icon, 12u);
        QCOMPARE(t.mask, std::optional<uint16_t>(0x0002));
        // The type name is followed by ten labels: unset or empty labels 3 to 9 come back as
        // "Field N" and the tenth as "Date Mod".
        QCOMPARE(t.texts, (std::vector<std::string> { "Web \"Site\", mine", "URL", "Password", "Field 3", "Field 4",
                                                      "Field 5", "Field 6", "Field 7", "Field 8", "Field 9",
                                                      "Date Mod" }));
        const CVidItem& r = items[1];
        QCOMPARE(r.icon, 40u);
        QCOMPARE(r.mask, std::optional<uint16_t>(0x0003));
        QCOMPARE(r.texts[0], "https://example.com/?a=1,b=\"2\""s);
        QCOMPARE(r.texts[1], "s3cr\xe9t\x80"s); // unmasked, bytes as they are
        QCOMPARE(r.texts[9], "May 01, 2025"s);
        QCOMPARE(r.labels[0], "URL"s);
        QCOMPARE(r.labels[4], "PIN"s);
        // Label 4 is the record's own, and the other labels come from the type.
        QCOMPARE(r.labels[9], "Date Mod"s);
        QCOMPARE(r.groupName, "Team, \xe9quipe"s);
        // The note's CR LF pairs and quotes read back as they were written.
        QCOMPARE(r.note, "line 1\r\nline 2, \"quoted\"\r\n"s);
        QVERIFY(r.attachmentName.empty());
        QCOMPARE(items[2].groupName, "Unfiled"s);
        QCOMPARE(items[2].texts[0], "group gone"s);
    }

    // Our own line for a type the safe lacks reads back as the type "Unfiled"
    // with its mask word, in our reader and in any reader that reads eleven
    // texts before the mask word.
    void unfiledTypeLine()
    {
        Safe safe;
        // The record has neither type nor group, so the export needs an Unfiled type line.
        safe.AddRecord(nullptr, nullptr, "x");
        const std::string text = BuildVidText(safe.All(), safe.types, safe.groups, {});
        // The exact line has the kind T, icon 31, eleven texts, mask 0 and an empty trailing
        // value.
        QVERIFY(text.find("\r\nT,31,Unfiled,Field 1,Field 2,Field 3,Field 4,Field 5,Field 6,Field 7,Field 8,"
                          "Field 9,Date Mod,0,\r\n")
                != std::string::npos);
        const std::vector<CVidItem> items = readBack(text);
        QCOMPARE(items.size(), std::size_t(2));
        QCOMPARE(items[0].texts.size(), std::size_t(11));
        QCOMPARE(items[0].texts[0], "Unfiled"s);
        QCOMPARE(items[0].mask, std::optional<uint16_t>(0));
        QCOMPARE(items[0].icon, 31u);
    }

    void attachmentTriple_data()
    {
        QTest::addColumn<bool>("withAttachments");
        QTest::newRow("4.0 names the attachment") << true;
        QTest::newRow("3.0 leaves it out") << false;
    }

    void attachmentTriple()
    {
        QFETCH(bool, withAttachments);
        Safe safe;
        const CTypeItem* type = safe.AddType("T", 31, 0);
        CRecord* record = safe.AddRecord(type, nullptr, "with");
        record->SetAttachmentName("scan, 1.pdf");
        record->SetAttachmentKey("aB3$eF6&hI9*kL2@");
        safe.AddRecord(type, nullptr, "without");
        VidExportOptions options;
        // The option picks the 4.0 header; without it the text is 3.0 and carries no attachment
        // fields.
        options.withAttachments = withAttachments;
        const std::string text = BuildVidText(safe.All(), safe.types, safe.groups, options);
        QCOMPARE(DetectFormat(text), withAttachments ? ExchangeFormat::Vid4 : ExchangeFormat::Vid3);
        const std::vector<CVidItem> items = readBack(text);
        // One type line and two records; the record with the attachment is at index 1.
        QCOMPARE(items.size(), std::size_t(3));
        QCOMPARE(items[1].HasAttachment(), withAttachments);
        if (withAttachments) {
            QCOMPARE(items[1].attachmentName, "scan, 1.pdf"s);
            QCOMPARE(items[1].attachmentKey, "aB3$eF6&hI9*kL2@"s);
            // The stem is the record's UID as text.
            QCOMPARE(items[1].attachmentStem, UidToText(record->GetUID()));
        }
        QVERIFY(!items[2].HasAttachment());
        QVERIFY(items[2].attachmentName.empty() && items[2].attachmentStem.empty());
    }

    // A new file is created with mode 0600, and a replaced file goes back to 0600 even when it had
    // wider permissions.
    void writeExportFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("export.vid");
        QCOMPARE(WriteExportFile(path, "first"), ExportFileStatus::Ok);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("first"));
        file.close();
        // POSIX stat is used to read the exact mode bits, which QFile's permissions only map
        // approximately.
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, 0600u);

        // An existing file is replaced whole.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        QCOMPARE(WriteExportFile(path, "2nd"), ExportFileStatus::Ok);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("2nd"));
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, 0600u);
        // Only export.vid remains, so no working file is left beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList { "export.vid" });
    }

    void writeExportFileFailures()
    {
        QTemporaryDir dir;
        // A missing parent folder and an empty path both fail at creation.
        QCOMPARE(WriteExportFile(dir.filePath("missing/export.vid"), "x"), ExportFileStatus::CreateFailed);
        QCOMPARE(WriteExportFile(QString(), "x"), ExportFileStatus::CreateFailed);
        // A folder in the way: the new file is written but cannot take its place,
        // and nothing is left behind.
        QVERIFY(QDir(dir.path()).mkpath("taken/inside"));
        QCOMPARE(WriteExportFile(dir.filePath("taken"), "x"), ExportFileStatus::WriteFailed);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList {});
    }
};

// Runs the slots without creating a QApplication.
QTEST_APPLESS_MAIN(TestVidExport)
#include "TestVidExport.moc"
