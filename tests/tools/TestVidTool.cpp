// Runs the built tessarin-vid as a user would.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// An exitCode of -1 means the tool did not start, did not finish within the timeout, or did not
// exit normally.
struct Outcome
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Starts the tool at the path compiled in as TESSARIN_VID_TOOL. Closing the write channel after
// writing the input ends standard input, so a tool that reads to the end can go on. It allows 30 s
// to start and 60 s to finish.
Outcome runTool(const QStringList& arguments, const QByteArray& input = {})
{
    QProcess process;
    process.start(QStringLiteral(TESSARIN_VID_TOOL), arguments);
    Outcome outcome;
    if (!process.waitForStarted(30000))
        return outcome;
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000))
        return outcome;
    // The exit code is used only after a normal exit; a crash gives -1.
    outcome.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    outcome.out = process.readAllStandardOutput();
    outcome.err = process.readAllStandardError();
    return outcome;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Returns true only when the file opened and every byte was written. The file is closed when
    // QFile goes out of scope.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A JSON text holding the bytes the way the tool writes them.
QByteArray jsonText(const QByteArray& bytes)
{
    QByteArray out = "\"";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\')
            out += QByteArray("\\") + c;
        else if (byte < 0x20 || byte >= 0x7F)
            out += "\\u00" + QByteArray::number(byte, 16).rightJustified(2, '0').toUpper();
        else
            out += c;
    }
    return out + "\"";
}

// Every byte value from 1 to 255; NUL is never included. Without line breaks, CR, LF and 0x0B are
// left out, which leaves 252 bytes.
QByteArray everyByte(bool withLineBreaks)
{
    QByteArray bytes;
    for (int b = 1; b < 256; ++b) {
        if (withLineBreaks || (b != '\r' && b != '\n' && b != 0x0b))
            bytes.append(char(b));
    }
    return bytes;
}

const QByteArray kTypeLine
    = "{\"kind\":\"type\",\"icon\":12,\"mask\":5,\"texts\":[\"Web, "
      "\\\"Site\\\"\",\"URL\",\"User\",\"\",\"\\u00E9t\\u00E9\",\"L5\",\"L6\",\"L7\",\"L8\",\"L9\",\"Date "
      "Mod\"],\"labels\":[],\"group\":\"\",\"attachment\":[\"\",\"\",\"\"],\"note\":\"\"}";

// The field becomes the first text, and the note is escaped with jsonText. The attachment is
// inserted as raw JSON, so the caller must pass a complete three-element array.
QByteArray recordLine(const QByteArray& field, const QByteArray& note, const QByteArray& attachment)
{
    return "{\"kind\":\"record\",\"icon\":40,\"mask\":3,\"texts\":[" + jsonText(field)
        + ",\"b\",\"c\",\"\",\"\",\"\",\"\",\"\",\"\",\"May 01, "
          "2025\"],\"labels\":[\"URL\",\"User\",\"L3\",\"L4\",\"L5\",\"L6\",\"L7\",\"L8\",\"L9\",\"Date "
          "Mod\"],\"group\":\"Team \\u0080\",\"attachment\":"
        + attachment + ",\"note\":" + jsonText(note) + "}";
}

} // namespace

class TestVidTool : public QObject
{
    Q_OBJECT

private:
    // All files of the tests go in here, and the folder is removed along with the test object.
    QTemporaryDir m_dir;

    QString path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // write then read gives back the very lines, with and without password.
    void writeThenRead_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QByteArray>("lines");

        const QByteArray noAttachment = "[\"\",\"\",\"\"]";
        const QByteArray attachment = "[\"scan, 1.pdf\",\"aB3$eF6&hI9*kL2@\",\"00010AFF12345678\"]";
        // Each file holds the type line and two records: one with a comma, quotes and a CRLF note,
        // and one whose field and note hold every byte. Only the protected rows put line breaks
        // into the every-byte texts.
        auto file = [&](bool withLineBreaks, const QByteArray& triple) {
            return kTypeLine + "\n" + recordLine("a,\"b\"", "line 1\r\nline 2", triple) + "\n"
                + recordLine(everyByte(withLineBreaks), everyByte(withLineBreaks), triple) + "\n";
        };
        QTest::newRow("vid3") << "vid3" << QByteArray() << file(false, noAttachment);
        QTest::newRow("vid3 protected") << "vid3" << QByteArray("pass, \"word\"") << file(true, noAttachment);
        QTest::newRow("vid4") << "vid4" << QByteArray() << file(false, attachment);
        QTest::newRow("vid4 protected") << "vid4" << QByteArray(32, 'p') << file(true, attachment);
    }

    void writeThenRead()
    {
        QFETCH(QString, format);
        QFETCH(QByteArray, password);
        QFETCH(QByteArray, lines);
        // The data tag is part of the name, so the rows do not share a file; "vid3 protected"
        // writes "vid3vid3 protected.vid".
        const QString target = path(format + QTest::currentDataTag() + ".vid");
        QStringList passwordArguments;
        if (!password.isEmpty()) {
            // This password file ends with a newline; the one in wrongPassword does not.
            QVERIFY(writeFile(path("pw"), password + "\n"));
            passwordArguments << "--password-file" << path("pw");
        }
        const Outcome written
            = runTool(QStringList { "write", "--format", format } + passwordArguments << target, lines);
        QCOMPARE(written.err, QByteArray());
        QCOMPARE(written.exitCode, 0);
        // The written file must be readable and writable by its owner only, with no group or other
        // permission bits.
        QCOMPARE(QFile::permissions(target),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);

        const Outcome read = runTool(QStringList { "read", target } + passwordArguments);
        QCOMPARE(read.err, QByteArray());
        QCOMPARE(read.exitCode, 0);
        // Reading must give back exactly the lines that were fed to write.
        QCOMPARE(read.out, lines);

        const Outcome detected = runTool({ "detect", target });
        QCOMPARE(detected.exitCode, 0);
        // detect prints a number and a format name on one line.
        QCOMPARE(detected.out, format == "vid3" ? QByteArray("4 vID 3.0\n") : QByteArray("5 vID 4.0\n"));
    }

    void wrongPassword_data()
    {
        QTest::addColumn<QByteArray>("password"); // empty: no password file
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("wrong") << QByteArray("Secret") << QByteArray("wrong password");
        QTest::newRow("none") << QByteArray() << QByteArray("protected by a password");
    }

    // Nothing is printed; the exit code and one line on standard error say why.
    void wrongPassword()
    {
        QFETCH(QByteArray, password);
        QFETCH(QByteArray, message);
        // The right password is written without a newline and used to protect a file that holds
        // only the type line.
        QVERIFY(writeFile(path("right"), "secret"));
        const QString target = path("protected.vid");
        QCOMPARE(runTool({ "write", "--format", "vid3", "--password-file", path("right"), target }, kTypeLine)
                     .exitCode,
                 0);
        QStringList arguments { "read", target };
        if (!password.isEmpty()) {
            QVERIFY(writeFile(path("wrong"), password));
            arguments << "--password-file" << path("wrong");
        }
        const Outcome read = runTool(arguments);
        // Exit code 3 covers both a wrong password and a missing password file.
        QCOMPARE(read.exitCode, 3);
        QCOMPARE(read.out, QByteArray());
        QVERIFY2(read.err.contains(message), read.err.constData());
    }

    void readOlderVersion()
    {
        // A file in an older form with comma-separated CRLF lines. The type becomes seven texts
        // with a null mask. The record becomes six texts, and its last value is taken as the note.
        QVERIFY(writeFile(path("old.vid"),
                          "Tessarin vID File -v1.0\r\nF\r\nT,3,Bank,No,PIN,,,,\r\nF,3,12,34,,,,,note\r\n"));
        const Outcome read = runTool({ "read", path("old.vid") });
        QCOMPARE(read.exitCode, 0);
        QCOMPARE(
            read.out,
            QByteArray(
                "{\"kind\":\"type\",\"icon\":3,\"mask\":null,\"texts\":[\"Bank\",\"No\",\"PIN\",\"\",\"\","
                "\"\",\"\"],\"labels\":[],\"group\":\"\",\"attachment\":[\"\",\"\",\"\"],\"note\":\"\"}"
                "\n"
                "{\"kind\":\"record\",\"icon\":3,\"mask\":null,\"texts\":[\"12\",\"34\",\"\",\"\",\"\",\"\"],"
                "\"labels\":[],\"group\":\"\",\"attachment\":[\"\",\"\",\"\"],\"note\":\"note\"}"
                "\n"));
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("message");

        // From these rows: bad arguments or input give exit code 1, and files that cannot be read
        // or created give 2.
        QTest::newRow("no command") << QStringList {} << QByteArray() << 1 << QByteArray("Usage");
        QTest::newRow("unknown command")
            << QStringList { "convert" } << QByteArray() << 1 << QByteArray("unknown command");
        QTest::newRow("unknown format") << QStringList { "write", "--format", "xls", "out" } << QByteArray()
                                        << 1 << QByteArray("unknown format");
        QTest::newRow("missing file")
            << QStringList { "read", "/nonexistent/x.vid" } << QByteArray() << 2 << QByteArray("cannot read");
        QTest::newRow("bad line") << QStringList { "write", "--format", "vid3", "OUT" }
                                  << (kTypeLine + "\n{\"kind\":\"record\",\"icon\":\"x\"}\n") << 1
                                  << QByteArray("line 2");
        // A code point outside Windows-1252 cannot be written, so the whole write is refused.
        QTest::newRow("character beyond Windows-1252")
            << QStringList { "write", "--format", "vid3", "OUT" }
            << QByteArray("{\"kind\":\"record\",\"texts\":[\"\\u4E00\"]}") << 1 << QByteArray("Windows-1252");
        // The tool's own binary serves as an existing file to pass as the password file. A CSV
        // write refuses any password file.
        QTest::newRow("csv takes no password")
            << QStringList { "write", "--format", "csv", "--password-file", QStringLiteral(TESSARIN_VID_TOOL),
                             "OUT" }
            << QByteArray() << 1 << QByteArray("has no password");
        QTest::newRow("no folder to write in")
            << QStringList { "write", "--format", "vid3", "/nonexistent/out.vid" } << kTypeLine << 2
            << QByteArray("error creating");
    }

    void refusals()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, message);
        // "OUT" in the arguments stands for the path the test later checks for; each refusal must
        // leave that path empty.
        arguments.replaceInStrings("OUT", path("refused.vid"));
        const Outcome outcome = runTool(arguments, input);
        QCOMPARE(outcome.exitCode, exitCode);
        QCOMPARE(outcome.out, QByteArray());
        QVERIFY2(outcome.err.contains(message), outcome.err.constData());
        QVERIFY(!QFile::exists(path("refused.vid")));
    }

    void otherFormats()
    {
        QVERIFY(writeFile(path("plain.csv"), "Name,Login\r\nx,y\r\n"));
        const Outcome detected = runTool({ "detect", path("plain.csv") });
        QCOMPARE(detected.exitCode, 0);
        // A plain CSV from elsewhere is detected as 13, and a binary file as 14.
        QCOMPARE(detected.out, QByteArray("13 plain text (CSV)\n"));
        QVERIFY(writeFile(path("binary"), QByteArray("\x01\x02\x03", 3)));
        QCOMPARE(runTool({ "detect", path("binary") }).out, QByteArray("14 not text\n"));
    }

    void help()
    {
        const Outcome outcome = runTool({ "--help" });
        QCOMPARE(outcome.exitCode, 0);
        QVERIFY(outcome.out.contains("detect FILE"));
        QVERIFY(outcome.out.contains("read FILE [--password-file F]"));
        QVERIFY(outcome.out.contains("write --format vid3|vid4"));
    }

    // The CSV export keeps type names, fields, note and group name: lines of
    // those come back as they went in.
    void csvWriteThenRead()
    {
        auto type = [](const QByteArray& name) {
            return "{\"kind\":\"type\",\"icon\":31,\"mask\":null,\"texts\":[" + jsonText(name)
                + "],\"labels\":[],\"group\":\"\",\"attachment\":[\"\",\"\",\"\"],\"note\":\"\"}\n";
        };
        auto record = [](const QByteArray& field, const QByteArray& group, const QByteArray& note) {
            return "{\"kind\":\"record\",\"icon\":31,\"mask\":null,\"texts\":[" + jsonText(field)
                + ",\"b\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"May 01, 2025\"],\"labels\":[],\"group\":"
                + jsonText(group) + ",\"attachment\":[\"\",\"\",\"\"],\"note\":" + jsonText(note) + "}\n";
        };
        const QByteArray lines = record("no type yet", "", "") + type("Web, \"Site\"")
            + record("a,\"b\"", "Team \x80", "line 1\r\nline 2")
            + record(everyByte(false), "g", everyByte(false)) + type("")
            + record(" blank first", "Unfiled", "");
        const QString target = path("export.csv");
        const Outcome written = runTool({ "write", "--format", "csv", target }, lines);
        QCOMPARE(written.err, QByteArray());
        QCOMPARE(written.exitCode, 0);
        QCOMPARE(QFile::permissions(target),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        const Outcome read = runTool({ "read", target });
        QCOMPARE(read.err, QByteArray());
        QCOMPARE(read.exitCode, 0);
        QCOMPARE(read.out, lines);
        // The tool detects its own CSV export as format 1.
        QCOMPARE(runTool({ "detect", target }).out, QByteArray("1 CSV export file\n"));
    }

    // The other programs' exports read as records under their type names.
    void readForeignFormats_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("expected"); // "type name|field 1|...|field 10|note" per record
        // There is no type line here, so the type name is empty. The "Site" value lands in the
        // first text and the "Note" value in the seventh, with the note itself left empty.
        QTest::newRow("cryptinfo") << QByteArray("CryptInfo Export\r\nSite: x\r\nNote: n\r\n")
                                   << QByteArray("|x||||||n||||\n");
        // The value after "5" lands in the seventh field, leaving the sixth empty. The two
        // trailing values are joined with CRLF into the note.
        QTest::newRow("yaps") << QByteArray("#Yaps Data\r\n#Web,1,2,3,4,5,7,8,9,10,n1,n2\r\n")
                              << QByteArray("Web|1|2|3|4|5||7|8|9|10|n1\r\nn2\n");
        // The blank line and the "Title" line split the input into two records, with "a" and "b"
        // each in the first text.
        QTest::newRow("mobile am") << QByteArray("Mobile AM Export:\r\nA: a\r\n\r\nTitle\r\nB: b\r\n")
                                   << QByteArray("|a||||||||||\n|b||||||||||\n");
        // A user list yields no records at all, so the expected text is empty.
        QTest::newRow("user list") << QByteArray(
            "Username, Password, Confirm Password, Full Name, Description, Email, Phone, "
            "Group-Permission, Type-Permission, Record-Permission, Data-Permission\r\nanna,pw\r\n")
                                   << QByteArray();
    }

    void readForeignFormats()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, expected);
        QVERIFY(writeFile(path("foreign"), file));
        const Outcome read = runTool({ "read", path("foreign") });
        QCOMPARE(read.exitCode, 0);
        // Back from JSON to "type|fields|note", the type from the type lines.
        QByteArray records;
        QByteArray typeName;
        // Splitting on LF is enough, because the JSON escapes any line break inside its strings. A
        // type line sets the name used by the following records, and records before any type line
        // keep the empty name.
        for (const QByteArray& line : read.out.split('\n')) {
            if (line.isEmpty())
                continue;
            const QJsonObject item = QJsonDocument::fromJson(line).object();
            const QJsonArray texts = item.value("texts").toArray();
            if (item.value("kind").toString() == "type") {
                // toLatin1 turns the texts back into single bytes for comparison with the expected
                // bytes.
                typeName = texts.at(0).toString().toLatin1();
                continue;
            }
            QByteArray joined = typeName;
            for (const QJsonValue& text : texts)
                joined += "|" + text.toString().toLatin1();
            records += joined + "|" + item.value("note").toString().toLatin1() + "\n";
        }
        QCOMPARE(records, expected);
    }
};

// A GUI-less main, as in the other test files; the .moc include serves the Q_OBJECT class declared
// in this file.
QTEST_GUILESS_MAIN(TestVidTool)
#include "TestVidTool.moc"
