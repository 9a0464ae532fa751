// The password policy check and its description: pure logic, no server needed.

#include "storage/UserStore.h"

#include <QTest>

namespace {

// Builds a policy from plain ints; maxLength 0 is the default here and is what the rows use for no
// maximum.
CPwdPolicy policy(int minLength, bool letter, bool digit, int maxLength = 0)
{
    CPwdPolicy p;
    p.minLength = static_cast<uint8_t>(minLength);
    p.maxLength = static_cast<uint8_t>(maxLength);
    p.needsLetter = letter;
    p.needsDigit = digit;
    return p;
}

} // namespace

class TestPasswordPolicy : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a policy, a password and whether CheckPasswordPolicy accepts it.
    void check_data()
    {
        QTest::addColumn<int>("minLength");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<bool>("letter");
        QTest::addColumn<bool>("digit");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<bool>("passes");

        // An empty password passes even a policy of minimum 8 with both flags set.
        QTest::newRow("empty passes any policy") << 8 << 0 << true << true << QByteArray() << true;
        QTest::newRow("default: four characters") << 4 << 0 << false << false << QByteArray("abcd") << true;
        QTest::newRow("default: three are too few") << 4 << 0 << false << false << QByteArray("abc") << false;
        // With minLength 0 and maxLength 0 there is no length bound, so one character passes.
        QTest::newRow("no minimum") << 0 << 0 << false << false << QByteArray("a") << true;
        QTest::newRow("eight letters, digit needed")
            << 8 << 0 << false << true << QByteArray("abcdefgh") << false;
        QTest::newRow("eight with a digit") << 8 << 0 << false << true << QByteArray("abcdefg1") << true;
        QTest::newRow("digits only, letter needed")
            << 4 << 0 << true << false << QByteArray("12345") << false;
        // A letter of either case meets the letter flag when it is the only letter among digits.
        QTest::newRow("upper-case letter counts") << 4 << 0 << true << false << QByteArray("1234Z") << true;
        QTest::newRow("both needed, both there") << 4 << 0 << true << true << QByteArray("a1b2") << true;
        QTest::newRow("both needed, no digit") << 4 << 0 << true << true << QByteArray("abcd") << false;
        // Letters outside ASCII do not count as letters.
        QTest::newRow("accented letters only")
            << 4 << 0 << true << false << QByteArray("\xE9\xE8\xE0\xFC") << false;
        // The maximum is inclusive: five characters pass at maxLength 5 and six fail.
        QTest::newRow("above the maximum") << 0 << 5 << false << false << QByteArray("abcdef") << false;
        QTest::newRow("at the maximum") << 0 << 5 << false << false << QByteArray("abcde") << true;
        // Symbols count toward the length, and with no flags set nothing more is required.
        QTest::newRow("symbols only, no flags") << 4 << 0 << false << false << QByteArray("!@#$") << true;
    }

    void check()
    {
        QFETCH(int, minLength);
        QFETCH(int, maxLength);
        QFETCH(bool, letter);
        QFETCH(bool, digit);
        QFETCH(QByteArray, password);
        QFETCH(bool, passes);
        // Passes the bytes with an explicit size, so the empty QByteArray row gives an empty view.
        const std::string_view text(password.constData(), static_cast<std::size_t>(password.size()));
        QCOMPARE(CheckPasswordPolicy(policy(minLength, letter, digit, maxLength), text), passes);
    }

    // Each expected text is compared character for character, so its wording, spelling and
    // punctuation must stay exactly as written.
    void describe_data()
    {
        QTest::addColumn<int>("minLength");
        QTest::addColumn<bool>("letter");
        QTest::addColumn<bool>("digit");
        QTest::addColumn<QString>("text");

        QTest::newRow("no flags") << 4 << false << false
                                  << QStringLiteral("Password must be at least 4 characters in length");
        QTest::newRow("letter")
            << 6 << true << false
            << QStringLiteral("Password must be at least 6 characters in length with at least one alpha "
                              "character.");
        QTest::newRow("digit")
            << 8 << false << true
            << QStringLiteral("Password must be at least 8 characters in length and at least one numberic "
                              "character.");
        QTest::newRow("both")
            << 10 << true << true
            << QStringLiteral("Password must be at least 10 characters in length with at least one alpha and "
                              "one numberic character.");
    }

    void describe()
    {
        QFETCH(int, minLength);
        QFETCH(bool, letter);
        QFETCH(bool, digit);
        QFETCH(QString, text);
        // The policy is built with maxLength 0, and the texts mention only the minimum length and
        // the flags.
        QCOMPARE(QString::fromStdString(DescribePasswordPolicy(policy(minLength, letter, digit))), text);
    }

    void defaultPolicyIsFourCharactersWithoutFlags()
    {
        // A default policy has minimum 4, no maximum, no flags and policyBit1 clear.
        const CPwdPolicy p;
        QCOMPARE(int(p.minLength), 4);
        QCOMPARE(int(p.maxLength), 0);
        QVERIFY(!p.needsLetter && !p.needsDigit && !p.policyBit1);
    }
};

QTEST_GUILESS_MAIN(TestPasswordPolicy)
#include "TestPasswordPolicy.moc"
