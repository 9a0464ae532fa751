/*
 * Tests the sign-in step that opens the shared connection. Prepare turns the dialog's text into
 * connection fields or a refusal message. Run connects, returns 0 or a result code, and on success
 * writes host, account, port and the encrypted master password to the per-user settings.
 * MessageForResult, DescribeAttempt and EntryToCorrect turn a code into the texts and the entry
 * the dialog shows. The settings file lives in a private folder and is deleted before each test.
 * The server-backed tests share one test safe that each test recreates to the state it needs.
 */
#include "AppTestSupport.h"
#include "app/ConnectionAttempt.h"
#include "security/StoredForms.h"
#include "storage/DBConnector.h"

#include <QTcpServer>

namespace {

const QString kHost = QStringLiteral("Host Name");
const QString kUser = QStringLiteral("Username");
const QString kMaster = QStringLiteral("Master Password");

// A local port on which nothing listens: a stopped server.
int closedPort()
{
    // Listening on port 0 lets the system pick a free local port. Closing it again leaves a port
    // number on which nothing answers.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const int port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace

class TestConnectionAttempt : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void stepPort_data();
    void stepPort();
    void trimLeadingRemovesOnlyLeadingWhiteSpace();
    void prepareRefusals_data();
    void prepareRefusals();
    void prepareTrimsAndConverts();
    void messageForResult_data();
    void messageForResult();
    void describeAttempt_data();
    void describeAttempt();

    void signInStoresHostAccountAndEncryptedMasterPassword();
    void failedAttemptsStoreNothing_data();
    void failedAttemptsStoreNothing();
    void emptyMasterPasswordRemovesTheStoredValue();
    void accountWithoutSchemaRightsIsRefused();
    void passwordWithLeadingBlanksIsSentWithout();
    void rememberedValuesAreReadBack();
    void rememberedPortIsAPortOrNothing_data();
    void rememberedPortIsAPortOrNothing();

private:
    // Created once for the whole run, so every CRegistry in these tests reads and writes the file
    // inside this folder.
    std::unique_ptr<QTemporaryDir> m_settingsFolder;
    QString m_settingsFile;
    // Created by the first server test that needs it and then reused. Each test recreates or
    // alters it to the state it needs.
    std::unique_ptr<TestSafe> m_safe;
};

void TestConnectionAttempt::initTestCase()
{
    m_settingsFolder = std::make_unique<QTemporaryDir>();
    m_settingsFile = UsePrivateSettings(*m_settingsFolder);
}

void TestConnectionAttempt::init()
{
    // Every test starts with no remembered values.
    QFile::remove(m_settingsFile);
}

void TestConnectionAttempt::stepPort_data()
{
    QTest::addColumn<unsigned>("port");
    QTest::addColumn<int>("steps");
    QTest::addColumn<unsigned>("expected");
    QTest::newRow("up") << 3306u << 1 << 3307u;
    QTest::newRow("down") << 3306u << -1 << 3305u;
    // Ports step within 1..65535 and wrap. 65530 + 10 = 65540 becomes 65540 − 65535 = 5, and 3 − 5
    // = −2 becomes 65533. Port 0 lies outside the range and steps to 1 or 65535.
    QTest::newRow("up from 65535 wraps to 1") << 65535u << 1 << 1u;
    QTest::newRow("down from 1 wraps to 65535") << 1u << -1 << 65535u;
    QTest::newRow("down from 0 wraps to 65535") << 0u << -1 << 65535u;
    QTest::newRow("up from 0") << 0u << 1 << 1u;
    QTest::newRow("page up across the top") << 65530u << 10 << 5u;
    QTest::newRow("page down across the bottom") << 3u << -5 << 65533u;
}

void TestConnectionAttempt::stepPort()
{
    QFETCH(unsigned, port);
    QFETCH(int, steps);
    QFETCH(unsigned, expected);
    QCOMPARE(StepPort(port, steps), expected);
}

void TestConnectionAttempt::trimLeadingRemovesOnlyLeadingWhiteSpace()
{
    // Only leading blanks, tabs and newlines go; the trailing space stays. A string of blanks
    // becomes empty.
    QCOMPARE(TrimLeading(QStringLiteral(" \t\n secret ")), QStringLiteral("secret "));
    QCOMPARE(TrimLeading(QStringLiteral("   ")), QString());
    QCOMPARE(TrimLeading(QStringLiteral("a b")), QStringLiteral("a b"));
}

void TestConnectionAttempt::prepareRefusals_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::newRow("blank port") << "db"
                                << ""
                                << "ann"
                                << "pw"
                                << "The Server port cannot be blank.";
    // The port is checked before the host, and a port of blanks counts as blank.
    QTest::newRow("blank port before blank host") << ""
                                                  << " "
                                                  << ""
                                                  << ""
                                                  << "The Server port cannot be blank.";
    QTest::newRow("blank host") << ""
                                << "3306"
                                << "ann"
                                << "pw"
                                << "The Server host name cannot be blank.";
    QTest::newRow("host of blanks") << "   "
                                    << "3306"
                                    << "ann"
                                    << "pw"
                                    << "The Server host name cannot be blank.";
    QTest::newRow("blank user") << "db"
                                << "3306"
                                << ""
                                << "pw"
                                << "Username cannot be blank.";
    QTest::newRow("user of blanks") << "db"
                                    << "3306"
                                    << " \t"
                                    << "pw"
                                    << "Username cannot be blank.";
    // The password is converted for sending, and a character with no code in that encoding is
    // refused. The message names the character and its code point.
    QTest::newRow("character the safe cannot hold")
        << "db"
        << "3306"
        << "ann" << QStringLiteral("pass\u20bfword")
        << QStringLiteral(
               "The character \"\u20bf\" (U+20BF) cannot be stored in the safe. Please use another "
               "character.");
}

void TestConnectionAttempt::prepareRefusals()
{
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, message);
    const auto prepared = CConnectionAttempt::Prepare({ host, port, user, password, QString() });
    QVERIFY(std::holds_alternative<QString>(prepared));
    QCOMPARE(std::get<QString>(prepared), message);
}

void TestConnectionAttempt::prepareTrimsAndConverts()
{
    // The four text fields lose their leading white space, and the texts become bytes in
    // Windows-1252. "ö" becomes 0xF6 and "€" becomes 0x80, and the trailing space of the password
    // is kept.
    const auto prepared = CConnectionAttempt::Prepare(
        { QStringLiteral("  db.example.org"), QStringLiteral("3307"), QStringLiteral(" J\u00f6rg"),
          QStringLiteral("  pw \u20ac "), QStringLiteral("\tmaster") });
    QVERIFY(std::holds_alternative<ConnectionFields>(prepared));
    const auto& fields = std::get<ConnectionFields>(prepared);
    QCOMPARE(fields.host, std::string("db.example.org"));
    QCOMPARE(fields.port, uint16_t(3307));
    QCOMPARE(fields.userName, std::string("J\xf6rg"));
    QCOMPARE(fields.password, std::string("pw \x80 "));
    QCOMPARE(fields.masterPassword, std::string("master"));
}

void TestConnectionAttempt::messageForResult_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    // Several different codes share one message: 2002, 2003 and 2005 all read as wrong server
    // details. Any code without its own message gets the generic "Cannot connect" text.
    QTest::newRow("256") << 256 << "Invalid Master Password.";
    QTest::newRow("258") << 258 << "Access denied to Tessarin Enterprise database.";
    QTest::newRow("1045") << 1045 << "Invalid login credentials.";
    QTest::newRow("2002 refused port") << 2002 << "Invalid server details.";
    QTest::newRow("2003") << 2003 << "Invalid server details.";
    QTest::newRow("2005") << 2005 << "Invalid server details.";
    QTest::newRow("257") << 257 << "Cannot connect to database.";
    QTest::newRow("2013") << 2013 << "Cannot connect to database.";
    QTest::newRow("1044") << 1044 << "Cannot connect to database.";
}

void TestConnectionAttempt::messageForResult()
{
    QFETCH(int, code);
    QFETCH(QString, message);
    QCOMPARE(CConnectionAttempt::MessageForResult(code), message);
}

void TestConnectionAttempt::describeAttempt_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("details");
    QTest::addColumn<int>("entry");
    // The details name the host and the port, with an IPv6 host put in brackets. Each code also
    // chooses the entry the dialog sends the user to, and unknown codes go to the password.
    QTest::newRow("unknown host") << 2005 << "db.example.org"
                                  << "The host name db.example.org is not known." << int(SignInEntry::Host);
    QTest::newRow("nothing listens") << 2002 << "db.example.org"
                                     << "No server answers at db.example.org:3399." << int(SignInEntry::Port);
    QTest::newRow("unreachable IPv6") << 2003 << "fd00::7"
                                      << "No server answers at [fd00::7]:3399." << int(SignInEntry::Port);
    QTest::newRow("credentials") << 1045 << "db"
                                 << "The server at db:3399 refused the account J\u00f6rg with this password."
                                 << int(SignInEntry::Password);
    QTest::newRow("safe refused") << 258 << "db"
                                  << "The server at db:3399 does not let the account J\u00f6rg use the safe."
                                  << int(SignInEntry::UserName);
    QTest::newRow("master password") << 256 << "db"
                                     << "The master password does not open the safe at db:3399."
                                     << int(SignInEntry::MasterPassword);
    QTest::newRow("anything else") << 2013 << "db"
                                   << "The server at db:3399 answered with error 2013."
                                   << int(SignInEntry::Password);
}

void TestConnectionAttempt::describeAttempt()
{
    QFETCH(int, code);
    QFETCH(QString, host);
    QFETCH(QString, details);
    QFETCH(int, entry);
    ConnectionFields fields;
    fields.host = host.toStdString();
    fields.port = 3399;
    fields.userName = "J\xf6rg"; // Windows-1252, as the attempt sends it
    QCOMPARE(CConnectionAttempt::DescribeAttempt(code, fields), details);
    QCOMPARE(int(CConnectionAttempt::EntryToCorrect(code)), entry);
}

void TestConnectionAttempt::signInStoresHostAccountAndEncryptedMasterPassword()
{
    TESSARIN_REQUIRE_SERVER();
    // The test safe is created with a master password and one account that may use it.
    m_safe = std::make_unique<TestSafe>(TestSafeOptions { "Master-Key 1", {} });
    m_safe->AddAccount("ann", "ann-pw");

    QCOMPARE(SignInShared("ann", "ann-pw", "Master-Key 1"), 0);
    const CRegistry settings;
    QCOMPARE(settings.ReadString(kHost).value_or(QString()), QStringLiteral("127.0.0.1"));
    QCOMPARE(settings.ReadString(kUser).value_or(QString()), QStringLiteral("ann"));
    const QByteArray stored = settings.ReadBinary(kMaster).value_or(QByteArray());
    // The 12-character master password must be stored as 16 encrypted bytes that decrypt back to
    // the same text.
    QCOMPARE(stored.size(), 16);
    QCOMPARE(StoredSecretCipher().DecryptText(stored.toStdString()), std::string("Master-Key 1"));
    // The account's password is never kept.
    QFile file(m_settingsFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The whole file is searched, so the account password may not appear under any key.
    QVERIFY(!file.readAll().contains("ann-pw"));
}

void TestConnectionAttempt::failedAttemptsStoreNothing_data()
{
    QTest::addColumn<QString>("host");
    // Rows with port 0 keep the test server's port from TestConnectionFields. Only -1 is replaced
    // by a port on which nothing listens.
    QTest::addColumn<int>("port"); // 0: the test server's
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("master");
    QTest::addColumn<QString>("message");
    QTest::newRow("wrong password") << "127.0.0.1" << 0 << "ann"
                                    << "wrong"
                                    << "Master-Key 1"
                                    << "Invalid login credentials.";
    QTest::newRow("unknown account") << "127.0.0.1" << 0 << "nobody"
                                     << "x"
                                     << "Master-Key 1"
                                     << "Invalid login credentials.";
    QTest::newRow("wrong master password") << "127.0.0.1" << 0 << "ann"
                                           << "ann-pw"
                                           << "Master-Key 2"
                                           << "Invalid Master Password.";
    // The master password comparison is exact, so a change of case alone is refused.
    QTest::newRow("master password in other case") << "127.0.0.1" << 0 << "ann"
                                                   << "ann-pw"
                                                   << "master-key 1"
                                                   << "Invalid Master Password.";
    QTest::newRow("empty master password") << "127.0.0.1" << 0 << "ann"
                                           << "ann-pw"
                                           << ""
                                           << "Invalid Master Password.";
    QTest::newRow("unknown host") << "no-such-host.invalid" << 0 << "ann"
                                  << "ann-pw"
                                  << "Master-Key 1"
                                  << "Invalid server details.";
    QTest::newRow("stopped server") << "127.0.0.1" << -1 << "ann"
                                    << "ann-pw"
                                    << "Master-Key 1"
                                    << "Invalid server details.";
}

void TestConnectionAttempt::failedAttemptsStoreNothing()
{
    TESSARIN_REQUIRE_SERVER();
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, master);
    QFETCH(QString, message);
    if (!m_safe)
        m_safe = std::make_unique<TestSafe>(TestSafeOptions { "Master-Key 1", {} });
    // Each row recreates the safe, so a row cannot depend on what an earlier row left behind.
    m_safe->Recreate({ "Master-Key 1", {} });
    m_safe->AddAccount("ann", "ann-pw");
    {
        // What an earlier sign-in remembered stays as it was.
        CRegistry settings;
        settings.WriteString(kHost, QStringLiteral("earlier-host"));
        settings.WriteString(kUser, QStringLiteral("earlier-user"));
    }

    ConnectionFields fields
        = TestConnectionFields(user.toStdString(), password.toStdString(), master.toStdString());
    fields.host = host.toStdString();
    if (port < 0)
        fields.port = uint16_t(closedPort());
    CRegistry settings;
    const int result = CConnectionAttempt::Run(fields, settings, true);
    QVERIFY(result != 0);
    QCOMPARE(CConnectionAttempt::MessageForResult(result), message);

    const CRegistry reread;
    QCOMPARE(reread.ReadString(kHost).value_or(QString()), QStringLiteral("earlier-host"));
    QCOMPARE(reread.ReadString(kUser).value_or(QString()), QStringLiteral("earlier-user"));
    // A failed attempt writes no master password at all, so the value is absent rather than empty.
    QVERIFY(!reread.ReadBinary(kMaster));
}

void TestConnectionAttempt::emptyMasterPasswordRemovesTheStoredValue()
{
    TESSARIN_REQUIRE_SERVER();
    if (!m_safe)
        m_safe = std::make_unique<TestSafe>();
    // This safe is created without options, so this sketch assumes that means no master password
    // is set: "something" is refused with 256, and an empty master password then signs in.
    m_safe->Recreate({});
    m_safe->AddAccount("bob", "bob-pw");
    {
        CRegistry settings;
        settings.WriteBinary(kMaster,
                             QByteArray::fromStdString(StoredSecretCipher().EncryptText("old master")));
    }
    QCOMPARE(SignInShared("bob", "bob-pw", "something"), 256);
    // A failed attempt leaves the earlier stored value in place.
    QVERIFY(CRegistry().ReadBinary(kMaster).has_value());

    // Signing in with an empty master password deletes the stored one instead of storing an empty
    // value.
    QCOMPARE(SignInShared("bob", "bob-pw", ""), 0);
    const CRegistry settings;
    QVERIFY(!settings.ReadBinary(kMaster).has_value());
    QCOMPARE(settings.ReadString(kUser).value_or(QString()), QStringLiteral("bob"));
}

void TestConnectionAttempt::accountWithoutSchemaRightsIsRefused()
{
    TESSARIN_REQUIRE_SERVER();
    if (!m_safe)
        m_safe = std::make_unique<TestSafe>();
    m_safe->Exec("DROP USER IF EXISTS 'outsider'@'%'");
    m_safe->Exec("CREATE USER 'outsider'@'%' IDENTIFIED BY 'out-pw'");
    // The result is kept before the account is dropped. A failing QCOMPARE returns from the test,
    // and the drop would then be skipped.
    const int result = SignInShared("outsider", "out-pw", "");
    m_safe->Exec("DROP USER IF EXISTS 'outsider'@'%'");
    QCOMPARE(result, 258);
    QCOMPARE(CConnectionAttempt::MessageForResult(result),
             QStringLiteral("Access denied to Tessarin Enterprise database."));
    // The refusal comes after the server has accepted the credentials. The settings file, deleted
    // in init, must still not exist.
    QVERIFY(!CRegistry().Exists());
}

void TestConnectionAttempt::passwordWithLeadingBlanksIsSentWithout()
{
    TESSARIN_REQUIRE_SERVER();
    if (!m_safe)
        m_safe = std::make_unique<TestSafe>();
    m_safe->Recreate({});
    m_safe->AddAccount("cleo", "cleo-pw");
    // The typed password has leading blanks. Prepare removes them, so the server receives the
    // account's real password and Run returns 0.
    const auto prepared
        = CConnectionAttempt::Prepare({ QStringLiteral("127.0.0.1"), QString::number(TestServer::Port()),
                                        QStringLiteral("cleo"), QStringLiteral("   cleo-pw"), QString() });
    QVERIFY(std::holds_alternative<ConnectionFields>(prepared));
    CRegistry settings;
    QCOMPARE(CConnectionAttempt::Run(std::get<ConnectionFields>(prepared), settings, true), 0);
}

void TestConnectionAttempt::rememberedValuesAreReadBack()
{
    // With nothing stored, every remembered value reads back as empty.
    QCOMPARE(CConnectionAttempt::ReadRemembered(CRegistry()).host, QString());
    // The fields hold Windows-1252 bytes, as Prepare would give. Reading them back must give the
    // Unicode text, with 0xE4 as "ä" and 0x80 as "€".
    ConnectionFields fields = TestConnectionFields("J\xf6rg", "never stored", "M\xe4ster \x80");
    fields.host = "db.example.org";
    CRegistry settings;
    QVERIFY(CConnectionAttempt::StoreRemembered(settings, fields));
    const RememberedSignIn remembered = CConnectionAttempt::ReadRemembered(CRegistry());
    QCOMPARE(remembered.host, QStringLiteral("db.example.org"));
    QCOMPARE(remembered.port, QString::number(TestServer::Port()));
    QCOMPARE(remembered.userName, QStringLiteral("J\u00f6rg"));
    QCOMPARE(remembered.masterPassword, QStringLiteral("M\u00e4ster \u20ac"));
}

void TestConnectionAttempt::rememberedPortIsAPortOrNothing_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("read");
    QTest::newRow("a port") << "3399"
                            << "3399";
    QTest::newRow("the highest") << "65535"
                                 << "65535";
    // A stored port is read as a number in 1..65535 and written back without leading zeros.
    // Anything else gives an empty text.
    QTest::newRow("leading zeros") << "03306"
                                   << "3306";
    QTest::newRow("zero") << "0"
                          << "";
    QTest::newRow("too high") << "65536"
                              << "";
    QTest::newRow("no number") << "mysql"
                               << "";
    QTest::newRow("empty") << ""
                           << "";
}

// A store edited by hand or by another program: the dialog then shows its default port.
void TestConnectionAttempt::rememberedPortIsAPortOrNothing()
{
    QFETCH(QString, stored);
    QFETCH(QString, read);
    {
        CRegistry settings;
        QVERIFY(settings.WriteString(QStringLiteral("Port"), stored));
    }
    QCOMPARE(CConnectionAttempt::ReadRemembered(CRegistry()).port, read);
}

QTEST_GUILESS_MAIN(TestConnectionAttempt)
#include "TestConnectionAttempt.moc"
