/*
 * Tests how record values and whole records are ordered. CompareValues reads numbers, dotted
 * numbers, dates and words, using a LocaleSettings for date order and separators. CompareRecords
 * picks a column from a CSortKey and breaks ties with further values. initTestCase fills the
 * shared type and group lists once, and context() wraps them with a locale for every case, so
 * later slots must leave those lists unchanged. SortRecords is checked against CompareRecords and
 * against inputs whose comparisons form a circle.
 */
#include "model/ItemLists.h"
#include "model/RecordCompare.h"

#include <QTest>
#include <algorithm>
#include <cctype>

// Registered so that LocaleSettings can serve as a QTest data column.
Q_DECLARE_METATYPE(LocaleSettings)

namespace {

// The fields are, in order, date order, date separator and decimal separator. The German entry
// uses '.' for dates and ',' for decimals.
const LocaleSettings kUs { DateOrder::MonthDayYear, '/', '.' };
const LocaleSettings kUk { DateOrder::DayMonthYear, '/', '.' };
const LocaleSettings kGerman { DateOrder::DayMonthYear, '.', ',' };
const LocaleSettings kIso { DateOrder::YearMonthDay, '-', '.' };

const CUID kTypeA = CUID::FromString("1111000000000001");
const CUID kTypeB = CUID::FromString("1111000000000002");
const CUID kGroup1 = CUID::FromString("2222000000000001");
const CUID kGroup2 = CUID::FromString("2222000000000002");

// Reduces a comparison result to -1, 0 or 1, since only its sign is checked.
int signOf(int value)
{
    return (value > 0) - (value < 0);
}

} // namespace

class TestRecordCompare : public QObject
{
    Q_OBJECT

private:
    CTypesList m_types;
    CCategoryList m_groups;

    // The context holds pointers to these members, so it must not outlive this object.
    RecordCompareContext context(LocaleSettings locale = kUs) const
    {
        return RecordCompareContext(&m_types, &m_groups, locale);
    }

private slots:
    void initTestCase()
    {
        // "bank" and "it" are lower case while "Web" and "Finance" are not, so the name orderings
        // below show whether case is ignored.
        auto addType = [this](const char* name, const CUID& uid) {
            auto type = std::make_unique<CTypeItem>();
            type->SetName(name);
            type->SetUID(uid);
            m_types.AddWithUID(std::move(type));
        };
        addType("bank", kTypeA);
        addType("Web", kTypeB);
        auto addGroup = [this](const char* name, const CUID& uid) {
            auto group = std::make_unique<CCategoryItem>();
            group->SetName(name);
            group->SetUID(uid);
            m_groups.AddWithUID(std::move(group));
        };
        addGroup("Finance", kGroup1);
        addGroup("it", kGroup2);
    }

    void valueComparison_data()
    {
        QTest::addColumn<QByteArray>("p");
        QTest::addColumn<QByteArray>("q");
        QTest::addColumn<LocaleSettings>("locale");
        QTest::addColumn<int>("expected");
        auto row = [](const char* name, const char* p, const char* q, LocaleSettings locale, int expected) {
            QTest::newRow(name) << QByteArray(p) << QByteArray(q) << locale << expected;
        };
        // Dotted parts compare as numbers, part by part, with leading zeros ignored, and a part
        // above 255 ends dotted reading. Dates follow the locale's order and separator, and
        // numbers use its decimal separator. When numbers tie, the text after them decides,
        // ignoring case.
        row("10 after 9", "10", "9", kUs, 1);
        row("9 before 10", "9", "10", kUs, -1);
        row("dotted 10.0.0.2 after 9.255.255.255", "10.0.0.2", "9.255.255.255", kUs, 1);
        row("dotted part by part", "10.0.1.2", "10.0.0.200", kUs, 1);
        row("dotted equal", "192.168.001.1", "192.168.1.1", kUs, 0);
        row("Abc equals abc", "Abc", "abc", kUs, 0);
        row("words", "apple", "Banana", kUs, -1);
        row("month-day-year", "12/31/2020", "01/01/2021", kUs, -1);
        row("month before day", "02/01/2021", "01/31/2021", kUs, 1);
        row("day-month-year", "01/02/2021", "31/01/2021", kUk, 1);
        row("German dates", "1.2.2021", "2.1.2021", kGerman, 1);
        row("ISO dates", "2021-01-02", "2020-12-31", kIso, 1);
        row("two parts, month-day", "12/5", "11/30", kUs, 1);
        row("plain count before a date", "5", "1/2/2000", kUs, -1);
        row("decimal point", "1.5", "1.25", kUs, 1);
        row("decimal comma", "1,5", "1,25", kGerman, 1);
        row("negative before positive", "-5", "3", kUs, -1);
        row("negatives", "-5", "-3", kUs, -1);
        row("negative fractions", "-1.5", "-1.2", kUs, -1);
        row("minus zero point five", "-0.5", "0.3", kUs, -1);
        row("leading decimal separator", ".5", "0.4", kUs, 1);
        row("trailing text decides a tie", "10abc", "10abd", kUs, -1);
        row("trailing text ignores case", "10ABC", "10abc", kUs, 0);
        row("number before its text", "10 apples", "9 pears", kUs, 1);
        row("same number, other notation", "10", "10.0", kUs, 0);
        // These two values differ by one, beyond what a double holds exactly, so the comparison
        // cannot go through floating point.
        row("long numbers compare exactly", "9999999999999998", "9999999999999999", kUs, -1);
        row("longer number is larger", "4111111111111111", "411111111111111", kUs, 1);
        row("part above 255 is not dotted", "256.1.1.1", "9.1.1.1", kUs, 1);
        row("five dotted parts", "1.2.3.4.5", "1.2.3.4", kUs, 1);
        row("text after digits", "abc", "10", kUs, 1);
        row("lone minus is text", "-", "-5", kUs, -1);
        row("empty first", "", "a", kUs, -1);
        row("both empty", "", "", kUs, 0);
        row("latin-1 case", "\xC9t\xE9", "\xE9T\xC9", kUs, 0);
    }
    // Each row is checked both ways round, so the order must reverse its sign when the arguments
    // are swapped.
    void valueComparison()
    {
        QFETCH(QByteArray, p);
        QFETCH(QByteArray, q);
        QFETCH(LocaleSettings, locale);
        QFETCH(int, expected);
        QCOMPARE(signOf(CompareValues(p.toStdString(), q.toStdString(), locale)), expected);
        QCOMPARE(signOf(CompareValues(q.toStdString(), p.toStdString(), locale)), -expected);
    }

    // With case sensitivity on, "Abc" sorts before "abc".
    void caseSensitiveWhenAsked()
    {
        QCOMPARE(signOf(CompareValues("Abc", "abc", kUs, true)), -1);
        QCOMPARE(signOf(CompareValues("abc", "abc", kUs, true)), 0);
    }

    // The column sits in the low bits and the ascending flag at 0x10000, so column 3 ascending
    // gives 0x10003. A click on the same column flips the direction, while a click on another
    // column starts that column ascending.
    void sortKey()
    {
        const CSortKey key = CSortKey::Make(3, true);
        QCOMPARE(key.GetValue(), uint32_t(0x10003));
        QCOMPARE(key.GetColumn(), 3);
        QVERIFY(key.IsAscending());
        const CSortKey flipped = key.AfterHeaderClick(3);
        QVERIFY(!flipped.IsAscending());
        QCOMPARE(flipped.GetColumn(), 3);
        QCOMPARE(flipped.AfterHeaderClick(3), key);
        QCOMPARE(flipped.AfterHeaderClick(5), CSortKey::Make(5, true));
    }

    // Column 3 sorts by field 0. When it ties, fields 1, 2 and 3 decide in turn, and field 4 is
    // never consulted, so the last row compares equal.
    void equalFieldsAreDecidedByTheNextThreeColumns_data()
    {
        QTest::addColumn<QStringList>("a");
        QTest::addColumn<QStringList>("b");
        QTest::addColumn<int>("expected");
        QTest::newRow("field 1 decides") << QStringList { "a", "z" } << QStringList { "b", "a" } << -1;
        QTest::newRow("then field 2") << QStringList { "x", "2" } << QStringList { "x", "10" } << -1;
        QTest::newRow("then field 3") << QStringList { "x", "y", "b" } << QStringList { "x", "y", "a" } << 1;
        QTest::newRow("then field 4")
            << QStringList { "x", "y", "z", "1" } << QStringList { "x", "y", "z", "2" } << -1;
        QTest::newRow("field 5 is not consulted")
            << QStringList { "x", "y", "z", "w", "1" } << QStringList { "x", "y", "z", "w", "2" } << 0;
    }
    void equalFieldsAreDecidedByTheNextThreeColumns()
    {
        QFETCH(QStringList, a);
        QFETCH(QStringList, b);
        QFETCH(int, expected);
        CRecord first, second;
        for (int i = 0; i < a.size(); ++i)
            first.SetFieldText(i, a[i].toStdString());
        for (int i = 0; i < b.size(); ++i)
            second.SetFieldText(i, b[i].toStdString());
        const auto ctx = context();
        QCOMPARE(signOf(CompareRecords(first, second, CSortKey::Make(3, true), ctx)), expected);
        // Descending reverses the whole result, tie-breaks included.
        QCOMPARE(signOf(CompareRecords(first, second, CSortKey::Make(3, false), ctx)), -expected);
    }

    // For column 13 the differing note texts and field 0 do not count; the icon decides next, then
    // the type name, then the group name.
    void noteColumnFallsBackToIconTypeAndGroup_data()
    {
        QTest::addColumn<int>("iconA");
        QTest::addColumn<int>("iconB");
        QTest::addColumn<bool>("typeAIsWeb");
        QTest::addColumn<bool>("groupAIsIt");
        QTest::addColumn<int>("expected");
        QTest::newRow("icons") << 3 << 5 << false << false << -1;
        // "Web" sorts after "bank" and "it" after "Finance" because case is ignored.
        QTest::newRow("type names") << 5 << 5 << true << false << 1;
        QTest::newRow("group names") << 5 << 5 << false << true << 1;
        QTest::newRow("all equal") << 5 << 5 << false << false << 0;
    }
    void noteColumnFallsBackToIconTypeAndGroup()
    {
        QFETCH(int, iconA);
        QFETCH(int, iconB);
        QFETCH(bool, typeAIsWeb);
        QFETCH(bool, groupAIsIt);
        QFETCH(int, expected);
        CRecord a, b;
        a.SetNote("note");
        b.SetNote("other note");
        a.SetIcon(static_cast<uint16_t>(iconA));
        b.SetIcon(static_cast<uint16_t>(iconB));
        a.SetTypeUID(typeAIsWeb ? kTypeB : kTypeA);
        b.SetTypeUID(kTypeA);
        a.SetGroupUID(groupAIsIt ? kGroup2 : kGroup1);
        b.SetGroupUID(kGroup1);
        a.SetFieldText(0, "different");
        QCOMPARE(signOf(CompareRecords(a, b, CSortKey::Make(13, true), context())), expected);
    }

    // Column 14 looks only at whether an attachment is present. Two different names tie despite
    // different icons and fields, and a record with an attachment sorts after one without.
    void attachmentColumnConsultsNothingElse()
    {
        CRecord a, b;
        a.SetAttachmentName("x.pdf");
        b.SetAttachmentName("y.pdf");
        a.SetIcon(1);
        b.SetIcon(2);
        a.SetFieldText(0, "a");
        QCOMPARE(CompareRecords(a, b, CSortKey::Make(14, true), context()), 0);
        b.SetAttachmentName("");
        QCOMPARE(signOf(CompareRecords(a, b, CSortKey::Make(14, true), context())), 1);
    }

    // An unknown type is named "Unfiled", which sorts before "Web".
    void unknownTypeIsUnfiled()
    {
        CRecord a, b;
        a.SetTypeUID(CUID::FromString("9999000000000009"));
        b.SetTypeUID(kTypeB); // "Web"
        QCOMPARE(signOf(CompareRecords(a, b, CSortKey::Make(1, true), context())), -1);
        QCOMPARE(context().TypeName(a.GetTypeUID()), std::string_view("Unfiled"));
        QCOMPARE(context().GroupName(kGroup2), std::string_view("it"));
    }

    // Column 12 reads field 9 as a "Month DD, YYYY" date whatever the locale. It weighs the year
    // before the month and the month before the day, and puts an unreadable date first.
    void modificationDateColumn_data()
    {
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<LocaleSettings>("locale");
        QTest::addColumn<int>("expected");
        QTest::newRow("year first") << QByteArray("January 05, 2024") << QByteArray("December 31, 2023")
                                    << kUs << 1;
        QTest::newRow("in a day-month-year locale too")
            << QByteArray("January 05, 2024") << QByteArray("December 31, 2023") << kUk << 1;
        QTest::newRow("month before day")
            << QByteArray("February 01, 2024") << QByteArray("January 31, 2024") << kGerman << 1;
        QTest::newRow("unreadable date first")
            << QByteArray("someday") << QByteArray("January 01, 1990") << kUs << -1;
    }
    void modificationDateColumn()
    {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(LocaleSettings, locale);
        QFETCH(int, expected);
        CRecord first, second;
        first.SetFieldText(9, a.toStdString());
        second.SetFieldText(9, b.toStdString());
        QCOMPARE(signOf(CompareRecords(first, second, CSortKey::Make(12, true), context(locale))), expected);
    }

    // Icons compare as numbers, so 1001 sorts after 7.
    void iconColumn()
    {
        CRecord a, b;
        a.SetIcon(1001);
        b.SetIcon(7);
        QCOMPARE(signOf(CompareRecords(a, b, CSortKey::Make(0, true), context())), 1);
        QCOMPARE(signOf(CompareRecords(a, b, CSortKey::Make(0, false), context())), -1);
    }

    // Column 15 lies past the last column, so every pair compares equal.
    void columnBeyondTheLastComparesNothing()
    {
        CRecord a, b;
        a.SetFieldText(0, "a");
        QCOMPARE(CompareRecords(a, b, CSortKey::Make(15, true), context()), 0);
    }

    void sortsByFieldValue()
    {
        std::vector<std::unique_ptr<CRecord>> owned;
        std::vector<CRecord*> rows;
        for (const char* value : { "100", "9", "abc", "10", "Abd", "10.0.0.2", "9.255.255.255" }) {
            owned.push_back(std::make_unique<CRecord>());
            owned.back()->SetFieldText(0, value);
            rows.push_back(owned.back().get());
        }
        SortRecords(rows, CSortKey::Make(3, true), context());
        QStringList order;
        for (const CRecord* r : rows)
            order << QString::fromStdString(r->GetFieldText(0));
        // Positions are compared pair by pair, so the check holds whatever places the other values
        // take.
        QCOMPARE(order.indexOf("9") < order.indexOf("10"), true);
        QCOMPARE(order.indexOf("10") < order.indexOf("100"), true);
        QCOMPARE(order.indexOf("abc") < order.indexOf("Abd"), true);
        QCOMPARE(order.indexOf("9.255.255.255") < order.indexOf("10.0.0.2"), true);
    }

    // Dates, numbers and words can compare in a circle (a < b < c < a); the sort
    // must still finish inside the range and keep every row.
    void sortSurvivesCircularComparisons()
    {
        // These three comparisons form a circle, so no strict order exists over these values.
        QVERIFY(CompareValues("2/1/1999", "1/2/2000", kUs) < 0);
        QVERIFY(CompareValues("1/2/2000", "1.5", kUs) < 0);
        QVERIFY(CompareValues("1.5", "2/1/1999", kUs) < 0);

        std::vector<std::unique_ptr<CRecord>> owned;
        std::vector<CRecord*> rows;
        const char* values[] = { "2/1/1999", "1/2/2000", "1.5", "abc", "3", "-", "1/1/1", "0.5x" };
        for (int i = 0; i < 400; ++i) {
            owned.push_back(std::make_unique<CRecord>());
            // Since 7 and 8 share no factor, (i * 7) % 8 visits all eight values, each one 50
            // times over the 400 rows.
            owned.back()->SetFieldText(0, values[(i * 7) % 8]);
            rows.push_back(owned.back().get());
        }
        std::vector<CRecord*> before = rows;
        SortRecords(rows, CSortKey::Make(3, true), context());
        // Sorting both copies by pointer address turns them into comparable sets, which proves the
        // sort only reorders rows and neither loses nor duplicates any.
        std::sort(before.begin(), before.end());
        std::vector<CRecord*> after = rows;
        std::sort(after.begin(), after.end());
        QCOMPARE(after, before);
    }

    // The sort reads the sort column once per row; its order must be the one
    // CompareRecords gives, in every column and both directions.
    void sortAgreesWithCompareRecords()
    {
        std::vector<std::unique_ptr<CRecord>> owned;
        const char* words[] = { "alpha", "Beta", "gamma", "beta" };
        const char* dates[] = { "January 05, 2024", "December 31, 2023", "March 01, 2024" };
        // Each value cycles with its own period (3, 2, 5, 4, 7, 6), so rows tie on some columns
        // and differ on others, which brings the tie-break paths into play.
        for (int i = 0; i < 60; ++i) {
            auto r = std::make_unique<CRecord>();
            r->SetIcon(static_cast<uint16_t>(i % 3));
            r->SetTypeUID(i % 2 ? kTypeA : kTypeB);
            r->SetGroupUID(i % 5 ? kGroup1 : kGroup2);
            r->SetFieldText(0, words[i % 4]);
            r->SetFieldText(1, std::to_string(i % 7));
            r->SetFieldText(2, words[(i / 4) % 4]);
            r->SetFieldText(9, dates[i % 3]);
            if (i % 4 == 0)
                r->SetNote("note");
            if (i % 6 == 0)
                r->SetAttachmentName("a.txt");
            owned.push_back(std::move(r));
        }
        const auto ctx = context();
        for (int column = 0; column < 15; ++column) {
            for (bool ascending : { true, false }) {
                const CSortKey key = CSortKey::Make(column, ascending);
                std::vector<CRecord*> rows;
                for (const auto& r : owned)
                    rows.push_back(r.get());
                SortRecords(rows, key, ctx);
                // Only neighbours are checked: no adjacent pair may compare greater under the same
                // key and context.
                for (std::size_t i = 1; i < rows.size(); ++i)
                    QVERIFY2(
                        CompareRecords(*rows[i - 1], *rows[i], key, ctx) <= 0,
                        qPrintable(
                            QString("column %1, ascending %2, row %3").arg(column).arg(ascending).arg(i)));
            }
        }
    }

    // Whatever the system locale, both separators must be neither digits nor letters, so they
    // cannot be confused with characters inside values.
    void localeFromTheSystemIsUsable()
    {
        const LocaleSettings settings = LocaleSettings::FromSystem();
        QVERIFY(!std::isalnum(static_cast<unsigned char>(settings.dateSeparator)));
        QVERIFY(!std::isalnum(static_cast<unsigned char>(settings.decimalSeparator)));
    }
};

QTEST_APPLESS_MAIN(TestRecordCompare)
#include "TestRecordCompare.moc"
