/*
 * Tests DateForms conversions between DateParts and three text forms. The display form looks like
 * "July 29, 2011", the database form like "2011-07-29 13:05:09 +0000" and the numeric form like
 * "07/29/2011". The text-to-text converters parse one form and format another, and they keep text
 * that names no valid month unchanged. Parsing is lenient, so bad pieces read as zero instead of
 * failing.
 */
#include "model/DateForms.h"

#include <QDate>
#include <QTest>

// Registering DateParts lets it be a QTest data column and lets QFETCH read it.
Q_DECLARE_METATYPE(DateParts)

namespace {

// The time parts default to zero, so date-only values compare as midnight.
DateParts date(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return DateParts { year, month, day, hour, minute, second };
}

} // namespace

class TestDateForms : public QObject
{
    Q_OBJECT

private slots:
    void displayForm_data()
    {
        QTest::addColumn<DateParts>("parts");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("July 29, 2011") << date(2011, 7, 29) << QByteArray("July 29, 2011");
        // The day is padded to two digits and the year to four.
        QTest::newRow("two-digit day") << date(2024, 1, 5) << QByteArray("January 05, 2024");
        QTest::newRow("four-digit year") << date(987, 12, 31) << QByteArray("December 31, 0987");
    }
    void displayForm()
    {
        QFETCH(DateParts, parts);
        QFETCH(QByteArray, text);
        QCOMPARE(DateForms::FormatDisplayDate(parts), text.toStdString());
        QCOMPARE(DateForms::ParseDisplayDate(text.toStdString()), parts);
    }

    void readingTheDisplayForm_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<DateParts>("parts");
        QTest::newRow("month name in any case") << QByteArray("jULY 4, 1999") << date(1999, 7, 4);
        // An unknown month reads as 0 while the other pieces are still read.
        QTest::newRow("unknown month reads as 0") << QByteArray("Foo 12, 2000") << date(2000, 0, 12);
        QTest::newRow("piece that is no number") << QByteArray("March xx, 2011") << date(2011, 3, 0);
        // Only the leading digits count, so "7th" gives day 7.
        QTest::newRow("leading digits count") << QByteArray("May 7th, 2010") << date(2010, 5, 7);
        QTest::newRow("empty") << QByteArray() << date(0, 0, 0);
    }
    void readingTheDisplayForm()
    {
        QFETCH(QByteArray, text);
        QFETCH(DateParts, parts);
        QCOMPARE(DateForms::ParseDisplayDate(text.toStdString()), parts);
    }

    void databaseForm()
    {
        const DateParts parts = date(2011, 7, 29, 13, 5, 9);
        // Every piece is zero-padded, and the offset is always written as +0000.
        QCOMPARE(DateForms::FormatDatabaseDate(parts), std::string("2011-07-29 13:05:09 +0000"));
        QCOMPARE(DateForms::ParseDatabaseDate("2011-07-29 13:05:09 +0000"), parts);
    }

    void numericForm()
    {
        QCOMPARE(DateForms::FormatNumericDate(date(2011, 7, 29)), std::string("07/29/2011"));
        QCOMPARE(DateForms::ParseNumericDate("07/29/2011"), date(2011, 7, 29));
    }

    void conversions_data()
    {
        QTest::addColumn<QString>("conversion");
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::newRow("display to database")
            << "DisplayToDatabase" << QByteArray("July 29, 2011") << QByteArray("2011-07-29 00:00:00 +0000");
        QTest::newRow("database to display")
            << "DatabaseToDisplay" << QByteArray("2011-07-29 10:11:12 +0000") << QByteArray("July 29, 2011");
        QTest::newRow("display to numeric")
            << "DisplayToNumeric" << QByteArray("March 01, 2020") << QByteArray("03/01/2020");
        QTest::newRow("numeric to display")
            << "NumericToDisplay" << QByteArray("3/1/2020") << QByteArray("March 01, 2020");
        // Texts that name no month are kept as they are, so nothing typed is lost.
        QTest::newRow("empty stays empty") << "DatabaseToDisplay" << QByteArray() << QByteArray();
        QTest::newRow("free text stored") << "DatabaseToDisplay" << QByteArray("soon") << QByteArray("soon");
        QTest::newRow("free text typed")
            << "DisplayToDatabase" << QByteArray("12/5/2011") << QByteArray("12/5/2011");
        // Month 13 is not valid, so the text is kept as typed.
        QTest::newRow("month 13") << "NumericToDisplay" << QByteArray("13/01/2020")
                                  << QByteArray("13/01/2020");
    }
    void conversions()
    {
        QFETCH(QString, conversion);
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        const std::string text = from.toStdString();
        std::string result;
        if (conversion == "DisplayToDatabase")
            result = DateForms::DisplayToDatabase(text);
        else if (conversion == "DatabaseToDisplay")
            result = DateForms::DatabaseToDisplay(text);
        else if (conversion == "DisplayToNumeric")
            result = DateForms::DisplayToNumeric(text);
        else
            result = DateForms::NumericToDisplay(text);
        QCOMPARE(result, to.toStdString());
    }

    void roundTripThroughTheDatabase()
    {
        // A leap day survives the trip to the database form and back.
        const std::string shown = "February 29, 2024";
        QCOMPARE(DateForms::DatabaseToDisplay(DateForms::DisplayToDatabase(shown)), shown);
    }

    void todayIsTheLocalDate()
    {
        // Reading the date both before and after the call lets the check pass when the call
        // crosses midnight.
        const QDate before = QDate::currentDate();
        const DateParts today = DateForms::ParseDisplayDate(DateForms::TodayDisplayDate());
        const QDate after = QDate::currentDate();
        const QDate parsed(today.year, today.month, today.day);
        QVERIFY(parsed == before || parsed == after);
    }

    void hugeNumbersDoNotOverflow()
    {
        // The 20-digit year is beyond the range of int; the year must still come out positive, and
        // the month after it must still read as 1.
        const DateParts parts = DateForms::ParseDatabaseDate("99999999999999999999-1-1");
        QVERIFY(parts.year > 0);
        QCOMPARE(parts.month, 1);
    }
};

QTEST_APPLESS_MAIN(TestDateForms)
#include "TestDateForms.moc"
