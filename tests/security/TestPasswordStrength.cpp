/*
 * Qt Test cases for password strength. `ScoreSettings` scores a planned length and set of classes,
 * `ScorePassword` scores actual text, `StrengthLabel` names score bands, and `CStrengthMeterState`
 * turns a score into a bar width and label. The meter cases show the split between its two entry
 * points: `ShowPasswordStrength` sets both width and label, while `ShowSettingsStrength` sets only
 * the width and keeps whatever label was last shown.
 */
#include "security/PasswordGenerator.h"
#include "security/PasswordStrength.h"

#include <QTest>
#include <cmath>
#include <string>

class TestPasswordStrength : public QObject
{
    Q_OBJECT

private slots:
    void scoreSettings_data();
    void scoreSettings();
    void scoreSettingsTruncatesLikeTheFormula();
    void scorePassword_data();
    void scorePassword();
    void label_data();
    void label();
    void meterWidth_data();
    void meterWidth();
    void meterShowsPasswordStrength();
    void meterSettingsLeaveLabel();
};

void TestPasswordStrength::scoreSettings_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<unsigned>("flags");
    QTest::addColumn<int>("score");
    // Below 126 the score is trunc(length × 1.2 + 10 per class), capped at 100. For example, 8
    // with five classes gives 9.6 + 50 = 59.6, so 59; 4 lower gives 14.8, so 14. At 126 the rows
    // give 50 plus 10 per class instead. A length of zero or less scores 0.
    QTest::newRow("8, all five") << 8 << kPasswordClassFlags << 59;
    QTest::newRow("126, one class") << 126 << unsigned(PwDigits) << 60;
    QTest::newRow("126, no class") << 126 << 0u << 50;
    QTest::newRow("125, one class, capped") << 125 << unsigned(PwLower) << 100;
    QTest::newRow("20, lower and upper") << 20 << unsigned(PwLower | PwUpper) << 44;
    QTest::newRow("4, lower") << 4 << unsigned(PwLower) << 14;
    QTest::newRow("5, no class") << 5 << 0u << 6;
    QTest::newRow("0") << 0 << kPasswordClassFlags << 0;
    QTest::newRow("negative") << -4 << kPasswordClassFlags << 0;
}

void TestPasswordStrength::scoreSettings()
{
    QFETCH(int, length);
    QFETCH(unsigned, flags);
    QFETCH(int, score);
    QCOMPARE(ScoreSettings(length, flags & PwLower, flags & PwUpper, flags & PwDigits, flags & PwSymbols,
                           flags & PwExtended),
             score);
}

// The score is trunc(length * 1.2 + points); whole-number arithmetic must give the
// same value for every length and class count.
void TestPasswordStrength::scoreSettingsTruncatesLikeTheFormula()
{
    for (int classes = 0; classes <= 5; ++classes)
        for (int length = 1; length <= 125; ++length) {
            // Class counts 0 to 5 switch on the first n flags, and lengths cover 1 to 125, the
            // span where the formula applies.
            const int expected = std::min(100, int(std::trunc(length * 1.2 + 10 * classes)));
            QCOMPARE(ScoreSettings(length, classes > 0, classes > 1, classes > 2, classes > 3, classes > 4),
                     expected);
        }
}

void TestPasswordStrength::scorePassword_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("score");
    // The rows fit three points per character plus ten per class present. For example,
    // "abcdefghij1" gives 33 + 20 = 53. The apostrophe, blank and multiplication sign count for no
    // class, while accented letters count for one. From 251 characters the rows give 50 plus 10
    // per class.
    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("10 lower-case letters") << QByteArray("abcdefghij") << 40;
    QTest::newRow("plus a digit") << QByteArray("abcdefghij1") << 53;
    QTest::newRow("one of each class") << QByteArray("aA1!") << 52;
    QTest::newRow("apostrophe is no symbol") << QByteArray("a'") << 16;
    QTest::newRow("other symbol counts") << QByteArray("a\"") << 26;
    QTest::newRow("blank is no class") << QByteArray(" ") << 3;
    QTest::newRow("accented lower case") << QByteArray("\xE9") << 13;
    QTest::newRow("accented upper case") << QByteArray("\xC9") << 13;
    QTest::newRow("multiplication sign") << QByteArray("\xD7") << 3;
    QTest::newRow("250 characters, capped") << QByteArray(250, 'a') << 100;
    QTest::newRow("251 characters") << QByteArray(251, 'a') << 60;
    QTest::newRow("251 characters, two classes") << QByteArray(250, 'a') + "1" << 70;
}

void TestPasswordStrength::scorePassword()
{
    QFETCH(QByteArray, text);
    QFETCH(int, score);
    QCOMPARE(ScorePassword(text.toStdString()), score);
}

void TestPasswordStrength::label_data()
{
    QTest::addColumn<int>("score");
    QTest::addColumn<QString>("label");
    // The bands are: 0 empty, 1–24 Short, 25–49 Weak, 50–74 Good, 75 and up Strong.
    QTest::newRow("0") << 0 << "";
    QTest::newRow("1") << 1 << "Short";
    QTest::newRow("24") << 24 << "Short";
    QTest::newRow("25") << 25 << "Weak";
    QTest::newRow("49") << 49 << "Weak";
    QTest::newRow("50") << 50 << "Good";
    QTest::newRow("74") << 74 << "Good";
    QTest::newRow("75") << 75 << "Strong";
    QTest::newRow("100") << 100 << "Strong";
}

void TestPasswordStrength::label()
{
    QFETCH(int, score);
    QFETCH(QString, label);
    QCOMPARE(QString::fromStdString(StrengthLabel(score)), label);
}

void TestPasswordStrength::meterWidth_data()
{
    QTest::addColumn<int>("score");
    QTest::addColumn<int>("width");
    // Width is int(score × 2.68): 40 gives 107.2, so 107, and 100 gives 268.
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("40") << 40 << 107;
    QTest::newRow("53") << 53 << 142;
    QTest::newRow("59") << 59 << 158;
    QTest::newRow("100") << 100 << 268;
}

void TestPasswordStrength::meterWidth()
{
    QFETCH(int, score);
    QFETCH(int, width);
    QCOMPARE(CStrengthMeterState::WidthForScore(score), width);
    // Checks every score from 0 to 100, not just the listed rows.
    for (int s = 0; s <= 100; ++s)
        QCOMPARE(CStrengthMeterState::WidthForScore(s), int(s * 2.68));
}

void TestPasswordStrength::meterShowsPasswordStrength()
{
    // A new meter starts at width 0 with no label. "abcdefghij1" scores 53, giving width 142 and
    // Good. An empty password resets both.
    CStrengthMeterState meter;
    QCOMPARE(meter.Width(), 0);
    QCOMPARE(meter.Label(), std::string());
    meter.ShowPasswordStrength("abcdefghij1");
    QCOMPARE(meter.Width(), 142);
    QCOMPARE(meter.Label(), std::string("Good"));
    meter.ShowPasswordStrength("");
    QCOMPARE(meter.Width(), 0);
    QCOMPARE(meter.Label(), std::string());
}

void TestPasswordStrength::meterSettingsLeaveLabel()
{
    CStrengthMeterState meter;
    // The pronounceable flag adds nothing: 8 characters with five classes scores 59, giving width
    // 158, and the label stays empty.
    meter.ShowSettingsStrength(8, kPasswordClassFlags | PwPronounceable);
    QCOMPARE(meter.Width(), 158);
    QCOMPARE(meter.Label(), std::string());
    // The password scores 40 and sets Weak. The settings then give 126 with one class, a score of
    // 60 and width 160, but the label stays Weak.
    meter.ShowPasswordStrength("abcdefghij");
    meter.ShowSettingsStrength(126, PwLower);
    QCOMPARE(meter.Width(), 160);
    QCOMPARE(meter.Label(), std::string("Weak"));
}

// Builds `main` without a `QApplication`. The `.moc` include supplies the meta-object code for
// this file's `Q_OBJECT` class.
QTEST_APPLESS_MAIN(TestPasswordStrength)
#include "TestPasswordStrength.moc"
