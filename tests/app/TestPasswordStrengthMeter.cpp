/*
 * Checks CPasswordStrengthMeter, which turns either a typed password or generator settings into a
 * bar width and, for a typed password, a label. For typed passwords the rows fit a score of 3
 * points per character plus 10 for each class present: lower case, upper case, digits and symbols.
 * The score is capped at 100. The bar is 268 pixels wide at 100, and the width is cut down rather
 * than rounded. The paint test checks that the bar is coloured up to its width and grey after it.
 */
#include "app/PasswordStrengthMeter.h"
#include "security/PasswordGenerator.h"

#include <QApplication>
#include <QImage>
#include <QTest>

class TestPasswordStrengthMeter : public QObject
{
    Q_OBJECT

private slots:
    void passwordWidthAndLabel_data();
    void passwordWidthAndLabel();
    void settingsWidthKeepsTheLabel_data();
    void settingsWidthKeepsTheLabel();
    void charactersOutsideTheCodePageCountWithoutClass();
    void barIsPaintedToItsWidth_data();
    void barIsPaintedToItsWidth();
};

void TestPasswordStrengthMeter::passwordWidthAndLabel_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("label");
    // Traced: ten lower-case letters give 10 × 3 + 10 = 40, and 40 × 268 / 100 = 107.2, shown as
    // 107; one more digit gives 33 + 20 = 53 and a width of 142.
    QTest::newRow("empty") << "" << 0 << "";
    QTest::newRow("ten lower-case letters: 40") << "abcdefghij" << 107 << "Weak";
    QTest::newRow("and a digit: 53") << "abcdefghij1" << 142 << "Good";
    // Eight spaces earn 24 points and no class; these rows pin the label edges at 24/25
    // (Short/Weak) and 74/75 (Good/Strong).
    QTest::newRow("24 is short") << "        " << 64 << "Short";
    QTest::newRow("25 is weak") << "abcde" << 67 << "Weak";
    QTest::newRow("74 is good") << "a12345678901234567" << 198 << "Good";
    QTest::newRow("75 is strong") << "aB1234567890123" << 201 << "Strong";
    QTest::newRow("capped at 100") << "aB1!aB1!aB1!aB1!aB1!aB1!aB1!aB1!" << 268 << "Strong";
    // An apostrophe scores only its length, 12 + 10 = 22 (Short), while an exclamation mark adds a
    // class, giving 32 (Weak).
    QTest::newRow("apostrophe: no symbol points") << "abc'" << 58 << "Short";
    QTest::newRow("exclamation mark: symbol points") << "abc!" << 85 << "Weak";
    // é counts as a lower-case and É as an upper-case letter: 6 + 20 = 26, width 69.
    QTest::newRow("accented letters are letters") << QString::fromUtf8("éÉ") << 69 << "Weak";
}

void TestPasswordStrengthMeter::passwordWidthAndLabel()
{
    QFETCH(QString, password);
    QFETCH(int, width);
    QFETCH(QString, label);
    CPasswordStrengthMeter meter;
    meter.ShowPasswordStrength(password);
    QCOMPARE(meter.BarWidth(), width);
    QCOMPARE(meter.Label(), label);
}

void TestPasswordStrengthMeter::settingsWidthKeepsTheLabel_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<unsigned>("flags");
    QTest::addColumn<int>("width");
    // Settings give the score named in each row, scaled the same way: 59 × 2.68 = 158.12, width
    // 158.
    QTest::newRow("8, all five classes: 59") << 8 << kPasswordClassFlags << 158;
    QTest::newRow("126, one class: 60") << 126 << unsigned(PwLower) << 160;
    QTest::newRow("pronounceable bit earns nothing") << 8 << unsigned(PwLower | PwPronounceable) << 50;
    QTest::newRow("length 0") << 0 << kPasswordClassFlags << 0;
    QTest::newRow("capped at 100") << 200 << kPasswordClassFlags << 268;
}

void TestPasswordStrengthMeter::settingsWidthKeepsTheLabel()
{
    QFETCH(int, length);
    QFETCH(unsigned, flags);
    QFETCH(int, width);
    CPasswordStrengthMeter meter;
    // A typed password sets the label first; the settings then move only the bar.
    meter.ShowPasswordStrength(QStringLiteral("abcde"));
    meter.ShowSettingsStrength(length, flags);
    QCOMPARE(meter.BarWidth(), width);
    QCOMPARE(meter.Label(), QStringLiteral("Weak"));
}

// A typed character the safe cannot hold still makes the password longer.
void TestPasswordStrengthMeter::charactersOutsideTheCodePageCountWithoutClass()
{
    CPasswordStrengthMeter meter;
    // The emoji counts once although it takes two UTF-16 units: four characters, not five, with
    // only the lower-case class.
    meter.ShowPasswordStrength(QString::fromUtf8("ab\u20bf\U0001F600"));
    QCOMPARE(meter.BarWidth(), 58); // 10 + 4 * 3 = 22
    QCOMPARE(meter.Label(), QStringLiteral("Short"));
}

void TestPasswordStrengthMeter::barIsPaintedToItsWidth_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("width");
    QTest::newRow("weak") << "abcdefghij" << 107;
    QTest::newRow("strong") << "aB1234567890123" << 201;
}

// Coloured up to the bar's width, the grey-to-white ground after it.
void TestPasswordStrengthMeter::barIsPaintedToItsWidth()
{
    QFETCH(QString, password);
    QFETCH(int, width);
    CPasswordStrengthMeter meter;
    meter.ShowPasswordStrength(password);
    meter.resize(meter.sizeHint());
    // sizeHint gives exactly the full 268-pixel bar.
    QCOMPARE(meter.width(), 268);
    const QImage image = meter.grab().toImage();
    const int y = image.height() - 3; // below the label
    // Grey means all three channels lie within 8 of each other; the coloured part must differ by
    // more.
    auto isGrey = [](QColor c) { return qAbs(c.red() - c.green()) < 8 && qAbs(c.green() - c.blue()) < 8; };
    // Three points inside the bar, then three past its end up to the right edge.
    for (int x : { 2, width / 2, width - 2 })
        QVERIFY2(!isGrey(image.pixelColor(x, y)), qPrintable(QString("x %1").arg(x)));
    for (int x : { width + 2, (width + 268) / 2, 265 })
        QVERIFY2(isGrey(image.pixelColor(x, y)), qPrintable(QString("x %1").arg(x)));
    // Red at the weak end; the strong end is reached only by strong passwords.
    const QColor start = image.pixelColor(2, y);
    // The left end is clearly red for both weak and strong rows.
    QVERIFY(start.red() > start.green() + 80);
}

QTEST_MAIN(TestPasswordStrengthMeter)
#include "TestPasswordStrengthMeter.moc"
