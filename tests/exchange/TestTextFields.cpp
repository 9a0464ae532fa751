/*
 * Tests the text helpers shared by the exchange formats: header detection, value escaping, field
 * reading and line skipping. Most checks are QTest data-driven pairs, where a _data slot fills
 * rows and its partner slot fetches each row in turn. Bytes travel as QByteArray so zero and high
 * bytes survive, and str and bytesOf convert at the boundary with the std::string API. Escaping is
 * judged by reading its output back through readLine, which drives ReadField the way the readers
 * do, so a value that is quoted wrongly shows up as a wrong value count.
 */
#include "exchange/TextFields.h"

#include <QTest>
#include <string>
#include <vector>

// Lets these types be held in QVariant, which QTest data columns and QFETCH need.
Q_DECLARE_METATYPE(ExchangeFormat)
Q_DECLARE_METATYPE(std::string)

namespace {

// Built from pointer and size so embedded zero bytes are kept, where a plain char* constructor
// would stop at the first zero.
QByteArray bytesOf(std::string_view text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// Copies exactly a.size() bytes, zero and high bytes included, for the std::string side of the
// API.
std::string str(const QByteArray& a)
{
    return std::string(a.constData(), static_cast<std::size_t>(a.size()));
}

// Every value of a line, read the way the readers read them.
std::vector<std::string> readLine(std::string_view text)
{
    std::vector<std::string> values;
    std::size_t pos = 0;
    for (;;) {
        // The value is pushed before the line-end check, so the last value is kept even when
        // empty: "a," gives two values and empty text gives one empty value.
        FieldRead field = ReadField(text, pos);
        values.push_back(field.value);
        pos = field.next;
        if (field.lineEnded)
            return values;
    }
}

} // namespace

// Each slot with a _data partner runs once per row of that partner's table.
class TestTextFields : public QObject
{
    Q_OBJECT

private slots:
    // A vID header must match its prefix case for case, and only the exact versions 1.0 to 4.0 map
    // to their own formats; any other text after the prefix gives FutureVid.
    void detectFormat_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<ExchangeFormat>("expected");

        QTest::newRow("vid 1.0") << QByteArray("Tessarin vID File -v1.0\r\nF\r\n") << ExchangeFormat::Vid1;
        QTest::newRow("vid 2.0") << QByteArray("Tessarin vID File -v2.0\r\n") << ExchangeFormat::Vid2;
        QTest::newRow("vid 3.0 LF only") << QByteArray("Tessarin vID File -v3.0\nF\n") << ExchangeFormat::Vid3;
        QTest::newRow("vid 4.0 header alone") << QByteArray("Tessarin vID File -v4.0") << ExchangeFormat::Vid4;
        // A trailing blank after a known header is still accepted.
        QTest::newRow("vid trailing blank") << QByteArray("Tessarin vID File -v3.0 \r\n") << ExchangeFormat::Vid3;
        QTest::newRow("future vid") << QByteArray("Tessarin vID File -v5.0\r\nF\r\n") << ExchangeFormat::FutureVid;
        // "-v3.01" shows the version is matched whole, not as a prefix of a longer number.
        QTest::newRow("vid version with more digits")
            << QByteArray("Tessarin vID File -v3.01\r\n") << ExchangeFormat::FutureVid;
        QTest::newRow("bare vid prefix") << QByteArray("Tessarin vID File") << ExchangeFormat::FutureVid;
        QTest::newRow("csv export") << QByteArray("Tessarin Export File\r\na,b\r\n") << ExchangeFormat::CsvExport;
        QTest::newRow("cryptinfo") << QByteArray("CryptInfo Export\r\n") << ExchangeFormat::CryptInfo;
        QTest::newRow("yaps") << QByteArray("#Yaps Data\n") << ExchangeFormat::Yaps;
        QTest::newRow("mobile am") << QByteArray("Mobile AM Export:x\r\n") << ExchangeFormat::MobileAm;
        QTest::newRow("user list")
            << QByteArray("Username, Password, Confirm Password, Full Name, Description, Email, Phone, "
                          "Group-Permission, Type-Permission, Record-Permission, Data-Permission\r\n")
            << ExchangeFormat::UserList;
        // Only the complete user-list header counts; a shortened one falls back to PlainText.
        QTest::newRow("user list cut short")
            << QByteArray("Username, Password, Confirm Password\r\n") << ExchangeFormat::PlainText;
        QTest::newRow("plain csv") << QByteArray("Name,Login\r\n") << ExchangeFormat::PlainText;
        QTest::newRow("empty") << QByteArray() << ExchangeFormat::PlainText;
        QTest::newRow("prefix in other case") << QByteArray("tessarin vID File -v3.0\r\n") << ExchangeFormat::PlainText;
        // Bytes 0x80 and up, tab, 0x0b, 0x0c and 0x1d all pass as text.
        QTest::newRow("every high byte is text")
            << QByteArray("\x80\xff\xe9\t\x0b\x0c\x1d ok") << ExchangeFormat::PlainText;
        // The explicit length 7 keeps the trailing zero byte, which a char* alone would drop.
        QTest::newRow("zero byte") << QByteArray("Name\r\n\0", 7) << ExchangeFormat::NotText;
        // Values of an exchange file may hold control bytes: the header decides.
        QTest::newRow("vid header, control bytes after it")
            << QByteArray("Tessarin vID File -v3.0\r\nF\r\nF,31,\x01\x02\x1f\r\n") << ExchangeFormat::Vid3;
        QTest::newRow("csv header, control bytes after it")
            << QByteArray("Tessarin Export File\r\n\x07") << ExchangeFormat::CsvExport;
        // No header matches when a control byte comes first, so the control-byte check decides.
        QTest::newRow("control byte before any header") << QByteArray("\x01Tessarin vID File -v3.0")
                                                       << ExchangeFormat::NotText;
        // Unlike the bytes in the row above, 8, 14, 28, 30 and 31 mark the data as NotText.
        QTest::newRow("byte 8") << QByteArray("abc\x08") << ExchangeFormat::NotText;
        QTest::newRow("byte 14") << QByteArray("abc\x0e") << ExchangeFormat::NotText;
        QTest::newRow("byte 28") << QByteArray("abc\x1c") << ExchangeFormat::NotText;
        QTest::newRow("byte 30") << QByteArray("abc\x1e") << ExchangeFormat::NotText;
        QTest::newRow("byte 31") << QByteArray("abc\x1f") << ExchangeFormat::NotText;
        // Index 511 is the 512th byte, the last one the scan reads; the row after puts the same
        // byte at index 512, beyond the scan, so it passes as PlainText.
        QTest::newRow("control byte at 511 counts")
            << (QByteArray(511, 'a') + '\x01') << ExchangeFormat::NotText;
        QTest::newRow("control byte at 512 not looked at")
            << (QByteArray(512, 'a') + '\x01') << ExchangeFormat::PlainText;
    }

    void detectFormat()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(ExchangeFormat, expected);
        // str keeps the zero byte of the "zero byte" row, which a C-string conversion would cut
        // off.
        QCOMPARE(DetectFormat(str(bytes)), expected);
    }

    // Only the four numbered vID versions have a header; FutureVid and formats that are not vID
    // give an empty view.
    void vidHeader()
    {
        QCOMPARE(VidHeader(ExchangeFormat::Vid3), std::string_view("Tessarin vID File -v3.0"));
        QCOMPARE(VidHeader(ExchangeFormat::Vid1), std::string_view("Tessarin vID File -v1.0"));
        QVERIFY(VidHeader(ExchangeFormat::FutureVid).empty());
        QVERIFY(VidHeader(ExchangeFormat::CsvExport).empty());
    }

    // A value is quoted when it holds a comma or a quote or starts with a blank or tab, and inner
    // quotes are doubled. Each CR LF, lone CR or lone LF becomes one 0x0b, so LF then CR counts as
    // two breaks.
    void escapeText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("escaped");

        QTest::newRow("empty") << QByteArray() << QByteArray();
        QTest::newRow("plain") << QByteArray("abc def") << QByteArray("abc def");
        QTest::newRow("comma") << QByteArray("a,b") << QByteArray("\"a,b\"");
        QTest::newRow("comma and quote") << QByteArray("say \"hi\", bye") << QByteArray("\"say \"\"hi\"\", bye\"");
        QTest::newRow("only a quote") << QByteArray("\"") << QByteArray("\"\"\"\"");
        QTest::newRow("CR LF") << QByteArray("one\r\ntwo") << QByteArray("one\x0btwo");
        QTest::newRow("lone LF") << QByteArray("one\ntwo") << QByteArray("one\x0btwo");
        QTest::newRow("lone CR") << QByteArray("one\rtwo") << QByteArray("one\x0btwo");
        // "b" is a separate literal because b is a hex digit and would otherwise extend the \x0b
        // escape.
        QTest::newRow("LF CR is two breaks") << QByteArray("a\n\rb") << QByteArray("a\x0b\x0b" "b");
        QTest::newRow("leading blank") << QByteArray("  x") << QByteArray("\"  x\"");
        QTest::newRow("leading tab") << QByteArray("\tx") << QByteArray("\"\tx\"");
        // A trailing blank needs no quotes because the reader keeps trailing blanks.
        QTest::newRow("trailing blank") << QByteArray("x ") << QByteArray("x ");
        QTest::newRow("high bytes untouched") << QByteArray("\xe9\x80\xff") << QByteArray("\xe9\x80\xff");
    }

    void escapeText()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, escaped);
        QCOMPARE(bytesOf(EscapeText(str(text))), escaped);
    }

    // keptBytes is how much of the input reads back after the cut. For 5000 a's and a comma the
    // value needs quotes, so 4093 bytes plus the two quotes are kept.
    void escapeTextIsCutAndStillClosed_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("keptBytes");

        QTest::newRow("4095 plain kept") << QByteArray(4095, 'a') << 4095;
        QTest::newRow("4096 plain cut") << QByteArray(4096, 'a') << 4095;
        QTest::newRow("quoted cut leaves room for quotes") << (QByteArray(5000, 'a') + ',') << 4093;
        // The quotes are doubled in escaped form, and no single quote from a doubled pair is
        // written alone, so only the 4092 a's come back.
        QTest::newRow("doubled quote never split") << (QByteArray(4092, 'a') + "\"\"\"") << 4092;
    }

    // The closing quote must survive the cut, or the rest of the line would be
    // read into this value.
    void escapeTextIsCutAndStillClosed()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, keptBytes);
        const std::string escaped = EscapeText(str(text));
        // The size limit covers the whole escaped form, quotes included.
        QVERIFY(escaped.size() <= kMaxExchangeText);
        const std::string line = escaped + ",next";
        // Qualified because the member slot readLine hides the helper of the same name inside the
        // class.
        const std::vector<std::string> values = ::readLine(line);
        // Exactly two values shows the closing quote survived; otherwise ",next" would have been
        // read into the first value.
        QCOMPARE(values.size(), std::size_t(2));
        QCOMPARE(bytesOf(values[0]), text.left(keptBytes));
        QCOMPARE(values[1], std::string("next"));
    }

    // Blanks before a value are skipped but trailing blanks are kept; a quoted value keeps its
    // leading blanks, commas and line breaks.
    void readLine_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QList<QByteArray>>("values");

        using L = QList<QByteArray>;
        QTest::newRow("simple") << QByteArray("a,b,c\r\n") << L { "a", "b", "c" };
        QTest::newRow("end of text") << QByteArray("a,b") << L { "a", "b" };
        QTest::newRow("empty values") << QByteArray(",,\r\n") << L { "", "", "" };
        QTest::newRow("trailing comma") << QByteArray("T,31,x,\r\n") << L { "T", "31", "x", "" };
        QTest::newRow("blanks after comma skipped") << QByteArray("a,  \tb") << L { "a", "b" };
        QTest::newRow("blanks before value skipped") << QByteArray("  a") << L { "a" };
        QTest::newRow("trailing blanks kept") << QByteArray("a  ,b") << L { "a  ", "b" };
        QTest::newRow("quoted comma") << QByteArray("\"a,b\",c") << L { "a,b", "c" };
        QTest::newRow("doubled quote") << QByteArray("\"say \"\"hi\"\"\",x") << L { "say \"hi\"", "x" };
        QTest::newRow("quoted keeps leading blanks") << QByteArray("\"  a\",b") << L { "  a", "b" };
        // An unquoted 0x0b reads back as CR LF and does not end the line.
        QTest::newRow("vertical tab is CR LF") << QByteArray("one\x0btwo,x") << L { "one\r\ntwo", "x" };
        QTest::newRow("quoted vertical tab") << QByteArray("\"a,\x0b\",x") << L { "a,\r\n", "x" };
        // The quoted CR LF stays inside the value, while the unquoted CR LF after c ends the line,
        // so d is never read.
        QTest::newRow("quoted line break kept") << QByteArray("\"a\r\nb\",c\r\nd") << L { "a\r\nb", "c" };
        QTest::newRow("LF ends") << QByteArray("a\nb") << L { "a" };
        QTest::newRow("CR ends") << QByteArray("a\rb") << L { "a" };
        // After the closing quote, reading goes on unquoted into the same value.
        QTest::newRow("text after closing quote") << QByteArray("\"a\"b,c") << L { "ab", "c" };
        QTest::newRow("quote inside unquoted value") << QByteArray("a\"b,c") << L { "a\"b", "c" };
        // A quote that is never closed takes everything up to the end of the text, line breaks
        // included.
        QTest::newRow("unclosed quote runs to the end") << QByteArray("\"a,b\r\nc") << L { "a,b\r\nc" };
        QTest::newRow("empty quoted") << QByteArray("\"\",x") << L { "", "x" };
        QTest::newRow("only blanks") << QByteArray("   ") << L { "" };
        QTest::newRow("empty text") << QByteArray() << L { "" };
    }

    void readLine()
    {
        QFETCH(QByteArray, line);
        QFETCH(QList<QByteArray>, values);
        const std::vector<std::string> read = ::readLine(str(line));
        QList<QByteArray> got;
        for (const std::string& value : read)
            got.append(bytesOf(value));
        QCOMPARE(got, values);
    }

    // In "ab, c", next is 4, pointing at c past both the comma and the blank. The second field
    // stops at the CR (5), and SkipToNextLine then moves past CR LF to 7, the start of "next".
    void readFieldPositions()
    {
        const std::string text = "ab, c\r\nnext";
        FieldRead first = ReadField(text, 0);
        QCOMPARE(first.value, std::string("ab"));
        QCOMPARE(first.next, std::size_t(4));
        QVERIFY(!first.lineEnded);
        FieldRead second = ReadField(text, first.next);
        QCOMPARE(second.value, std::string("c"));
        QCOMPARE(second.next, std::size_t(5)); // at the CR, not past it
        QVERIFY(second.lineEnded);
        QCOMPARE(SkipToNextLine(text, second.next), std::size_t(7));

        // A start beyond the text gives an empty value, reports the line as ended and clamps next
        // to the text size.
        FieldRead past = ReadField(text, 1000);
        QVERIFY(past.value.empty());
        QVERIFY(past.lineEnded);
        QCOMPARE(past.next, text.size());
    }

    // Whatever a value holds, apart from line breaks (which come back as CR LF),
    // it reads back as it was written.
    void escapedRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("readBack");

        // Bytes 1 to 255 apart from CR, LF and 0x0b, which the escaping rewrites as line breaks.
        QByteArray everyByte;
        for (int b = 1; b < 256; ++b) {
            if (b != '\r' && b != '\n' && b != 0x0b)
                everyByte.append(static_cast<char>(b));
        }
        QTest::newRow("every byte but line breaks") << everyByte << everyByte;
        QTest::newRow("comma, quote, blanks")
            << QByteArray(" \"a\", b ,\"\" ") << QByteArray(" \"a\", b ,\"\" ");
        // Each break form, CR LF, lone LF or lone CR, comes back as CR LF.
        QTest::newRow("note lines") << QByteArray("l1\r\nl2\nl3\r") << QByteArray("l1\r\nl2\r\nl3\r\n");
        QTest::newRow("vertical tab reads as line break") << QByteArray("a\x0b" "b") << QByteArray("a\r\nb");
    }

    void escapedRoundTrip()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, readBack);
        // The value sits between two others, so a value closed wrongly swallows ",y" and changes
        // the count.
        const std::string line = "x," + EscapeText(str(text)) + ",y\r\n";
        const std::vector<std::string> values = ::readLine(line);
        QCOMPARE(values.size(), std::size_t(3));
        QCOMPARE(bytesOf(values[1]), readBack);
        QCOMPARE(values[2], std::string("y"));
    }

    // nextLine is the index just past the first break at or after from, or the text size if there
    // is none. afterBreaks skips only a run of breaks that starts at from: in "a\r\n\r\n\nb" from
    // 1 it skips all five break bytes to 6.
    void lineSkipping_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("nextLine");
        QTest::addColumn<int>("afterBreaks");

        QTest::newRow("CR LF") << QByteArray("ab\r\ncd") << 0 << 4 << 0;
        QTest::newRow("LF") << QByteArray("ab\ncd") << 1 << 3 << 1;
        QTest::newRow("CR") << QByteArray("ab\rcd") << 0 << 3 << 0;
        QTest::newRow("empty lines") << QByteArray("a\r\n\r\n\nb") << 1 << 3 << 6;
        QTest::newRow("no break") << QByteArray("abc") << 0 << 3 << 0;
        // A start past the end is clamped to the text size, 3, by both calls.
        QTest::newRow("past end") << QByteArray("abc") << 9 << 3 << 3;
        QTest::newRow("CR at end") << QByteArray("a\r") << 1 << 2 << 2;
    }

    void lineSkipping()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, from);
        QFETCH(int, nextLine);
        QFETCH(int, afterBreaks);
        QCOMPARE(SkipToNextLine(str(text), from), std::size_t(nextLine));
        QCOMPARE(SkipLineBreaks(str(text), from), std::size_t(afterBreaks));
        // The end of the text always counts as a line end.
        QCOMPARE(AtLineEnd(str(text), text.size()), true);
    }
};

// Runs the slots without creating a QApplication. The .moc include is needed because the Q_OBJECT
// class is defined in this .cpp file.
QTEST_APPLESS_MAIN(TestTextFields)
#include "TestTextFields.moc"
