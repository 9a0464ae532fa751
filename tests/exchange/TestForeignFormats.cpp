/*
 * Runs the readers for foreign export texts on sample inputs and checks the lists of texts they
 * return. MakeReader picks a reader by format key and falls back to CNoRecordsReader for any other
 * key. ReadAll drains a reader through Next and joins each entry's texts with '|', so one
 * comparison covers every entry. readsRecords takes its rows from readsRecords_data.
 * longLinesAreReadInPieces checks how a line longer than CLineCursor::kMaxLine is split.
 */
#include "exchange/ForeignFormats.h"

#include <QTest>
#include <memory>
#include <string>

namespace {

// One record per entry, its texts joined with '|', so a failure shows the whole list.
QByteArrayList ReadAll(CItemTextReader& reader)
{
    QByteArrayList records;
    ItemTexts texts;
    // The 1000-entry cap ends the loop even if a reader's Next keeps returning true.
    while (reader.Next(texts) && records.size() < 1000) {
        QByteArray joined;
        for (std::size_t i = 0; i < texts.size(); ++i)
            joined += (i ? "|" : "") + QByteArray::fromStdString(texts[i]);
        records.append(joined);
    }
    return records;
}

std::unique_ptr<CItemTextReader> MakeReader(const QByteArray& format, std::string_view text)
{
    if (format == "cryptinfo")
        return std::make_unique<CCryptInfoReader>(text);
    if (format == "mobileam")
        return std::make_unique<CMobileAmReader>(text);
    if (format == "yaps")
        return std::make_unique<CYapsReader>(text);
    // Keys such as "userlist" end up here and yield no entries.
    return std::make_unique<CNoRecordsReader>();
}

} // namespace

class TestForeignFormats : public QObject
{
    Q_OBJECT

private slots:
    void readsRecords_data();
    void readsRecords();
    void longLinesAreReadInPieces();
};

void TestForeignFormats::readsRecords_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArrayList>("expected");

    // CryptInfo
    QTest::newRow("cryptinfo: three values and a note land in fields 1-3 and 7")
        << QByteArray("cryptinfo")
        << QByteArray("CryptInfo Export\r\nSite: example.org\r\nUser: anna\r\nPassword: s3cret\r\nNote: call "
                      "first\r\n")
        << QByteArrayList { "|example.org|anna|s3cret||||call first" };
    // Values fill slots 1 to 7 in order. The note takes slot 7 at the earliest, so after seven
    // values it lands in slot 8.
    QTest::newRow("cryptinfo: a note after seven values just follows them")
        << QByteArray("cryptinfo")
        << QByteArray("CryptInfo Export\r\na:1\r\nb:2\r\nc:3\r\nd:4\r\ne:5\r\nf:6\r\ng:7\r\nNote:n\r\n")
        << QByteArrayList { "|1|2|3|4|5|6|7|n" };
    // A bare "\n", a bare "\r" and "\r\n" each end a line, so "C: 3\r\rD: 4" has an empty line
    // between the values and makes two entries; runs of empty lines make no empty entries.
    QTest::newRow("cryptinfo: blocks end at empty lines, any line break")
        << QByteArray("cryptinfo") << QByteArray("CryptInfo Export\nA: 1\nB: 2\n\n\n\rC: 3\r\rD: 4\r\n\r\n")
        << QByteArrayList { "|1|2", "|3", "|4" };
    // Lines without a colon join the value before them with "\r\n" and keep their leading blanks.
    // The User value after the note then takes slot 8.
    QTest::newRow("cryptinfo: value continues on lines without a colon")
        << QByteArray("cryptinfo")
        << QByteArray("CryptInfo Export\r\nNote: first line\r\n  second line\r\nthird\r\nUser: bob\r\n")
        << QByteArrayList { "|||||||first line\r\n  second line\r\nthird|bob" };
    // Only the first colon splits, so ":8443" stays in the value; blanks and tabs are trimmed at
    // both ends.
    QTest::newRow("cryptinfo: value after the first colon, trimmed")
        << QByteArray("cryptinfo")
        << QByteArray("CryptInfo Export\r\nURL: \t https://example.org:8443/a \t \r\n")
        << QByteArrayList { "|https://example.org:8443/a" };
    // The stray line before any value is dropped, and "Empty:" still takes slot 1 with an empty
    // text.
    QTest::newRow("cryptinfo: empty value and lines without colon before any value")
        << QByteArray("cryptinfo") << QByteArray("CryptInfo Export\r\nstray line\r\nEmpty:\r\nUser:x\r\n")
        << QByteArrayList { "||x" };
    // The header line is optional.
    QTest::newRow("cryptinfo: without header")
        << QByteArray("cryptinfo") << QByteArray("A:1\r\n") << QByteArrayList { "|1" };
    // A block with no values yields no entry.
    QTest::newRow("cryptinfo: header alone")
        << QByteArray("cryptinfo") << QByteArray("CryptInfo Export\r\n\r\n") << QByteArrayList {};
    QTest::newRow("cryptinfo: empty text") << QByteArray("cryptinfo") << QByteArray() << QByteArrayList {};
    // Bytes above 0x7F come back unchanged; the text is not converted.
    QTest::newRow("cryptinfo: Windows-1252 bytes kept")
        << QByteArray("cryptinfo") << QByteArray("CryptInfo Export\r\nName: Jos\xE9 \x80\x9F\xFF\r\n")
        << QByteArrayList { "|Jos\xE9 \x80\x9F\xFF" };

    // Mobile AM
    QTest::newRow("mobileam: later blocks start with a title line")
        << QByteArray("mobileam")
        << QByteArray(
               "Mobile AM Export:\r\nSite: a\r\nUser: b\r\n\r\nBank: title\r\nAccount: c\r\nNote: n\r\n")
        << QByteArrayList { "|a|b", "|c|n" };
    // The empty lines right after the header do not end a block, and the last line is read even
    // without a line break.
    QTest::newRow("mobileam: empty lines after the header")
        << QByteArray("mobileam")
        << QByteArray("Mobile AM Export:\r\n\r\n\r\nSite: a\r\n\r\nTitle\r\nSite: b")
        << QByteArrayList { "|a", "|b" };
    // Without the header, the first line "Title: x" is taken as a title and dropped.
    QTest::newRow("mobileam: without header the first line is a title")
        << QByteArray("mobileam") << QByteArray("Title: x\r\nSite: a\r\n") << QByteArrayList { "|a" };
    // A "\n" in the input still becomes "\r\n" between continuation lines.
    QTest::newRow("mobileam: continuation lines")
        << QByteArray("mobileam") << QByteArray("Mobile AM Export:\nNote: one\ntwo\n")
        << QByteArrayList { "|one\r\ntwo" };
    // The last block holds only a title and yields no entry.
    QTest::newRow("mobileam: title only")
        << QByteArray("mobileam") << QByteArray("Mobile AM Export:\r\nA: 1\r\n\r\nTitle\r\n\r\n")
        << QByteArrayList { "|1" };

    // Yaps
    QTest::newRow("yaps: eight values, no sixth field")
        << QByteArray("yaps") << QByteArray("#Yaps Data\r\n#Web,f1,f2,f3,f4,f5,f7,f8\r\n")
        << QByteArrayList { "Web|f1|f2|f3|f4|f5||f7|f8" };
    // Each '#' starts an entry. Blanks and tabs before a value are skipped, and both "\r\n" and
    // "\n" endings are dropped.
    QTest::newRow("yaps: several records, blanks before values skipped")
        << QByteArray("yaps") << QByteArray("#Yaps Data\r\n#A, 1,\t2\r\n#B,3\n#C")
        << QByteArrayList { "A|1|2", "B|3", "C" };
    // With exactly six values nothing follows slot 5, so no empty text is added.
    QTest::newRow("yaps: six values get no empty field")
        << QByteArray("yaps") << QByteArray("#Yaps Data\r\n#T,1,2,3,4,5\r\n")
        << QByteArrayList { "T|1|2|3|4|5" };
    // Empty entries ("##", "#") are skipped, an empty middle value is kept and a trailing empty
    // value is dropped.
    QTest::newRow("yaps: empty values and records")
        << QByteArray("yaps") << QByteArray("#Yaps Data\r\n##\r\n#T,,x,\r\n#\r\n")
        << QByteArrayList { "T||x" };
    // A 40-byte type name comes back as its first 31 bytes.
    QTest::newRow("yaps: type name cut at 31")
        << QByteArray("yaps") << QByteArray("#Yaps Data\r\n#" + QByteArray(40, 'n') + ",v")
        << QByteArrayList { QByteArray(31, 'n') + "|v" };
    // '#' separates entries even inside a line, and the text before the first '#' also forms an
    // entry.
    QTest::newRow("yaps: without header")
        << QByteArray("yaps") << QByteArray("T,v#U,w") << QByteArrayList { "T|v", "U|w" };
    QTest::newRow("yaps: header alone")
        << QByteArray("yaps") << QByteArray("#Yaps Data\r\n") << QByteArrayList {};

    // MakeReader has no reader for "userlist", so this text yields nothing.
    QTest::newRow("user list: nothing")
        << QByteArray("userlist")
        << QByteArray(
               "Username, Password, Confirm Password, Full Name, Description, Email, Phone, "
               "Group-Permission, "
               "Type-Permission, Record-Permission, Data-Permission\r\nanna,pw,pw,Anna,,a@b,1,1,1,1,1\r\n")
        << QByteArrayList {};
}

void TestForeignFormats::readsRecords()
{
    QFETCH(QByteArray, format);
    QFETCH(QByteArray, text);
    QFETCH(QByteArrayList, expected);
    // The string lives until ReadAll returns, so the std::string_view handed to the reader stays
    // valid while it reads.
    const std::string bytes = text.toStdString();
    QCOMPARE(ReadAll(*MakeReader(format, bytes)), expected);
}

void TestForeignFormats::longLinesAreReadInPieces()
{
    // A line is held at most 8192 characters at a time; the rest follows as a
    // line of its own, which, holding no colon, continues the value.
    const std::string value(20000, 'v');
    // With kMaxLine at 8192, the first piece holds "Long: " plus 8186 characters of the value. The
    // second piece holds 8192 more and, having no colon, joins as a continuation. The rest, 20000
    // - 8186 - 8192 = 3622, follows as a third piece.
    const std::string text = "CryptInfo Export\r\nLong: " + value + "\r\nNext: n\r\n";
    CCryptInfoReader reader(text);
    ItemTexts texts;
    QVERIFY(reader.Next(texts));
    // Slot 0 is empty, slot 1 holds the long value and slot 2 holds "n".
    QCOMPARE(texts.size(), std::size_t(3));
    const std::string firstPiece(CLineCursor::kMaxLine - 6, 'v');
    const std::string secondPiece(CLineCursor::kMaxLine, 'v');
    const std::string rest(value.size() - firstPiece.size() - secondPiece.size(), 'v');
    QCOMPARE(texts[1], firstPiece + "\r\n" + secondPiece + "\r\n" + rest);
    QCOMPARE(texts[2], std::string("n"));
    // Both values belong to one entry, so a second Next finds nothing.
    QVERIFY(!reader.Next(texts));

    // A line of exactly the limit is one line: its line break is not an empty line.
    const std::string exact = "A:" + std::string(CLineCursor::kMaxLine - 2, 'x') + "\r\nB: b\r\n";
    CCryptInfoReader exactReader(exact);
    QVERIFY(exactReader.Next(texts));
    QCOMPARE(texts.size(), std::size_t(3));
    QVERIFY(!exactReader.Next(texts));
}

QTEST_GUILESS_MAIN(TestForeignFormats)
#include "TestForeignFormats.moc"
