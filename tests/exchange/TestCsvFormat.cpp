/*
 * Tests the CSV exchange format. Lines from CsvRecordLine are read back through CCsvReader to
 * check that any value survives, with line breaks coming back as CR LF and over-long values cut to
 * a prefix. WriteCsvExport is checked for its exact file bytes, for skipping removed records and
 * for the permissions it leaves. AppendQuotedCsvField is checked for the quoting other programs
 * read, and the reader is checked against hand-written text. Before each slot, init rebuilds one
 * type and one group whose name needs quoting, so every filed line exercises the group column's
 * quoting.
 */
#include "exchange/CsvFormat.h"
#include "exchange/TextFields.h"
#include "model/Category.h"
#include "model/ItemLists.h"
#include "model/Record.h"
#include "model/UID.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

namespace {

// Every line break (CR LF, CR, LF) and the vertical tab, which the escaped form
// uses for a line break, come back as CR LF: the form has no other spelling.
std::string LineBreaksAsRead(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n' || c == '\v') {
            // A CR directly followed by LF is one break, so the LF is skipped: "a\r\n\nb" gives
            // "a", CR LF, CR LF, "b".
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out += "\r\n";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Yields the 255 bytes 1 to 255 in ascending order; byte 0 is not among them.
std::string EveryByteFrom1To255()
{
    std::string bytes;
    for (int b = 1; b < 256; ++b)
        bytes.push_back(static_cast<char>(b));
    return bytes;
}

// Joins the values with '|', so {"T", "v"} gives "T|v"; an empty list gives an empty array, and an
// empty value shows as two adjacent bars.
QByteArray Joined(const ItemTexts& texts)
{
    QByteArray joined;
    for (std::size_t i = 0; i < texts.size(); ++i)
        joined += (i ? "|" : "") + QByteArray::fromStdString(texts[i]);
    return joined;
}

QByteArrayList ReadAll(std::string_view text)
{
    CCsvReader reader(text);
    QByteArrayList records;
    ItemTexts texts;
    // The cap of 1000 records bounds the loop even if the reader never reports the end.
    while (reader.Next(texts) && records.size() < 1000)
        records.append(Joined(texts));
    return records;
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as "<missing>", so a comparison fails with a visible
    // value rather than with empty bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

// m_type and m_group are the pointers AddWithUID returned in init; records added by AddRecord live
// in m_records until the next init clears it.
class TestCsvFormat : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void roundTrip_data();
    void roundTrip();
    void unknownTypeAndGroupAreUnfiled();
    void exportFile();
    void exportFileFailures();
    void readsHandWrittenLines_data();
    void readsHandWrittenLines();
    void quotedFields_data();
    void quotedFields();

private:
    // Gives the record a fresh UID and the type, which may be null; a null group leaves the group
    // UID unset, so the record reads as unfiled.
    CRecord& AddRecord(CTypeItem* type, CCategoryItem* group);

    CTypesList m_types;
    CCategoryList m_groups;
    CRecordList m_records;
    CTypeItem* m_type = nullptr;
    CCategoryItem* m_group = nullptr;
};

// Runs before every slot and data row, so records from one row never reach the next; the comma and
// quotes in the group name force that column to be quoted.
void TestCsvFormat::init()
{
    m_types.Clear();
    m_groups.Clear();
    m_records.Clear();
    auto type = std::make_unique<CTypeItem>();
    type->SetName("Web Log-in");
    m_type = static_cast<CTypeItem*>(m_types.AddWithUID(std::move(type)));
    auto group = std::make_unique<CCategoryItem>();
    group->SetName("Shared, \"Ops\"");
    m_group = static_cast<CCategoryItem*>(m_groups.AddWithUID(std::move(group)));
}

CRecord& TestCsvFormat::AddRecord(CTypeItem* type, CCategoryItem* group)
{
    auto record = std::make_unique<CRecord>();
    record->SetUID(GenerateUID());
    record->SetType(type);
    if (group)
        record->SetGroupUID(group->GetUID());
    return *m_records.AddRecord(std::move(record));
}

void TestCsvFormat::roundTrip_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QByteArray>("note");
    QTest::addColumn<bool>("cut"); // both values longer than the escaped form holds

    QTest::newRow("plain") << QByteArray("anna") << QByteArray("a note") << false;
    QTest::newRow("empty") << QByteArray() << QByteArray() << false;
    QTest::newRow("comma and quote") << QByteArray("a, \"b\" ,c\"") << QByteArray("\"quoted\"") << false;
    QTest::newRow("line breaks in the note")
        << QByteArray("x") << QByteArray("line 1\r\nline 2\nline 3\rline 4\r\n\r\n") << false;
    QTest::newRow("blanks at both ends") << QByteArray("  padded\t ") << QByteArray(" \tnote ") << false;
    // Bytes 1 to 255 include CR, LF and the vertical tab, which the checks compare through
    // LineBreaksAsRead rather than byte for byte.
    QTest::newRow("every byte 1-255") << QByteArray::fromStdString(EveryByteFrom1To255())
                                      << QByteArray::fromStdString(EveryByteFrom1To255()) << false;
    // 5000 and 9000 bytes both exceed 4095, so for cut rows only a non-empty prefix of at most
    // 4095 bytes is required back.
    QTest::newRow("long values cut at 4095") << QByteArray(5000, 'v') << QByteArray(9000, 'n') << true;
    QTest::newRow("long value of quotes cut whole")
        << QByteArray(3000, '"') << QByteArray(4094, 'q') + "\"" << true;
}

void TestCsvFormat::roundTrip()
{
    QFETCH(QByteArray, field);
    QFETCH(QByteArray, note);
    QFETCH(bool, cut);
    CRecord& record = AddRecord(m_type, m_group);
    // Field index 3 carries the row's value; the others get "f1", "f2", "f3", "f5" and so on, so a
    // value read back into the wrong column fails the compare.
    for (int i = 0; i < kFieldCount; ++i)
        record.SetFieldText(i, i == 3 ? field.toStdString() : "f" + std::to_string(i + 1));
    record.SetNote(note.toStdString());
    record.SetMasks(0x3FF); // masks are not exported: the fields go out in plain text

    // A header line followed by one record line is the whole text handed to DetectFormat and the
    // reader.
    const std::string text
        = std::string(kCsvExportHeader) + "\r\n" + CsvRecordLine(record, m_types, m_groups);
    // Whatever bytes the values hold, the file is taken for what it is.
    QVERIFY(DetectFormat(text) == ExchangeFormat::CsvExport);
    CCsvReader reader(text);
    ItemTexts texts;
    QVERIFY(reader.Next(texts));
    // Twelve values come back: the type name, the field texts and the note at index 11; the group
    // column the line also carries is not among them.
    QCOMPARE(texts.size(), std::size_t(12));
    QCOMPARE(texts[0], std::string("Web Log-in"));
    for (int i = 0; i < kFieldCount; ++i) {
        if (i != 3 || !cut)
            QCOMPARE(texts[kFirstFieldText + i], LineBreaksAsRead(record.FieldView(i)));
    }
    if (cut) {
        // Cut where the escaped form reaches 4095 bytes: the start is kept, the
        // value is whole quotes only.
        const std::string& readField = texts[kFirstFieldText + 3];
        QVERIFY(!readField.empty() && readField.size() <= 4095);
        QCOMPARE(readField, LineBreaksAsRead(field.toStdString()).substr(0, readField.size()));
        // The cut is made by EscapeText itself: even the 5000-byte input escapes to at most 4095
        // bytes.
        QVERIFY(EscapeText(field.toStdString()).size() <= 4095);
    }
    const std::string expectedNote = LineBreaksAsRead(note.toStdString());
    if (cut) {
        QVERIFY(!texts[11].empty() && texts[11].size() <= 4095);
        QCOMPARE(texts[11], expectedNote.substr(0, texts[11].size()));
    } else {
        QCOMPARE(texts[11], expectedNote);
    }
    // The text holds exactly one record, so a second Next must report the end.
    QVERIFY(!reader.Next(texts));
}

void TestCsvFormat::unknownTypeAndGroupAreUnfiled()
{
    // A null type and a null group are both written as Unfiled.
    CRecord& record = AddRecord(nullptr, nullptr);
    record.SetFieldText(0, "v");
    QCOMPARE(CsvRecordLine(record, m_types, m_groups), std::string("Unfiled,v,,,,,,,,,,,Unfiled\r\n"));
    CRecord& filed = AddRecord(m_type, m_group);
    QCOMPARE(CsvRecordLine(filed, m_types, m_groups),
             std::string("Web Log-in,,,,,,,,,,,,\"Shared, \"\"Ops\"\"\"\r\n"));
}

void TestCsvFormat::exportFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("export.csv");
    {
        // An existing file is overwritten and becomes private.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // 100000 old bytes are far more than the export writes, so any stale tail left behind
        // would show in the content compare below.
        old.write(QByteArray(100000, 'o'));
        // Group and other read bits are set so the permission check below proves WriteCsvExport
        // removes them.
        old.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    CRecord& second = AddRecord(m_type, m_group);
    second.SetFieldText(0, "second");
    CRecord& first = AddRecord(nullptr, m_group);
    first.SetFieldText(0, "first");
    CRecord& removed = AddRecord(m_type, m_group);
    removed.SetFieldText(0, "removed");
    removed.SetRemoved(true);
    // Lines come out in this given order rather than in creation order, and the removed record is
    // left out.
    const std::vector<const CRecord*> order { &first, &removed, &second };

    QCOMPARE(WriteCsvExport(path, order, m_types, m_groups), ExportFileStatus::Ok);
    QCOMPARE(ReadFile(path),
             QByteArray("Tessarin Export File\r\n")
                 + QByteArray::fromStdString(CsvRecordLine(first, m_types, m_groups))
                 + QByteArray::fromStdString(CsvRecordLine(second, m_types, m_groups)));
    // Masking out the user and owner read and write bits must leave nothing.
    QCOMPARE(QFileInfo(path).permissions()
                 & ~(QFile::ReadUser | QFile::WriteUser | QFile::ReadOwner | QFile::WriteOwner),
             QFile::Permissions());
    QCOMPARE(QFileInfo(path).permissions() & QFile::ReadOwner, QFile::ReadOwner);
}

void TestCsvFormat::exportFileFailures()
{
    QTemporaryDir dir;
    // The parent directory does not exist, so creation fails; the check after it shows that
    // nothing at all, not even a directory, is left behind.
    QCOMPARE(WriteCsvExport(dir.filePath("missing/export.csv"), {}, m_types, m_groups),
             ExportFileStatus::CreateFailed);
    QVERIFY(QDir(dir.path()).isEmpty());
}

void TestCsvFormat::quotedFields_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("plain") << QByteArray("Add record") << QByteArray("Add record");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    // A leading blank does not force quotes here, although the exchange reader skips blanks after
    // a comma.
    QTest::newRow("leading blank kept bare") << QByteArray(" x") << QByteArray(" x");
    QTest::newRow("comma") << QByteArray("a,b") << QByteArray("\"a,b\"");
    QTest::newRow("quote doubled") << QByteArray("say \"hi\"") << QByteArray("\"say \"\"hi\"\"\"");
    QTest::newRow("CR LF kept") << QByteArray("one\r\ntwo") << QByteArray("\"one\r\ntwo\"");
    QTest::newRow("lone LF") << QByteArray("one\ntwo") << QByteArray("\"one\ntwo\"");
    QTest::newRow("lone CR") << QByteArray("one\rtwo") << QByteArray("\"one\rtwo\"");
    QTest::newRow("Windows-1252 bytes as they are") << QByteArray("Caf\xE9") << QByteArray("Caf\xE9");
    // 5000 commas are written whole, unlike exchange values, which are cut at 4095 bytes.
    QTest::newRow("longer than an exchange value")
        << QByteArray(5000, ',') << "\"" + QByteArray(5000, ',') + "\"";
}

// Values for other programs' CSV readers: never shortened, line breaks kept.
void TestCsvFormat::quotedFields()
{
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, written);
    // Starting from "x," checks that the field is appended after existing text rather than
    // replacing it.
    std::string out = "x,";
    AppendQuotedCsvField(out, value.toStdString());
    QCOMPARE(QByteArray::fromStdString(out), "x," + written);
}

void TestCsvFormat::readsHandWrittenLines_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArrayList>("expected");

    QTest::newRow("a type name alone imports nothing")
        << QByteArray("Tessarin Export File\r\nLonely\r\nT,v\r\n") << QByteArrayList { "T|v" };
    QTest::newRow("fourteen and more values give one record")
        << QByteArray("T,1,2,3,4,5,6,7,8,9,10,note,group,extra,\"more\r\nstill ignored\",x\r\nU,u\r\n")
        << QByteArrayList { "T|1|2|3|4|5|6|7|8|9|10|note", "U|u" };
    QTest::newRow("headerless text, line ends of every kind, empty lines")
        << QByteArray("A,1\n\n\rB,2\r\rC,3") << QByteArrayList { "A|1", "B|2", "C|3" };
    QTest::newRow("vID 1.0 header skips two lines")
        << QByteArray("Tessarin vID File -v1.0\r\nF\r\nT,v\r\n") << QByteArrayList { "T|v" };
    QTest::newRow("quoted values keep commas and raw line breaks")
        << QByteArray("\"a,b\",\"x\r\ny\",\"say \"\"hi\"\"\"\r\n")
        << QByteArrayList { "a,b|x\r\ny|say \"hi\"" };
    QTest::newRow("vertical tab is a line break")
        << QByteArray("T,a\vb\r\n") << QByteArrayList { "T|a\r\nb" };
    QTest::newRow("blanks after a comma skipped")
        << QByteArray("T,  v, \t w \r\n") << QByteArrayList { "T|v|w " };
    QTest::newRow("type name cut at 31")
        << QByteArray(QByteArray(40, 't') + ",v") << QByteArrayList { QByteArray(31, 't') + "|v" };
    QTest::newRow("empty type name is kept empty") << QByteArray(",v\r\n") << QByteArrayList { "|v" };
    QTest::newRow("unterminated quote runs to the end")
        << QByteArray("T,\"open\r\nT,v\r\n") << QByteArrayList { "T|open\r\nT,v\r\n" };
    QTest::newRow("header only") << QByteArray("Tessarin Export File\r\n") << QByteArrayList {};
    QTest::newRow("empty") << QByteArray() << QByteArrayList {};
}

void TestCsvFormat::readsHandWrittenLines()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArrayList, expected);
    const std::string bytes = text.toStdString();
    QCOMPARE(ReadAll(bytes), expected);
    // The factory gives the same reader for both CSV codes.
    auto reader = MakeItemTextReader(DetectFormat(bytes), bytes);
    // Other formats are not checked here; for these two, the factory's reader must agree with
    // CCsvReader on whether any record exists.
    if (DetectFormat(bytes) == ExchangeFormat::CsvExport
        || DetectFormat(bytes) == ExchangeFormat::PlainText) {
        QVERIFY(reader);
        ItemTexts texts;
        QCOMPARE(reader->Next(texts), !expected.isEmpty());
    }
}

QTEST_GUILESS_MAIN(TestCsvFormat)
#include "TestCsvFormat.moc"
