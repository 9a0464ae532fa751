// Reading an import file before any record is built: the whole file, the
// format the import reads it in whatever the command asked for, and the count
// of records the progress window counts against.

#include "exchange/ImportFile.h"
#include "exchange/VidFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Lets the two enums be QTest column values.
Q_DECLARE_METATYPE(ExchangeFormat)
Q_DECLARE_METATYPE(ImportFileStatus)

namespace {

// A type line whose only text is its name.
CVidItem TypeItem(const std::string& name)
{
    CVidItem item;
    item.kind = VidItemKind::Type;
    item.texts = { name };
    return item;
}

// A record line with a name, a user text and a password text; its kind is whatever CVidItem
// defaults to.
CVidItem RecordItem(const std::string& name)
{
    CVidItem item;
    item.texts = { name, "user", "secret" };
    return item;
}

// Two types and three records.
std::string VidText(const std::string& password = {})
{
    // The protected rows pass a password here and must give the same one to CountRecords to get a
    // count of 3.
    CVidWriter writer(ExchangeFormat::Vid3, password);
    writer.WriteItem(TypeItem("Web"));
    writer.WriteItem(RecordItem("One"));
    writer.WriteItem(RecordItem("Two"));
    writer.WriteItem(TypeItem("Bank"));
    writer.WriteItem(RecordItem("Three"));
    // Five items, two of them type lines, so the record count for this text is 3.
    return writer.TakeText();
}

} // namespace

class TestImportFile : public QObject
{
    Q_OBJECT

private slots:
    void formatFollowsTheContent_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<ExchangeFormat>("requested");
        QTest::addColumn<ImportFileStatus>("status");
        QTest::addColumn<ExchangeFormat>("format");

        const QByteArray vid3 = QByteArray::fromStdString(VidText());
        const QByteArray csv = "Web,One,user,secret\r\n";
        // A text with control bytes, which the binary rows expect to come back as NotText whatever
        // the command.
        const QByteArray binary = QByteArray("%PDF-1.4\n\x01\x02\x03", 12);
        // A header whose version the rows expect to come back as FutureVid, with both status and
        // format, whatever the command.
        const QByteArray future = "Tessarin vID File -v9.0\r\nF\r\n";
        // A Vid3 text is read as Vid3 whichever command asked: PlainText, CsvExport or Vid4.
        QTest::newRow("vID command, vID file")
            << vid3 << ExchangeFormat::PlainText << ImportFileStatus::Ok << ExchangeFormat::Vid3;
        QTest::newRow("CSV command, vID file read as vID")
            << vid3 << ExchangeFormat::CsvExport << ImportFileStatus::Ok << ExchangeFormat::Vid3;
        QTest::newRow("folder command, vID 3.0 file read as 3.0")
            << vid3 << ExchangeFormat::Vid4 << ImportFileStatus::Ok << ExchangeFormat::Vid3;
        // Text without a known header keeps the requested format.
        QTest::newRow("vID command, headerless text")
            << csv << ExchangeFormat::PlainText << ImportFileStatus::Ok << ExchangeFormat::PlainText;
        QTest::newRow("CSV command, headerless text")
            << csv << ExchangeFormat::CsvExport << ImportFileStatus::Ok << ExchangeFormat::CsvExport;
        // The export header line turns a PlainText request into CsvExport.
        QTest::newRow("vID command, CSV export")
            << QByteArray("Tessarin Export File\r\n" + csv) << ExchangeFormat::PlainText
            << ImportFileStatus::Ok << ExchangeFormat::CsvExport;
        QTest::newRow("vID command, CryptInfo")
            << QByteArray("CryptInfo Export\r\nName: x\r\n") << ExchangeFormat::PlainText
            << ImportFileStatus::Ok << ExchangeFormat::CryptInfo;
        // The Vid4 command gets status NotText, yet format PlainText, when the text holds no Vid
        // content.
        QTest::newRow("folder command, no vID inside")
            << csv << ExchangeFormat::Vid4 << ImportFileStatus::NotText << ExchangeFormat::PlainText;
        QTest::newRow("future vID") << future << ExchangeFormat::PlainText << ImportFileStatus::FutureVid
                                    << ExchangeFormat::FutureVid;
        QTest::newRow("future vID, CSV command") << future << ExchangeFormat::CsvExport
                                                 << ImportFileStatus::FutureVid << ExchangeFormat::FutureVid;
        QTest::newRow("binary") << binary << ExchangeFormat::PlainText << ImportFileStatus::NotText
                                << ExchangeFormat::NotText;
        QTest::newRow("binary, CSV command")
            << binary << ExchangeFormat::CsvExport << ImportFileStatus::NotText << ExchangeFormat::NotText;
    }

    void formatFollowsTheContent()
    {
        QFETCH(QByteArray, text);
        QFETCH(ExchangeFormat, requested);
        QFETCH(ImportFileStatus, status);
        QFETCH(ExchangeFormat, format);
        // The choice rests only on the text and the request; no file is involved.
        const ImportFormatChoice choice = ChooseImportFormat(text.toStdString(), requested);
        QCOMPARE(choice.status, status);
        QCOMPARE(choice.format, format);
    }

    void readsTheWholeFile()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("data.vid"));
        // The 12-byte chunk holds a zero byte and 0xFF, so the explicit length is needed. 20000
        // copies give 240000 bytes, compared byte for byte, which shows the read neither stops at
        // the zero nor changes the line breaks.
        const QByteArray bytes = QByteArray("line\r\n\0zero\xFF", 12).repeated(20000);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
        file.close();
        std::string text;
        QVERIFY(ReadImportFile(path, text));
        QCOMPARE(QByteArray::fromStdString(text), bytes);

        const QString empty = folder.filePath(QStringLiteral("empty.csv"));
        // The temporary QFile closes when the statement ends and leaves an empty file.
        QVERIFY(QFile(empty).open(QIODevice::WriteOnly));
        // An empty file reads as success with empty text.
        QVERIFY(ReadImportFile(empty, text));
        QVERIFY(text.empty());
    }

    void whatIsNoFileIsUnreadable()
    {
        QTemporaryDir folder;
        // The text is filled beforehand so the check below shows that a failed read clears it.
        std::string text = "left over";
        QVERIFY(!ReadImportFile(folder.filePath(QStringLiteral("missing.vid")), text));
        QVERIFY(text.empty());
        // A folder path fails like a missing file, and so does an empty path.
        QVERIFY(!ReadImportFile(folder.path(), text));
        QVERIFY(!ReadImportFile(QString(), text));
    }

    void countsTheRecordEntries_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<ExchangeFormat>("format");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<int>("records");
        QTest::newRow("vID: type lines do not count")
            << QByteArray::fromStdString(VidText()) << ExchangeFormat::Vid3 << QByteArray() << 3;
        QTest::newRow("protected vID") << QByteArray::fromStdString(VidText("pass word"))
                                       << ExchangeFormat::Vid3 << QByteArray("pass word") << 3;
        // A wrong password gives a count of 0.
        QTest::newRow("protected vID, wrong password") << QByteArray::fromStdString(VidText("pass word"))
                                                       << ExchangeFormat::Vid3 << QByteArray("other") << 0;
        // The header line and the empty line are not counted, which leaves the three data rows.
        QTest::newRow("CSV export") << QByteArray("Tessarin Export File\r\nWeb,a\r\nWeb,b\r\n\r\nBank,c\r\n")
                                    << ExchangeFormat::CsvExport << QByteArray() << 3;
        // A user list holds no records, so its count is 0.
        QTest::newRow("user list") << QByteArray(
            "Username, Password, Confirm Password, Full Name, Description, "
            "Email, Phone, Group-Permission, Type-Permission, "
            "Record-Permission, Data-Permission\r\nbob,x\r\n")
                                   << ExchangeFormat::UserList << QByteArray() << 0;
    }

    void countsTheRecordEntries()
    {
        QFETCH(QByteArray, text);
        QFETCH(ExchangeFormat, format);
        QFETCH(QByteArray, password);
        QFETCH(int, records);
        // CountRecords is static and works from the text alone; the password is what lets it count
        // the protected rows.
        QCOMPARE(CImportFileReader::CountRecords(text.toStdString(), format, password.toStdString()),
                 std::size_t(records));
    }
};

QTEST_GUILESS_MAIN(TestImportFile)
#include "TestImportFile.moc"
