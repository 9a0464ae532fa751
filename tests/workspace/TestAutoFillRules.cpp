/*
 * Tests the pure auto-fill rules without loading any page: the user-name, password and form-name
 * lists, with their sizes, order and chosen positions; how a typed address is accepted, normalised
 * or refused; how text is turned into a printable-ASCII JSON string literal; and how a fill script
 * embeds values and the submit flag. It also checks which record fields an auto-fill entry takes
 * and how their Windows-1252 text is decoded.
 */
#include "model/Record.h"
#include "workspace/AutoFillRules.h"

#include <QTest>

// The name lists, the address rule and how values are written into the fill
// script; the filling itself is TestAutoFill's, on real pages.
class TestAutoFillRules : public QObject
{
    Q_OBJECT

private slots:
    void nameListsInTheirOrder();
    void addresses_data();
    void addresses();
    void literalsArePrintableAscii_data();
    void literalsArePrintableAscii();
    void theScriptHoldsValuesOnlyAsLiterals();
    void entryTakesFieldsTwoToFour();
};

// Sizes and several indexes are pinned, so adding, removing or reordering names fails the test;
// every name must be non-empty and free of surrounding whitespace.
void TestAutoFillRules::nameListsInTheirOrder()
{
    const QStringList& users = AutoFillUserNameFields();
    QCOMPARE(users.size(), 50);
    QCOMPARE(users.first(), QStringLiteral("txtLogin"));
    QCOMPARE(users.at(22), QStringLiteral("MyAccountLogin1:txtUser"));
    QCOMPARE(users.last(), QStringLiteral("tmp_account_number"));
    const QStringList& passwords = AutoFillPasswordFields();
    QCOMPARE(passwords.size(), 28);
    QCOMPARE(passwords.first(), QStringLiteral("passwd"));
    QCOMPARE(passwords.at(19), QStringLiteral("Pword"));
    QCOMPARE(passwords.last(), QStringLiteral("UserPassword"));
    QCOMPARE(AutoFillFormNames(), (QStringList { "loginform", "f1", "login_form", "gaia_loginform" }));
    for (const QStringList* list : { &users, &passwords }) {
        for (const QString& name : *list)
            QVERIFY2(!name.isEmpty() && name == name.trimmed(), qPrintable(name));
    }
}

void TestAutoFillRules::addresses_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("opened"); // empty: refused

    QTest::newRow("https as typed") << "https://bank.example/login?x=1"
                                    << "https://bank.example/login?x=1";
    QTest::newRow("http as typed") << "http://127.0.0.1:8080/in"
                                   << "http://127.0.0.1:8080/in";
    QTest::newRow("scheme in capitals") << "HTTPS://Bank.Example/"
                                        << "https://bank.example/";
    QTest::newRow("bare www") << "www.example.com"
                              << "https://www.example.com";
    QTest::newRow("bare host and path") << "example.com/login"
                                        << "https://example.com/login";
    QTest::newRow("bare host and port") << "localhost:8443/login"
                                        << "https://localhost:8443/login";
    QTest::newRow("spaces around") << "  www.example.com  "
                                   << "https://www.example.com";
    QTest::newRow("javascript") << "javascript:alert(1)"
                                << "";
    QTest::newRow("javascript in capitals") << "JavaScript:alert(document.cookie)"
                                            << "";
    QTest::newRow("data") << "data:text/html,<form>"
                          << "";
    QTest::newRow("file") << "file:///etc/passwd"
                          << "";
    QTest::newRow("ftp") << "ftp://files.example.com"
                         << "";
    QTest::newRow("no host") << "https://"
                             << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("blank") << "   "
                           << "";
}

void TestAutoFillRules::addresses()
{
    QFETCH(QString, typed);
    QFETCH(QString, opened);
    const std::optional<QUrl> address = AutoFillAddress(typed);
    // A refused address (nullopt) is compared as an empty string, which matches the column's empty
    // value.
    QCOMPARE(address ? address->toString() : QString(), opened);
}

void TestAutoFillRules::literalsArePrintableAscii_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("literal");

    QTest::newRow("plain") << "pass word 1"
                           << "\"pass word 1\"";
    QTest::newRow("quotes and backslash") << "'\"\\"
                                          << "\"\\u0027\\u0022\\u005c\"";
    QTest::newRow("end of script") << "</script>"
                                   << "\"\\u003c/script\\u003e\"";
    QTest::newRow("line breaks") << "a\nb\r\u2028\u2029"
                                 << "\"a\\u000ab\\u000d\\u2028\\u2029\"";
    QTest::newRow("beyond ASCII") << QString::fromUtf8("\xc3\xa9\xe2\x82\xac") << "\"\\u00e9\\u20ac\"";
    QTest::newRow("empty") << ""
                           << "\"\"";
}

void TestAutoFillRules::literalsArePrintableAscii()
{
    QFETCH(QString, text);
    QFETCH(QString, literal);
    QCOMPARE(JsonStringLiteral(text), literal);
}

void TestAutoFillRules::theScriptHoldsValuesOnlyAsLiterals()
{
    // The password mixes quotes, a script end tag, a backslash, a newline and code that tries to
    // break out, so any raw embedding would show up in the script.
    const QString password = QStringLiteral("'\";</script>\\\n})(); alert(1); ((");
    const QString script = AutoFillScript({ QStringLiteral("ann"), password, QString() }, true);
    QVERIFY(!script.contains(password));
    QVERIFY(script.contains(JsonStringLiteral(password)));
    QVERIFY(!script.contains(QLatin1String("</script>")));
    // Newline is the only allowed character outside printable ASCII.
    for (const QChar c : script)
        QVERIFY2(c.unicode() == '\n' || (c.unicode() >= 0x20 && c.unicode() < 0x7f), "printable ASCII only");
    QVERIFY(script.contains(QLatin1String("\"submit\":true")));
    // An empty entry still yields a script, and the submit flag is written as a JSON boolean.
    QVERIFY(AutoFillScript({}, false).contains(QLatin1String("\"submit\":false")));
}

// Fields 1, 2 and 3 (the second to fourth) become the user name, password and address, and field 0
// is ignored.
void TestAutoFillRules::entryTakesFieldsTwoToFour()
{
    CRecord record;
    record.SetFieldText(0, "Bank");
    record.SetFieldText(1, "ann");
    // The single byte 0xE9 is decoded as Windows-1252 into U+00E9, which is then compared with the
    // UTF-8 bytes C3 A9.
    record.SetFieldText(2, "p\xe9w"); // Windows-1252 e acute
    record.SetFieldText(3, "www.bank.example");
    const AutoFillEntry entry = AutoFillEntry::Of(record);
    QCOMPARE(entry.userName, QStringLiteral("ann"));
    QCOMPARE(entry.password, QString::fromUtf8("p\xc3\xa9w"));
    QCOMPARE(entry.address, QStringLiteral("www.bank.example"));
    QCOMPARE(kAutoFillTypeUID.ToString(), std::string("0000000000000012"));
}

QTEST_MAIN(TestAutoFillRules)
#include "TestAutoFillRules.moc"
