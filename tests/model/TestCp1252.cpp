/*
 * Tests conversion between Windows-1252 bytes and QString, and what happens to text that has no
 * byte in that code page. ToCp1252 returns an empty optional when any character cannot be encoded,
 * and FindNonCp1252Character reports the first such character's position and code point;
 * DescribeCodePoint renders it for a message. The Cp1252 helpers compare and lower-case bytes
 * without regard to letter case, using the code page's own letter pairs.
 */
#include "model/Cp1252.h"

#include <QTest>

class TestCp1252 : public QObject
{
    Q_OBJECT

private slots:
    void everyByteSurvivesARoundTrip()
    {
        std::string all;
        for (int b = 0; b < 256; ++b)
            all.push_back(static_cast<char>(b));
        // All 256 bytes, including the five the code page leaves undefined, must come back
        // unchanged.
        const auto back = ToCp1252(FromCp1252(all));
        QVERIFY(back.has_value());
        QCOMPARE(*back, all);
    }

    void byteToCharacter_data()
    {
        QTest::addColumn<int>("byte");
        QTest::addColumn<int>("codePoint");
        QTest::newRow("ascii") << 0x41 << 0x41;
        QTest::newRow("euro") << 0x80 << 0x20AC;
        // The undefined bytes decode to the control code point with the same number, so decoding
        // loses nothing.
        QTest::newRow("undefined 81") << 0x81 << 0x81;
        QTest::newRow("undefined 8D") << 0x8D << 0x8D;
        QTest::newRow("undefined 8F") << 0x8F << 0x8F;
        QTest::newRow("undefined 90") << 0x90 << 0x90;
        QTest::newRow("undefined 9D") << 0x9D << 0x9D;
        QTest::newRow("S caron") << 0x8A << 0x160;
        QTest::newRow("right quote") << 0x92 << 0x2019;
        QTest::newRow("Y diaeresis") << 0x9F << 0x178;
        QTest::newRow("no-break space") << 0xA0 << 0xA0;
        QTest::newRow("e acute") << 0xE9 << 0xE9;
        QTest::newRow("y diaeresis") << 0xFF << 0xFF;
    }
    void byteToCharacter()
    {
        QFETCH(int, byte);
        QFETCH(int, codePoint);
        const std::string bytes(1, static_cast<char>(byte));
        const QString text = FromCp1252(bytes);
        QCOMPARE(text.size(), 1);
        QCOMPARE(static_cast<int>(text.at(0).unicode()), codePoint);
        // Encoding the single character gives back the single original byte.
        QCOMPARE(ToCp1252(text).value(), bytes);
    }

    void textWithoutAByteIsRefused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("position");
        QTest::addColumn<uint>("codePoint");
        QTest::newRow("A macron") << QStringLiteral("ab\u0100c") << 2 << 0x100u;
        // Byte 0x80 decodes to the euro sign, so the character U+0080 has no byte of its own and
        // is refused.
        QTest::newRow("control 80 is not the euro") << QStringLiteral("\u0080") << 0 << 0x80u;
        QTest::newRow("cyrillic") << QStringLiteral("x\u0416") << 1 << 0x416u;
        // Position 2 is the QString index of the high surrogate, while the code point is the full
        // value made from both halves.
        QTest::newRow("emoji (surrogate pair)") << QString::fromUcs4(U"ok\U0001F600") << 2 << 0x1F600u;
    }
    void textWithoutAByteIsRefused()
    {
        QFETCH(QString, text);
        QFETCH(int, position);
        QFETCH(uint, codePoint);
        QVERIFY(!ToCp1252(text).has_value());
        const auto offender = FindNonCp1252Character(text);
        QVERIFY(offender.has_value());
        QCOMPARE(offender->position, position);
        QCOMPARE(static_cast<uint>(offender->codePoint), codePoint);
    }

    void representableTextHasNoOffender()
    {
        QVERIFY(!FindNonCp1252Character(QStringLiteral("Caf\u00e9 \u20ac5 \u2014 \u0152uvre")).has_value());
        // The literal is split so that "\x80" and "5" are not read as the single escape \x805.
        QCOMPARE(ToCp1252(QStringLiteral("Caf\u00e9 \u20ac5")).value(),
                 std::string("Caf\xE9 \x80"
                             "5"));
    }

    void describesTheOffendingCharacter()
    {
        QCOMPARE(DescribeCodePoint(0x100), QStringLiteral("\"\u0100\" (U+0100)"));
        QCOMPARE(DescribeCodePoint(0x1F600), QString::fromUcs4(U"\"\U0001F600\" (U+1F600)"));
        // A control character is described only by its number, without the quoted character.
        QCOMPARE(DescribeCodePoint(0x80), QStringLiteral("U+0080"));
    }

    void comparesIgnoringCase_data()
    {
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<int>("expected");
        QTest::newRow("ascii equal") << QByteArray("Alpha") << QByteArray("aLPHA") << 0;
        // "a" sorts before "B" even though raw byte 0x61 is greater than 0x42, so the comparison
        // is not on raw bytes.
        QTest::newRow("ascii order across case") << QByteArray("a") << QByteArray("B") << -1;
        QTest::newRow("prefix first") << QByteArray("abc") << QByteArray("ABCD") << -1;
        QTest::newRow("E acute") << QByteArray("\xC9t\xE9") << QByteArray("\xE9T\xC9") << 0;
        QTest::newRow("S caron") << QByteArray("\x8A") << QByteArray("\x9A") << 0;
        QTest::newRow("OE ligature") << QByteArray("\x8C") << QByteArray("\x9C") << 0;
        QTest::newRow("Y diaeresis") << QByteArray("\x9F") << QByteArray("\xFF") << 0;
        // 0xD7 and 0xF7 sit where letter pairs would be but are not letters, so they compare by
        // raw value.
        QTest::newRow("multiplication is not division") << QByteArray("\xD7") << QByteArray("\xF7") << -1;
        // 0xDF has no capital form, so it compares by raw value against 0xFF.
        QTest::newRow("sharp s has no capital") << QByteArray("\xDF") << QByteArray("\xFF") << -1;
        QTest::newRow("empty") << QByteArray() << QByteArray() << 0;
    }
    void comparesIgnoringCase()
    {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(int, expected);
        const int result = Cp1252::CompareNoCase(a.toStdString(), b.toStdString());
        // Only the sign of the result is compared, since CompareNoCase may return any magnitude.
        QCOMPARE((result > 0) - (result < 0), expected);
        QCOMPARE(Cp1252::EqualsNoCase(a.toStdString(), b.toStdString()), expected == 0);
    }

    void lowerCasesLatinLetters()
    {
        // Letters including 0xC0, 0xDE, 0x8A and 0x9F drop to lower case, while the non-letter
        // 0xD7 stays as it is.
        QCOMPARE(Cp1252::ToLower("ABC \xC0\xDE\xD7\x8A\x9F"), std::string("abc \xE0\xFE\xD7\x9A\xFF"));
    }
};

QTEST_APPLESS_MAIN(TestCp1252)
#include "TestCp1252.moc"
