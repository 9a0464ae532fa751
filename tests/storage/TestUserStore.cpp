// The accounts store against the test server: the user list with details and
// groups, the administrator test, password changes on the safe and the server,
// the password policy rows, and failures (lost connection, removed account).

#include "ItemStoreFixture.h"
#include "model/User.h"
#include "security/StoredForms.h"
#include "storage/UserStore.h"

#include <QTest>
#include <cppconn/connection.h>
#include <functional>

namespace {

// An account with every server privilege, created and dropped inside isServerAdministrator and
// dropped again in cleanup in case that test stopped early.
constexpr const char* kAdminAccount = "chief";
constexpr const char* kAdminPassword = "Chief-pass-1";


} // namespace

// Two accounts made in initTestCase, alice in Finance and Bob unable to change his password, face
// each store function. cleanup undoes what tests change: policy rows, extra accounts, passwords
// and Bob's platform. Tests that sign in as another account rely on init to return to the client.
class TestUserStore : public QObject
{
    Q_OBJECT

    ItemStoreFixture m_fixture;
    std::string m_aliceId;
    std::string m_bobId;
    // Identifier of the Finance group, the only group besides her personal one that alice joins.
    std::string m_financeId;

    TestSafe& safe() { return m_fixture.Safe(); }

    void signInAs(const std::string& account, const std::string& password)
    {
        // The connector is one shared instance, so this moves every later store call to the given
        // account until init signs the client in again.
        const auto connector = CDBConnector::GetInstance();
        connector->SetConnectionInfo("127.0.0.1", account, password, uint16_t(TestServer::Port()));
        QCOMPARE(connector->Reconnect(), 0);
        QCOMPARE(connector->UseSchema(), 0);
    }

    // An account a test added: its rows, its personal group and its server account.
    void removeAccount(const std::string& name)
    {
        // The personal group shares the user's identifier, so the same value deletes both the
        // group row and the user row.
        for (const auto& row :
             safe().QueryRows("SELECT USERID FROM USERTABLE WHERE USERNAME = ?", { name })) {
            safe().Admin().ExecuteWith("DELETE FROM GROUPTABLE WHERE UID = ?", { row.at(0) });
            safe().Admin().ExecuteWith("DELETE FROM USERTABLE WHERE USERID = ?", { row.at(0) });
        }
        safe().Admin().ExecuteWith("DELETE FROM mysql.user_info WHERE USER = ?", { name });
        // IF EXISTS lets cleanup call this for accounts a test never made.
        safe().Exec("DROP USER IF EXISTS " + safe().Admin().Quote(name) + "@'%'");
    }

    void setPolicyRows(const QString& minLength, const QString& flags)
    {
        // Both policy rows go first, so passing two null strings leaves no policy rows at all.
        safe().Exec("DELETE FROM DATABASEINFOTABLE WHERE NAME LIKE 'PASSWDPOLICY%'");
        if (!minLength.isNull())
            safe().Admin().ExecuteWith("INSERT INTO DATABASEINFOTABLE VALUES('PASSWDPOLICYMINLENGTH', ?)",
                                       { minLength.toStdString() });
        if (!flags.isNull())
            safe().Admin().ExecuteWith("INSERT INTO DATABASEINFOTABLE VALUES('PASSWDPOLICYCHARSETFLAG', ?)",
                                       { flags.toStdString() });
    }

private slots:
    void initTestCase()
    {
        TESSARIN_REQUIRE_SERVER();
        m_fixture.Create("");
        m_financeId = safe().AddGroup("Finance");
        CNewUser alice;
        alice.name = "alice";
        alice.password = "Alice-pass-1";
        // Read back in loadUsers as record, type, group and data permission, in that order.
        alice.permissions = { 3, 1, 0, 9 };
        alice.fullName = "Alice Liddell";
        alice.description = "Treasurer";
        alice.email = "alice@example.org";
        alice.phone = "+41 00 000 00 00";
        alice.groups = { "Finance" };
        // The account is added through the safe, so it gets its user row, its details, its groups
        // and its server account.
        m_aliceId = safe().Safe().AddUser(alice);
        CNewUser bob;
        bob.name = "Bob";
        bob.password = "Bob-pass-1";
        bob.canChangePassword = false;
        m_bobId = safe().Safe().AddUser(bob);
    }

    void init()
    {
        // Every test starts signed in as the client, because several tests sign in as another
        // account.
        if (TestServer::IsConfigured())
            m_fixture.SignIn();
    }

    // Every test starts from the accounts initTestCase made, as they were made.
    void cleanup()
    {
        if (!TestServer::IsConfigured())
            return;
        // Drops any hook left set, so a later test records only its own codes.
        SetDatabaseEventHook({});
        setPolicyRows(QString(), QString());
        // setServerPassword creates "o'hara" and removedAccount creates "leaver"; both are removed
        // here whether or not the test finished.
        for (const char* account : { "o'hara", "leaver" })
            removeAccount(account);
        safe().Exec(std::string("DROP USER IF EXISTS '") + kAdminAccount + "'@'%'");
        // storePassword and storePasswordRefusals overwrite alice's stored password.
        safe().Safe().SetUserPassword("alice", "Alice-pass-1");
        // userOfAnotherPlatformLoadsEmpty sets Bob's platform to Desktop.
        safe().Admin().ExecuteWith("UPDATE USERTABLE SET PLATFORMNAME = 'Standalone' WHERE USERID = ?",
                                   { m_bobId });
        // Bob's password is reset as well, so every test can sign in with Bob-pass-1.
        safe().Safe().SetUserPassword("Bob", "Bob-pass-1");
    }

    void loadUsers()
    {
        TESSARIN_REQUIRE_SERVER();
        CUserList users;
        QVERIFY(LoadUsers(users));
        // The four accounts are the built-in Administrator, alice, Bob and the fixture's client
        // itemstore.
        QCOMPARE(users.GetCount(), std::size_t(4));
        // Ordered by name without regard to case.
        QCOMPARE(users.GetAt(0)->GetUserName(), std::string("Administrator"));
        // Ignoring case puts "alice" before "Bob", although 'B' sorts before 'a' by byte value.
        QCOMPARE(users.GetAt(1)->GetUserName(), std::string("alice"));
        QCOMPARE(users.GetAt(2)->GetUserName(), std::string("Bob"));
        QCOMPARE(users.GetAt(3)->GetUserName(), std::string("itemstore"));

        const CUserItem* alice = users.GetAt(1);
        QCOMPARE(alice->GetUserId(), m_aliceId);
        // The stored column is encrypted; the load gives back the plain text.
        QCOMPARE(alice->GetPassword(), std::string("Alice-pass-1"));
        QCOMPARE(alice->GetFullName(), std::string("Alice Liddell"));
        QCOMPARE(alice->GetDescription(), std::string("Treasurer"));
        QCOMPARE(alice->GetEmail(), std::string("alice@example.org"));
        QCOMPARE(alice->GetPhone(), std::string("+41 00 000 00 00"));
        QCOMPARE(alice->GetRecordPermission(), 3);
        QCOMPARE(alice->GetTypePermission(), 1);
        QCOMPARE(alice->GetGroupPermission(), 0);
        QCOMPARE(alice->GetDataPermission(), 9);
        QVERIFY(alice->CanChangePassword());
        QVERIFY(!alice->IsAccountDisabled());
        // alice's platform name is the one cleanup restores for Bob, Standalone.
        QVERIFY(alice->IsStandalone());
        QVERIFY(!alice->IsBuiltIn());
        // Finance; the personal group is reached through the user's own identifier.
        QCOMPARE(alice->GetGroupIds(), std::vector<std::string> { m_financeId });

        // Index 2 is Bob, made with canChangePassword false.
        QVERIFY(!users.GetAt(2)->CanChangePassword());
        const CUserItem* builtIn = users.GetAt(0);
        QVERIFY(builtIn->IsBuiltIn());
        QCOMPARE(builtIn->GetPassword(), std::string()); // empty column: nothing to decrypt
        QCOMPARE(builtIn->GetFullName(), std::string()); // no details row
    }

    void userOfAnotherPlatformLoadsEmpty()
    {
        TESSARIN_REQUIRE_SERVER();
        // With another platform name Bob's row still counts, but its item loads empty.
        safe().Admin().ExecuteWith("UPDATE USERTABLE SET PLATFORMNAME = 'Desktop' WHERE USERID = ?",
                                   { m_bobId });
        CUserList users;
        const bool loaded = LoadUsers(users);
        // The platform is restored before any assertion, so a failing check cannot leave Bob on
        // the other platform.
        safe().Admin().ExecuteWith("UPDATE USERTABLE SET PLATFORMNAME = 'Standalone' WHERE USERID = ?",
                                   { m_bobId });
        QVERIFY(loaded);
        QCOMPARE(users.GetCount(), std::size_t(4));
        QVERIFY(!users.FindUserByName("Bob"));
        // With no name, the empty item sorts ahead of Administrator at index 0.
        const CUserItem* empty = users.GetAt(0);
        QCOMPARE(empty->GetUserName(), std::string());
        QCOMPARE(empty->GetUserId(), std::string());
        QVERIFY(empty->GetGroupIds().empty());
        QCOMPARE(empty->GetRecordPermission(), 0);
    }

    void loadUserGroupsAppends()
    {
        TESSARIN_REQUIRE_SERVER();
        CUserItem user;
        // A group identifier already present, to show that LoadUserGroups appends rather than
        // replaces.
        user.AddGroupId("0000000000000ABC");
        QVERIFY(LoadUserGroups(m_aliceId, user));
        QCOMPARE(user.GetGroupIds(), (std::vector<std::string> { "0000000000000ABC", m_financeId }));
        // A quote in the identifier is bound: it finds nothing and breaks nothing.
        CUserItem nobody;
        // The call still succeeds: the query runs and simply matches no rows.
        QVERIFY(LoadUserGroups(m_aliceId + "' OR '1'='1", nobody));
        QVERIFY(nobody.GetGroupIds().empty());
    }

    void isServerAdministrator()
    {
        TESSARIN_REQUIRE_SERVER();
        // A client account may not even read the server's account table.
        QVERIFY(!IsServerAdministrator(ItemStoreFixture::kClientName));

        // Dropped first so a leftover from an earlier run cannot make CREATE USER fail.
        safe().Exec(std::string("DROP USER IF EXISTS '") + kAdminAccount + "'@'%'");
        safe().Exec(std::string("CREATE USER '") + kAdminAccount + "'@'%' IDENTIFIED BY '" + kAdminPassword
                    + "'");
        safe().Exec(std::string("GRANT ALL PRIVILEGES ON *.* TO '") + kAdminAccount
                    + "'@'%' WITH GRANT OPTION");
        // Signs in as the new account, since the client may not read the server's account table.
        signInAs(kAdminAccount, kAdminPassword);
        // All four results are taken before the account is dropped, so the drop runs even if a
        // check below fails.
        const bool chief = IsServerAdministrator(kAdminAccount);
        const bool client = IsServerAdministrator(ItemStoreFixture::kClientName);
        const bool injected = IsServerAdministrator("nobody' OR '1'='1");
        // A name ending in a comment marker must not match the account either.
        const bool commented = IsServerAdministrator(std::string(kAdminAccount) + "' -- ");
        safe().Exec(std::string("DROP USER '") + kAdminAccount + "'@'%'");
        QVERIFY(chief);
        QVERIFY(!client);
        QVERIFY(!injected);
        QVERIFY(!commented);
    }

    void storePassword()
    {
        TESSARIN_REQUIRE_SERVER();
        // The password holds a single quote, a backslash and a double quote.
        const std::string password = "N3w'pass\\\"x";
        QVERIFY(StorePassword(m_aliceId, password));
        // The stored bytes must equal the cipher's output for the text, so the column holds the
        // encrypted form, not the plain one.
        QCOMPARE(m_fixture.Bytes("SELECT PASSWORD FROM USERTABLE WHERE USERID = '" + m_aliceId + "'"),
                 StoredSecretCipher().EncryptText(password));
        CUserList users;
        QVERIFY(LoadUsers(users));
        QCOMPARE(users.FindUserById(m_aliceId)->GetPassword(), password);
    }

    void storePasswordRefusals_data()
    {
        QTest::addColumn<QString>("userId");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("status");
        QTest::newRow("empty identifier") << QString() << 8 << int(WriteStatus::NoItem);
        // "ALICE" stands for alice's real identifier, so only the length is at fault: 80
        // characters.
        QTest::newRow("longer than an account keeps") << "ALICE" << 80 << int(WriteStatus::TextTooLong);
        QTest::newRow("not an identifier") << "ABC' OR '1'='1" << 8 << int(WriteStatus::BadIdentifier);
    }

    void storePasswordRefusals()
    {
        TESSARIN_REQUIRE_SERVER();
        QFETCH(QString, userId);
        QFETCH(int, length);
        QFETCH(int, status);
        const std::string id = userId == "ALICE" ? m_aliceId : userId.toStdString();
        // A snapshot of every stored password as hex, to prove that a refusal writes nothing.
        const std::string before = m_fixture.Bytes("SELECT GROUP_CONCAT(HEX(PASSWORD)) FROM USERTABLE");
        const WriteResult refused = StorePassword(id, std::string(std::size_t(length), 'p'));
        QCOMPARE(int(refused.status), status);
        QCOMPARE(m_fixture.Bytes("SELECT GROUP_CONCAT(HEX(PASSWORD)) FROM USERTABLE"), before);
        // The longest password an account keeps is stored.
        QVERIFY(StorePassword(m_aliceId, std::string(79, 'p')));
    }

    // A quote in the account name and in the password works and injects nothing.
    void setServerPassword()
    {
        TESSARIN_REQUIRE_SERVER();
        const std::string name = "o'hara";
        const std::string oldPassword = "Old-pass-1";
        const std::string newPassword = "N'ew\\pa\"ss'); DROP USER 'Bob'@'%'; --";
        // SetServerPassword changes the signed-in account's own password, so the test signs in as
        // that account.
        safe().AddAccount(name, oldPassword);
        signInAs(name, oldPassword);
        QCOMPARE(SetServerPassword(name, newPassword).status, WriteStatus::Ok);
        QVERIFY(TestServer::CanSignIn(name, newPassword));
        QVERIFY(!TestServer::CanSignIn(name, oldPassword));
        // Bob can still sign in, so the statement text inside the new password did not run.
        QVERIFY(TestServer::CanSignIn("Bob", "Bob-pass-1"));
        // Another account's password is the server's to refuse.
        const WriteResult refused = SetServerPassword("Bob", "Taken-over-1");
        // The server refuses the change to another account and the store passes on its nonzero SQL
        // code.
        QCOMPARE(refused.status, WriteStatus::ServerError);
        QVERIFY(refused.sqlCode != 0);
        QVERIFY(TestServer::CanSignIn("Bob", "Bob-pass-1"));
        // No name: no statement.
        QCOMPARE(SetServerPassword("", "whatever").status, WriteStatus::NoItem);
    }

    void passwordPolicy_data()
    {
        QTest::addColumn<QString>("minLength");
        QTest::addColumn<QString>("flags");
        QTest::addColumn<int>("expectedMin");
        QTest::addColumn<bool>("letter");
        QTest::addColumn<bool>("bit1");
        QTest::addColumn<bool>("digit");

        // With no rows the minimum is 4 and no character class is needed.
        QTest::newRow("no rows") << QString() << QString() << 4 << false << false << false;
        // The rows fix the bit values: 4 sets digit, 3 sets letter and bit 1, 5 sets letter and
        // digit, so letter is 1, bit 1 is 2 and digit is 4.
        QTest::newRow("8 with a digit") << "8"
                                        << "4" << 8 << false << false << true;
        QTest::newRow("6 with letter and bit 1") << "6"
                                                 << "3" << 6 << true << true << false;
        QTest::newRow("10 with letter and digit") << "10"
                                                  << "5" << 10 << true << false << true;
        // Equal values are folded into one row by the union: read as the minimum only.
        QTest::newRow("1 and 1 fold") << "1"
                                      << "1" << 1 << false << false << false;
        QTest::newRow("0 and 0 fold") << "0"
                                      << "0" << 0 << false << false << false;
        // Without the first row the bit set is read as the minimum length.
        QTest::newRow("flags alone") << QString() << "5" << 5 << false << false << false;
        QTest::newRow("minimum alone") << "12" << QString() << 12 << false << false << false;
        // "1" and "01" are different strings, so the union keeps both rows and the flags read as
        // 1: letter only.
        QTest::newRow("leading zero keeps rows apart") << "1"
                                                       << "01" << 1 << true << false << false;
        // A minimum of 300 is read as 255.
        QTest::newRow("minimum beyond a byte") << "300"
                                               << "0" << 255 << false << false << false;
        // A minimum that is not a number reads as 0, while flag 4 still sets digit.
        QTest::newRow("not a number") << "many"
                                      << "4" << 0 << false << false << true;
    }

    void passwordPolicy()
    {
        TESSARIN_REQUIRE_SERVER();
        QFETCH(QString, minLength);
        QFETCH(QString, flags);
        QFETCH(int, expectedMin);
        QFETCH(bool, letter);
        QFETCH(bool, bit1);
        QFETCH(bool, digit);
        setPolicyRows(minLength, flags);
        const std::optional<CPwdPolicy> read = LoadPasswordPolicy();
        QVERIFY(read);
        const CPwdPolicy policy = *read;
        QCOMPARE(int(policy.minLength), expectedMin);
        // No row sets a maximum, so every case expects 0.
        QCOMPARE(int(policy.maxLength), 0);
        QCOMPARE(policy.needsLetter, letter);
        QCOMPARE(policy.policyBit1, bit1);
        QCOMPARE(policy.needsDigit, digit);
    }

    void policyOfEightWithDigit()
    {
        TESSARIN_REQUIRE_SERVER();
        setPolicyRows("8", "4");
        const CPwdPolicy policy = LoadPasswordPolicy().value();
        // Eight letters fail for lack of a digit; adding one digit passes.
        QVERIFY(!CheckPasswordPolicy(policy, "abcdefgh"));
        QVERIFY(CheckPasswordPolicy(policy, "abcdefg8"));
        // The check accepts an empty password under this policy.
        QVERIFY(CheckPasswordPolicy(policy, ""));
        QCOMPARE(DescribePasswordPolicy(policy),
                 std::string("Password must be at least 8 characters in length and at least one numberic "
                             "character."));
        // cleanup clears the rows too; clearing here keeps the policy from outliving the test if
        // cleanup is changed.
        setPolicyRows(QString(), QString());
    }

    // The account is dropped on the server while its session runs: the schema's
    // tables still answer (the server keeps the session's database rights), the
    // account details do not, and the session is told.
    void removedAccount()
    {
        TESSARIN_REQUIRE_SERVER();
        safe().AddAccount("leaver", "Leaver-pass-1");
        signInAs("leaver", "Leaver-pass-1");
        CUserList users;
        QVERIFY(LoadUsers(users));
        // The first item and the count are kept to show that the failed load below leaves the list
        // as it was.
        const CUserItem* first = users.GetAt(0);
        const std::size_t count = users.GetCount();
        QVERIFY(users.FindUserByName("leaver"));
        safe().Exec("DROP USER 'leaver'@'%'");

        // The account's rights are per table, which the server drops with the
        // account at once: the open session reads nothing more, and only the
        // user list tells the session about it.
        EventRecorder events;
        // The policy read fails without reporting any code.
        QVERIFY(!LoadPasswordPolicy());
        QVERIFY(events.Codes().empty());
        // The user list read fails and reports one code through the hook.
        QVERIFY(!LoadUsers(users));
        QCOMPARE(events.Codes(), std::vector<int> { 1142 });
        QCOMPARE(users.GetAt(0), first);
        QCOMPARE(users.GetCount(), count);
    }

    void lostConnection_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("user list") << "users";
        QTest::newRow("user groups") << "groups";
        QTest::newRow("administrator test") << "administrator";
        QTest::newRow("store password") << "store";
        QTest::newRow("server password") << "server";
        QTest::newRow("policy") << "policy";
    }

    void lostConnection()
    {
        TESSARIN_REQUIRE_SERVER();
        QFETCH(QString, operation);
        // Policy rows exist so the policy read would have something to return if the session were
        // alive.
        setPolicyRows("9", "5");
        CUserList users;
        QVERIFY(LoadUsers(users));
        const CUserItem* first = users.GetAt(0);
        const std::size_t count = users.GetCount();
        // A preset group identifier shows that the failed group load appends nothing.
        CUserItem groupsOf;
        groupsOf.AddGroupId("00000000000000AA");
        const std::string passwords = m_fixture.Bytes("SELECT GROUP_CONCAT(HEX(PASSWORD)) FROM USERTABLE");

        EventRecorder events;
        m_fixture.KillClientSessions();
        if (operation == "users") {
            QVERIFY(!LoadUsers(users));
        } else if (operation == "groups") {
            QVERIFY(!LoadUserGroups(m_aliceId, groupsOf));
        } else if (operation == "administrator") {
            QVERIFY(!IsServerAdministrator(ItemStoreFixture::kClientName));
        } else if (operation == "store") {
            const WriteResult failed = StorePassword(m_aliceId, "Lost-1");
            QCOMPARE(failed.status, WriteStatus::ServerError);
            // The write fails with ServerError and carries the same code the hook reports.
            QCOMPARE(failed.sqlCode, 2013);
        } else if (operation == "server") {
            QVERIFY(!SetServerPassword(ItemStoreFixture::kClientName, "Lost-1"));
        } else {
            QVERIFY(!LoadPasswordPolicy());
        }
        QCOMPARE(events.Codes(), std::vector<int> { 2013 });
        // After the failure the list, the groups, the stored passwords and the account all stay as
        // they were.
        QCOMPARE(users.GetAt(0), first);
        QCOMPARE(users.GetCount(), count);
        QCOMPARE(groupsOf.GetGroupIds(), std::vector<std::string> { "00000000000000AA" });
        QCOMPARE(m_fixture.Bytes("SELECT GROUP_CONCAT(HEX(PASSWORD)) FROM USERTABLE"), passwords);
        // Only the sessions were killed; the client account itself still signs in.
        QVERIFY(TestServer::CanSignIn(ItemStoreFixture::kClientName, ItemStoreFixture::kClientPassword));
        setPolicyRows(QString(), QString());
    }
};

QTEST_GUILESS_MAIN(TestUserStore)
#include "TestUserStore.moc"
