// Accounts, groups and policy of a safe, provisioned by CSafeAdmin and checked on the
// server: the account signs in as a client would, with exactly the grants it needs.

#include "FieldCodec.h"
#include "SafeAdmin.h"
#include "TestServer.h"
#include "security/StoredForms.h"

#include <QTest>
#include <cppconn/connection.h>
#include <cppconn/exception.h>
#include <cppconn/resultset.h>
#include <cppconn/statement.h>

namespace {

using Rows = std::vector<std::vector<std::string>>;

int64_t ServerAccounts(TestSafe& safe)
{
    return safe.QueryInt("SELECT COUNT(*) FROM mysql.user");
}

// What the server lets an account's own connection do with a statement.
bool Allowed(sql::Connection& connection, const std::string& statement)
{
    // Runs the statement on the account's connection and reports whether the server accepted it.
    // Every sql::SQLException becomes false, so a false result covers a denied privilege as much
    // as any other error the server raises.
    try {
        std::unique_ptr<sql::Statement> plain(connection.createStatement());
        // execute returns true when the statement produced a result set. Wrapping it in a
        // temporary unique_ptr frees it at once, before the next statement runs on the same
        // connection.
        if (plain->execute(statement))
            std::unique_ptr<sql::ResultSet>(plain->getResultSet());
        return true;
    } catch (const sql::SQLException&) {
        return false;
    }
}

// Sets only the name and password. Every other CNewUser field keeps its default until a test
// overrides it.
CNewUser NewUser(const std::string& name, const std::string& password)
{
    CNewUser user;
    user.name = name;
    user.password = password;
    return user;
}

} // namespace

// Qt Test runs each private slot as one test. A slot with a matching _data slot runs once for each
// row that _data slot adds.
class TestSafeAdmin : public QObject
{
    Q_OBJECT

private slots:
    // initTestCase runs once before the first test, so the server requirement is checked once for
    // the whole class.
    void initTestCase() { TESSARIN_REQUIRE_SERVER(); }

    void addedAccountSignsInWithExactlyItsGrants();
    void addedAccountRows();
    void upgradeRemovesPersonalMemberships();
    void namesAndPasswordsWithQuotes_data();
    void namesAndPasswordsWithQuotes();
    void refusedAccountsChangeNothing_data();
    void refusedAccountsChangeNothing();
    void permissionsAndDisabling();
    void setPasswordChangesBothPlaces();
    void deleteUserRemovesEverything();
    void groupsAndMembership();
    void groupRefusals();
    void policyRoundTrip_data();
    void policyRoundTrip();
    void policyRefusal_data();
    void policyRefusal();
    void dropSafeDropsItsAccounts();
};

void TestSafeAdmin::addedAccountSignsInWithExactlyItsGrants()
{
    // Provisions the account through the test safe, then signs in with the same name and password
    // a client would use.
    TestSafe safe;
    safe.AddAccount("grantee", "Grantee-pw1");

    auto client = TestServer::ConnectAs("grantee", "Grantee-pw1");
    QVERIFY(client);
    std::unique_ptr<sql::Statement> statement(client->createStatement());
    // The grants are read over the account's own connection, so they show what the server gives
    // that account itself.
    std::unique_ptr<sql::ResultSet> grants(statement->executeQuery("SHOW GRANTS FOR CURRENT_USER()"));
    std::vector<std::string> lines;
    while (grants->next())
        lines.push_back(grants->getString(1).asStdString());
    QVERIFY(!lines.empty());
    // rfind with start position 0 is a prefix check. The first grant line must give USAGE on all
    // databases to the account at host %, which is no global right beyond signing in.
    QVERIFY(lines[0].rfind("GRANT USAGE ON *.* TO `grantee`@`%`", 0) == 0);
    // Rights per table, never on the whole schema.
    for (const std::string& line : lines)
        QVERIFY2(line.find("`tessarindb`.*") == std::string::npos, line.c_str());

    // From here each statement runs as the account, and only acceptance is checked. The deletes
    // and most updates match only rows named 'none', so an accepted statement leaves existing rows
    // alone.
    client->setSchema("TESSARINDB");
    QVERIFY(Allowed(*client, "SELECT * FROM USERTABLE"));
    QVERIFY(Allowed(*client, "SELECT * FROM MYSQL.USER_INFO"));
    QVERIFY(Allowed(*client, "UPDATE APPPREFTABLE SET SORTINFO = 3"));
    QVERIFY(Allowed(*client, "DELETE FROM RECORDTABLE WHERE RECORDID = 'none'"));
    QVERIFY(Allowed(*client, "REPLACE INTO CUSTOMICONTABLE VALUES (9999, 'x')"));
    QVERIFY(Allowed(*client, "INSERT INTO EVENTLOGGERTABLE VALUES ('n', 'a', 'd', NOW(), 'grantee', 'h')"));
    QVERIFY(Allowed(*client, "UPDATE USERTABLE SET PASSWORD = PASSWORD WHERE USERID = 'none'"));
    // The account may read the safe's tables and mysql.user_info, but it may not read mysql.user
    // or drop or create tables.
    QVERIFY(!Allowed(*client, "SELECT COUNT(*) FROM MYSQL.USER"));
    QVERIFY(!Allowed(*client, "DROP TABLE EVENTLOGGERTABLE"));
    QVERIFY(!Allowed(*client, "CREATE TABLE X (A INT)"));
    // An account cannot raise its own rights, add accounts, touch the master
    // password or rewrite the audit trail.
    QVERIFY(!Allowed(*client, "UPDATE USERTABLE SET RECORDPERMISSION = 7"));
    // Each refusal pins a grant the account lacks: deleting from the account table, writing
    // DATABASEINFOTABLE, and any change to EVENTLOGGERTABLE other than the INSERT accepted above.
    QVERIFY(!Allowed(*client, "DELETE FROM USERTABLE WHERE USERID = 'none'"));
    QVERIFY(!Allowed(*client, "UPDATE DATABASEINFOTABLE SET VALUE = '' WHERE NAME = 'none'"));
    QVERIFY(!Allowed(*client, "DELETE FROM DATABASEINFOTABLE WHERE NAME = 'none'"));
    QVERIFY(!Allowed(*client, "DELETE FROM EVENTLOGGERTABLE WHERE NAME = 'none'"));
    QVERIFY(!Allowed(*client, "UPDATE EVENTLOGGERTABLE SET NAME = 'x' WHERE NAME = 'none'"));
    // The client changes its own password with this very statement.
    QVERIFY(Allowed(*client, "SET PASSWORD FOR 'grantee' = PASSWORD('Grantee-pw2')"));
    // A fresh connection with the new password shows that SET PASSWORD changed the server account
    // itself.
    QVERIFY(TestServer::ConnectAs("grantee", "Grantee-pw2"));
}

void TestSafeAdmin::addedAccountRows()
{
    // The first value is the key text group names are encrypted with, as the CTextCipher
    // comparison in groupsAndMembership shows.
    TestSafe safe({ "Master-1", std::nullopt });
    safe.AddGroup("Finance");
    CNewUser user = NewUser("carol", "Carol-pw-1");
    // Traced through the row check below: the four column values join to "2139". So the first
    // value lands in RECORDPERMISSION (3), the second in TYPEPERMISSION (1), the third in
    // GROUPPERMISSION (2) and the fourth in DATAPERMISSION (9).
    user.permissions = { 3, 1, 2, 9 };
    user.canChangePassword = false;
    user.fullName = "Carol Example";
    user.description = "Accounts";
    user.email = "carol@example.com";
    user.phone = "+1 555 0100";
    user.groups = { "Finance" };
    // AddUser is called on safe.Safe() directly rather than through AddAccount, so every field set
    // above reaches it. It returns the new account's identifier.
    const std::string id = safe.Safe().AddUser(user);
    safe.Admin().UseSafe();

    // compare(0, 14, ...) returns 0 only when the first fourteen characters are all '0'. The
    // identifier must be sixteen characters long and fail that match.
    QCOMPARE(id.size(), size_t(16));
    QVERIFY(id.compare(0, 14, "00000000000000") != 0);
    const Rows rows = safe.QueryRows("SELECT USERID, USERNAME, PASSWORD, PLATFORMNAME, GROUPPERMISSION, "
                                     "TYPEPERMISSION, RECORDPERMISSION, DATAPERMISSION, CANCHANGEPASSWORD, "
                                     "ISACCOUNTDISABLED FROM USERTABLE WHERE USERNAME = 'carol'");
    QCOMPARE(rows.size(), size_t(1));
    QCOMPARE(rows[0][0], id);
    // The stored password is compared as text against a fresh StoredSecretCipher encryption. The
    // cipher must therefore give the same output for the same input on every call.
    QCOMPARE(rows[0][2], StoredSecretCipher().EncryptText("Carol-pw-1"));
    QVERIFY(rows[0][3].find("Standalone") != std::string::npos);
    QCOMPARE(rows[0][4] + rows[0][5] + rows[0][6] + rows[0][7], std::string("2139"));
    // Both flags read back as 0: canChangePassword was set false above, and a new account starts
    // enabled.
    QCOMPARE(rows[0][8] + rows[0][9], std::string("00"));

    // The identifier is bound through the ? placeholder rather than spliced into the statement.
    const Rows prefs
        = safe.QueryRows("SELECT USERNAME, CURRENTTYPE, CURRENTCATEGORY, SORTINFO, SHOWDETAILPANE, "
                         "DETAILPANEWIDTH, AUTOLOCK, SLEEPMINUTES, MAXSLEEPMINUTES, PWDGENFLAG, "
                         "HINTQNO, LASTVIEW, LOGINATTEMPTCOUNT, EXPORTIMPORTTIP, BACKUPRESTORETIP, "
                         "ROWCOLOR FROM APPPREFTABLE WHERE USERID = ?",
                         { id });
    QCOMPARE(prefs.size(), size_t(1));
    // These are the new account's preference values as strings, in column order. Any change to the
    // defaults AddUser writes needs this list changed with it.
    const std::vector<std::string> expected = { "carol",
                                                "000000000000FFFF",
                                                "000000000000FFFF",
                                                "65539",
                                                "1",
                                                "250",
                                                "1",
                                                "10",
                                                "60",
                                                "-1",
                                                "-1",
                                                "0",
                                                "0",
                                                "65537",
                                                "65537",
                                                "16777215" };
    QCOMPARE(prefs[0], expected);

    // Contact details go to mysql.user_info, keyed by account name, not to USERTABLE.
    const Rows details = safe.QueryRows("SELECT FULL_NAME, DESCRIPTION, EMAIL, CONTACT_INFORMATION FROM "
                                        "mysql.user_info WHERE USER = 'carol'");
    QCOMPARE(details.size(), size_t(1));
    QCOMPARE(details[0],
             (std::vector<std::string> { "Carol Example", "Accounts", "carol@example.com", "+1 555 0100" }));

    // The personal group carries the account's identifier, which is how clients reach
    // it: the account's membership rows name only the other groups.
    const Rows personal
        = safe.QueryRows("SELECT NAME, RECORDPERMISSION FROM GROUPTABLE WHERE UID = ?", { id });
    QCOMPARE(personal.size(), size_t(1));
    // The personal group's name is stored in the form safe.Encode produces, not as plain text.
    QCOMPARE(personal[0][0], safe.Encode("Personal-carol"));
    const Rows groups = safe.QueryRows("SELECT GROUPID FROM USERGROUPTABLE WHERE USERID = ?", { id });
    // GroupId turns a group name into the identifier stored in USERGROUPTABLE.
    QCOMPARE(groups, Rows { { safe.Safe().GroupId("Finance") } });
}

// A safe made by an earlier version holds a row that makes each account a member
// of its own personal group; the upgrade removes exactly those rows, and the
// listings show the personal group once before and after.
void TestSafeAdmin::upgradeRemovesPersonalMemberships()
{
    TestSafe safe;
    safe.AddGroup("Finance");
    // AddAccount takes permissions and group names after the password. This account joins Finance,
    // and the next one joins no group.
    const std::string mia = safe.AddAccount("mia", "mia-pw-1", { 7, 0, 0, 0 }, { "Finance" });
    const std::string ned = safe.AddAccount("ned", "ned-pw-1");
    // Recreates the old layout by hand. The row's group identifier equals the account's own
    // identifier, which is also the UID of the account's personal group.
    for (const std::string& id : { mia, ned })
        safe.Exec("INSERT INTO USERGROUPTABLE VALUES('" + id + "', '" + id + "')");

    // Returns the groups ListUsers reports for an exact name match, or an empty list when no such
    // account is listed.
    const auto listed = [&safe](const std::string& name) {
        for (const CUserInfo& user : safe.Safe().ListUsers()) {
            if (user.name == name)
                return user.groups;
        }
        return std::vector<std::string>();
    };
    // Returns the members ListGroups reports for an exact group name, or an empty list when the
    // group is not listed.
    const auto members = [&safe](const std::string& group) {
        for (const CGroupInfo& info : safe.Safe().ListGroups()) {
            if (info.name == group)
                return info.members;
        }
        return std::vector<std::string>();
    };
    // QCOMPARE on vectors checks order as well, so the listing must put the personal group before
    // Finance.
    const std::vector<std::string> miasGroups = { "Personal-mia", "Finance" };
    // Checked while the extra rows still exist: the personal group appears once, not twice.
    QCOMPARE(listed("mia"), miasGroups);
    QCOMPARE(members("Personal-mia"), std::vector<std::string> { "mia" });

    // Upgrade returns the number of rows it removed. Here that is one row per account, two in all.
    QCOMPARE(safe.Safe().Upgrade(), int64_t(2));
    // GROUPID = USERID matches only the rows inserted above, because real memberships point at
    // other groups.
    QCOMPARE(safe.QueryInt("SELECT COUNT(*) FROM USERGROUPTABLE WHERE GROUPID = USERID"), 0);
    QCOMPARE(safe.QueryRows("SELECT GROUPID FROM USERGROUPTABLE WHERE USERID = ?", { mia }),
             Rows { { safe.Safe().GroupId("Finance") } });
    QCOMPARE(listed("mia"), miasGroups);
    // An account with no other group still lists its personal group, now reached through the
    // group's UID alone.
    QCOMPARE(listed("ned"), std::vector<std::string> { "Personal-ned" });
    QCOMPARE(members("Personal-mia"), std::vector<std::string> { "mia" });
    QCOMPARE(members("Finance"), std::vector<std::string> { "mia" });
    // A second run finds nothing left to remove and returns 0.
    QCOMPARE(safe.Safe().Upgrade(), int64_t(0));
}

void TestSafeAdmin::namesAndPasswordsWithQuotes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    // Each row pairs a name and a password that must reach SQL as data. The rows cover single
    // quotes, text that would alter a statement if spliced into it, a double quote with a
    // backslash, and letters outside ASCII.
    QTest::newRow("quote in both") << "o'brien"
                                   << "it's-me-1";
    QTest::newRow("injection attempt") << "x' OR '1'='1"
                                       << "pw'); DROP USER root; --";
    QTest::newRow("double quote and backslash") << "say \"hi\""
                                                << "back\\slash\"1";
    QTest::newRow("Windows-1252 letters")
        << QString::fromUtf8("Jos\u00e9 M\u00fcller") << QString::fromUtf8("\u00e9t\u00e9-2024\u20ac");
}

void TestSafeAdmin::namesAndPasswordsWithQuotes()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    // Texts are Windows-1252 bytes; these all fit Latin-1 except the euro sign.
    const std::string account = name.toLatin1().toStdString();
    std::string secret = password.toLatin1().toStdString();
    // toLatin1 writes '?' for U+20AC. In the one row with a euro sign it is the last character, so
    // that byte becomes 0x80, the euro's Windows-1252 code.
    if (password.contains(QChar(0x20AC)))
        secret.back() = '\x80';

    TestSafe safe;
    // Counted first so the checks below are relative to accounts already on the server.
    const int64_t before = ServerAccounts(safe);
    const std::string id = safe.AddAccount(account, secret);
    QCOMPARE(ServerAccounts(safe), before + 1);
    // The name reads back byte for byte, with no escaping left in the stored text.
    QCOMPARE(safe.QueryRows("SELECT USERNAME FROM USERTABLE WHERE USERID = ?", { id })[0][0], account);
    QCOMPARE(safe.QueryInt("SELECT COUNT(*) FROM mysql.user WHERE User = ? AND Host = '%'", { account }), 1);
    // Signing in with the same bytes shows the password reached the server unchanged.
    QVERIFY(TestServer::ConnectAs(account, secret));
    QCOMPARE(safe.Decode(safe.QueryRows("SELECT NAME FROM GROUPTABLE WHERE UID = ?", { id })[0][0]),
             "Personal-" + account);

    // The new password ends in a quote and a digit, so the change path must carry quotes too.
    safe.Safe().SetUserPassword(account, secret + "'2");
    QVERIFY(TestServer::ConnectAs(account, secret + "'2"));
    safe.Safe().DeleteUser(account);
    QCOMPARE(ServerAccounts(safe), before);
    // After the delete, root is still present once, including for the row whose password text
    // contains DROP USER root.
    QCOMPARE(safe.QueryInt("SELECT COUNT(*) FROM mysql.user WHERE User = 'root'"), 1);
}

void TestSafeAdmin::refusedAccountsChangeNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("record");
    QTest::addColumn<QString>("group");
    // AddUser must refuse every row with CAdminError. The cases are malformed names, names
    // colliding with an existing account, reserved names, passwords the policy refuses, a record
    // permission of 8, and an unknown group.
    QTest::newRow("empty name") << ""
                                << "pw-12345" << 7 << "";
    QTest::newRow("sixteen characters") << "abcdefghijklmnop"
                                        << "pw-12345" << 7 << "";
    QTest::newRow("wildcard") << "al%"
                              << "pw-12345" << 7 << "";
    QTest::newRow("backslash") << "a\\b"
                               << "pw-12345" << 7 << "";
    QTest::newRow("control character") << "a\tb"
                                       << "pw-12345" << 7 << "";
    QTest::newRow("same name in other case") << "ALICE"
                                             << "pw-12345" << 7 << "";
    // The underscore here would match alice if the name were used as a LIKE pattern. It is refused
    // like the upper-case ALICE row.
    QTest::newRow("underscore matching an account") << "al_ce"
                                                    << "pw-12345" << 7 << "";
    QTest::newRow("server account") << "root"
                                    << "pw-12345" << 7 << "";
    QTest::newRow("built-in account") << "administrator"
                                      << "pw-12345" << 7 << "";
    QTest::newRow("empty password") << "dave"
                                    << "" << 7 << "";
    // Under the policy {6, 4} set by the test, "short" has five characters, one under the minimum.
    QTest::newRow("password against policy") << "dave"
                                             << "short" << 7 << "";
    // "longenough" meets the length but has no digit, which flag 4 requires, as policyRefusal's
    // "no digit" row shows.
    QTest::newRow("password without digit") << "dave"
                                            << "longenough" << 7 << "";
    QTest::newRow("permission out of range") << "dave"
                                             << "pw-12345" << 8 << "";
    QTest::newRow("unknown group") << "dave"
                                   << "pw-12345" << 7 << "Nowhere";
}

void TestSafeAdmin::refusedAccountsChangeNothing()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(int, record);
    QFETCH(QString, group);
    // The account added next gives the case and underscore rows an existing name to collide with.
    TestSafe safe({ "", CPasswordPolicy { 6, 4 } });
    safe.AddAccount("alice", "alice-pw-1");
    // All three counts are taken after that account exists, and each must be unchanged after the
    // refused call.
    const int64_t accounts = ServerAccounts(safe);
    const int64_t rows = safe.QueryInt("SELECT COUNT(*) FROM USERTABLE");
    const int64_t groups = safe.QueryInt("SELECT COUNT(*) FROM GROUPTABLE");

    CNewUser user = NewUser(name.toStdString(), password.toStdString());
    user.permissions.record = record;
    // Only the unknown-group row names a group; every other row leaves groups empty.
    if (!group.isEmpty())
        user.groups = { group.toStdString() };
    // The counts below would catch a server account, a USERTABLE row or a personal group left
    // behind by a partial add.
    QVERIFY_THROWS_EXCEPTION(CAdminError, safe.Safe().AddUser(user));
    safe.Admin().UseSafe();
    QCOMPARE(ServerAccounts(safe), accounts);
    QCOMPARE(safe.QueryInt("SELECT COUNT(*) FROM USERTABLE"), rows);
    QCOMPARE(safe.QueryInt("SELECT COUNT(*) FROM GROUPTABLE"), groups);
    // No contact row exists for anyone but the first account, so a refused add writes none.
    QCOMPARE(safe.QueryInt("SELECT COUNT(*) FROM mysql.user_info WHERE USER <> 'alice'"), 0);
}

void TestSafeAdmin::permissionsAndDisabling()
{
    TestSafe safe;
    // In the order traced in addedAccountRows, record, type and group are 7 and data is 63.
    const std::string id = safe.AddAccount("erin", "erin-pw-1", { 7, 7, 7, 63 });
    // Only record, data and canChangePassword are set. The row check shows type and group keep 7,
    // so fields left unset leave their columns as they were.
    CPermissionChange change;
    change.record = 1;
    change.data = 0x20;
    change.canChangePassword = false;
    safe.Safe().SetPermissions("erin", change);
    // The row is re-read on each call, in the order record, type, group, data, can-change-password
    // and disabled.
    const auto row = [&] {
        return safe.QueryRows("SELECT RECORDPERMISSION, TYPEPERMISSION, GROUPPERMISSION, DATAPERMISSION, "
                              "CANCHANGEPASSWORD, ISACCOUNTDISABLED FROM USERTABLE WHERE USERID = ?",
                              { id })[0];
    };
    QCOMPARE(row(), (std::vector<std::string> { "1", "7", "7", "32", "0", "0" }));

    safe.Safe().SetDisabled("erin", true);
    QCOMPARE(row()[5], std::string("1"));
    safe.Safe().SetDisabled("ERIN", false); // clients find accounts regardless of case
    QCOMPARE(row()[5], std::string("0"));

    CPermissionChange invalid;
    invalid.data = 64;
    // Data 63 was accepted above and 64 is refused. An empty change and an unknown account are
    // refused as well.
    QVERIFY_THROWS_EXCEPTION(CAdminError, safe.Safe().SetPermissions("erin", invalid));
    QVERIFY_THROWS_EXCEPTION(CAdminError, safe.Safe().SetPermissions("erin", {}));
    QVERIFY_THROWS_EXCEPTION(CAdminError, safe.Safe().SetDisabled("nobody", true));
    // After three refusals the row is unchanged, so a refused call writes nothing.
    QCOMPARE(row(), (std::vector<std::string> { "1", "7", "7", "32", "0", "0" }));
}

void TestSafeAdmin::setPasswordChangesBothPlaces()
{
    // Policy {8, 0} sets a minimum of eight characters and no character-class flags, so "short"
    // fails on length alone.
    TestSafe safe({ "", CPasswordPolicy { 8, 0 } });
    const std::string id = safe.AddAccount("frank", "frank-pw-1");
    safe.Safe().SetUserPassword("frank", "frank-pw-2");
    QVERIFY(TestServer::ConnectAs("frank", "frank-pw-2"));
    // A refused sign-in surfaces as sql::SQLException from ConnectAs, so the old password no
    // longer works.
    QVERIFY_THROWS_EXCEPTION(sql::SQLException, TestServer::ConnectAs("frank", "frank-pw-1"));
    // The second place is USERTABLE, which now holds the cipher output for the new password.
    QCOMPARE(safe.QueryRows("SELECT PASSWORD FROM USERTABLE WHERE USERID = ?", { id })[0][0],
             StoredSecretCipher().EncryptText("frank-pw-2"));

    QVERIFY_THROWS_EXCEPTION(CAdminError, safe.Safe().SetUserPassword("frank", "short"));
    // The refused change left the server password as it was.
    QVERIFY(TestServer::ConnectAs("frank", "frank-pw-2"));
    QVERIFY_THROWS_EXCEPTION(CAdminError, safe.Safe().SetUserPassword("Administrator", "long-enough-1"));
}

void TestSafeAdmin::deleteUserRemovesEverything()
{
    TestSafe safe;
    safe.AddGroup("Shared");
    const std::string id = safe.AddAccount("gina", "gina-pw-1", { 7, 7, 7, 63 }, { "Shared" });
    const std::string other = safe.AddAccount("hank", "hank-pw-1", { 7, 7, 7, 63 }, { "Shared" });
    // The record's third value is this account's identifier. The other account's recently-viewed
    // row points at that record, so the delete must follow both links.
    safe.Exec("INSERT INTO RECORDTABLE VALUES('00DD00DD00DD00DD', '0000000000000000', '" + id
              + "', 'mine', '', '', '', '', '', '', '', '', '', '', 0, 0, 0)");
    safe.Exec("INSERT INTO RECENTLYVIEWEDTABLE VALUES('" + other + "', '00DD00DD00DD00DD')");

    safe.Safe().DeleteUser("gina");
    QVERIFY_THROWS_EXCEPTION(sql::SQLException, TestServer::ConnectAs("gina", "gina-pw-1"));
    QCOMPARE(safe.QueryInt("SELECT COUNT(*) FROM mysql.user WHERE User = 'gina'"), 0);
    QCOMPARE(safe.QueryInt("SELECT COUNT(*) FROM mysql.user_info WHERE USER = 'gina'"), 0);
    // All three tables are keyed by USERID. GROUPTABLE is checked on its own because it keys the
    // personal group by UID.
    for (const char* table : { "USERTABLE", "APPPREFTABLE", "USERGROUPTABLE" })
        QCOMPARE(safe.QueryInt(std::string("SELECT COUNT(*) FROM ") + table + " WHERE USERID = '" + id + "'"),
                 0);
    QCOMPARE(safe.QueryInt("SELECT COUNT(*) FROM GROUPTABLE WHERE UID = '" + id + "'"), 0);
    // Both counts cover whole tables: the account's record and the other account's view of it are
    // gone.
    QCOMPARE(safe.QueryInt("SELECT COUNT(*) FROM RECORDTABLE"), 0);
    QCOMPARE(safe.QueryInt("SELECT COUNT(*) FROM RECENTLYVIEWEDTABLE"), 0);
    // The other member and the shared group stay.
    QCOMPARE(safe.QueryInt("SELECT COUNT(*) FROM USERGROUPTABLE WHERE USERID = '" + other + "'"), 1);
    QVERIFY(TestServer::ConnectAs("hank", "hank-pw-1"));

    // Deleting the same name again is refused, and so is deleting the built-in Administrator.
    QVERIFY_THROWS_EXCEPTION(CAdminError, safe.Safe().DeleteUser("gina"));
    QVERIFY_THROWS_EXCEPTION(CAdminError, safe.Safe().DeleteUser("Administrator"));
}

void TestSafeAdmin::groupsAndMembership()
{
    TestSafe safe({ "Group-Master", std::nullopt });
    const std::string user = safe.AddAccount("ivy", "ivy-pw-1");
    // AddGroup's extra arguments land in RECORDPERMISSION (5) and GROUPPERMISSIONPREVAILS (1). The
    // call returns the group's identifier.
    const std::string group = safe.AddGroup("Operations", 5, true);
    const Rows rows = safe.QueryRows(
        "SELECT NAME, RECORDPERMISSION, GROUPPERMISSIONPREVAILS FROM GROUPTABLE WHERE UID = ?", { group });
    // The stored name equals CTextCipher under the safe's key text, so the same name always
    // encrypts to the same stored text.
    QCOMPARE(rows[0],
             (std::vector<std::string> { CTextCipher("Group-Master").EncryptText("Operations"), "5", "1" }));

    safe.Safe().AddMember("Operations", "ivy");
    safe.Safe().AddMember("Operations", "ivy"); // already a member: nothing more
    QCOMPARE(safe.QueryInt("SELECT COUNT(*) FROM USERGROUPTABLE WHERE GROUPID = '" + group + "'"), 1);
    safe.Safe().RemoveMember("Operations", "ivy");
    QCOMPARE(safe.QueryInt("SELECT COUNT(*) FROM USERGROUPTABLE WHERE GROUPID = '" + group + "'"), 0);
    // Removing an account that is not a member is refused.
    QVERIFY_THROWS_EXCEPTION(CAdminError, safe.Safe().RemoveMember("Operations", "ivy"));

    // The group's identifier goes in the same column that held an account's identifier in
    // deleteUserRemovesEverything.
    safe.Exec("INSERT INTO RECORDTABLE VALUES('00EE00EE00EE00EE', '0000000000000000', '" + group
              + "', 'x', '', '', '', '', '', '', '', '', '', '', 0, 0, 0)");
    // Deleting the group also deletes the record tied to it.
    safe.Safe().DeleteGroup("Operations");
    QCOMPARE(safe.QueryInt("SELECT COUNT(*) FROM GROUPTABLE WHERE UID = '" + group + "'"), 0);
    QCOMPARE(safe.QueryInt("SELECT COUNT(*) FROM RECORDTABLE"), 0);
    // The account has no memberships left but keeps its personal group, the GROUPTABLE row whose
    // UID is its own identifier.
    QCOMPARE(safe.QueryInt("SELECT COUNT(*) FROM USERGROUPTABLE WHERE USERID = '" + user + "'"), 0);
    QCOMPARE(safe.QueryInt("SELECT COUNT(*) FROM GROUPTABLE WHERE UID = '" + user + "'"), 1);
}

void TestSafeAdmin::groupRefusals()
{
    TestSafe safe({ "Group-Master", std::nullopt });
    safe.AddAccount("jack", "jack-pw-1");
    safe.AddAccount("kate", "kate-pw-1");
    safe.AddGroup("Team");
    // Counted after Team exists, so none of the refusals below may add a row.
    const int64_t groups = safe.QueryInt("SELECT COUNT(*) FROM GROUPTABLE");
    QVERIFY_THROWS_EXCEPTION(CAdminError, safe.AddGroup("Team"));
    // Refused in turn: a name taken as Team, a name in the Personal- form personal groups use, an
    // empty name, an overlong name and a record permission of 8.
    QVERIFY_THROWS_EXCEPTION(CAdminError, safe.AddGroup("Personal-mine"));
    QVERIFY_THROWS_EXCEPTION(CAdminError, safe.AddGroup(""));
    QVERIFY_THROWS_EXCEPTION(CAdminError, safe.AddGroup(std::string(241, 'g'))); // 256 bytes stored
    QVERIFY_THROWS_EXCEPTION(CAdminError, safe.AddGroup("Bad", 8));
    QCOMPARE(safe.QueryInt("SELECT COUNT(*) FROM GROUPTABLE"), groups);
    safe.AddGroup("team"); // names are case-sensitive, as in the clients
    // Personal groups cannot be deleted, and members cannot be added or removed through these
    // calls, even by the group's own account.
    QVERIFY_THROWS_EXCEPTION(CAdminError, safe.Safe().DeleteGroup("Personal-jack"));
    QVERIFY_THROWS_EXCEPTION(CAdminError, safe.Safe().AddMember("Personal-jack", "kate"));
    QVERIFY_THROWS_EXCEPTION(CAdminError, safe.Safe().RemoveMember("Personal-jack", "jack"));
    // An unknown group and an unknown account are both refused.
    QVERIFY_THROWS_EXCEPTION(CAdminError, safe.Safe().AddMember("Nowhere", "kate"));
    QVERIFY_THROWS_EXCEPTION(CAdminError, safe.Safe().AddMember("Team", "nobody"));
}

void TestSafeAdmin::policyRoundTrip_data()
{
    QTest::addColumn<int>("minLength");
    QTest::addColumn<int>("flags");
    // Rows with equal values exercise the UNION below, where matching rows would merge.
    QTest::newRow("length and both flags") << 8 << 5;
    QTest::newRow("equal values") << 1 << 1;
    QTest::newRow("equal values, letter and bit 1") << 3 << 3;
    QTest::newRow("no minimum") << 0 << 4;
    QTest::newRow("nothing") << 0 << 0;
}

void TestSafeAdmin::policyRoundTrip()
{
    QFETCH(int, minLength);
    QFETCH(int, flags);
    TestSafe safe;
    safe.Safe().SetPolicy({ minLength, flags });
    // Read back exactly as the clients do; equal values must not fold into one row.
    const Rows rows
        = safe.QueryRows("SELECT VALUE FROM DATABASEINFOTABLE WHERE NAME='PASSWDPOLICYMINLENGTH' UNION "
                         "SELECT VALUE FROM DATABASEINFOTABLE WHERE NAME='PASSWDPOLICYCHARSETFLAG'");
    QCOMPARE(rows.size(), size_t(2));
    QCOMPARE(std::atoi(rows[0][0].c_str()), minLength);
    QCOMPARE(std::atoi(rows[1][0].c_str()), flags);
    const CPasswordPolicy loaded = safe.Safe().LoadPolicy();
    QCOMPARE(loaded.minLength, minLength);
    QCOMPARE(loaded.charsetFlags, flags);
    // A minimum length of 80 and a flag value of 8 are both refused.
    QVERIFY_THROWS_EXCEPTION(CAdminError, safe.Safe().SetPolicy({ 80, 0 }));
    QVERIFY_THROWS_EXCEPTION(CAdminError, safe.Safe().SetPolicy({ 4, 8 }));
}

void TestSafeAdmin::policyRefusal_data()
{
    QTest::addColumn<int>("minLength");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("refusal");
    // The refusal texts are compared exactly, spelling included, against what PolicyRefusal
    // returns.
    const QString atLeast8 = "Password must be at least 8 characters in length";
    // An empty expected text means no refusal, because the test maps a std::nullopt result to "".
    QTest::newRow("passes") << 8 << 5 << "abcd1234"
                            << "";
    // Flags 0 check length only, flag 4 asks for a digit, flag 1 for a letter, and 5 (4 + 1) for
    // both. "........" has neither.
    QTest::newRow("too short") << 8 << 0 << "abc" << atLeast8;
    QTest::newRow("no digit") << 8 << 4 << "abcdefgh" << atLeast8 + " and at least one numberic character.";
    QTest::newRow("no letter") << 8 << 1 << "12345678" << atLeast8 + " with at least one alpha character.";
    QTest::newRow("both") << 8 << 5 << "........"
                          << atLeast8 + " with at least one alpha and one numberic character.";
}

void TestSafeAdmin::policyRefusal()
{
    QFETCH(int, minLength);
    QFETCH(int, flags);
    QFETCH(QString, password);
    QFETCH(QString, refusal);
    // PolicyRefusal works on a policy and a password alone, with no safe or server involved.
    const auto result = PolicyRefusal({ minLength, flags }, password.toStdString());
    QCOMPARE(QString::fromStdString(result.value_or("")), refusal);
}

void TestSafeAdmin::dropSafeDropsItsAccounts()
{
    TestSafe safe;
    safe.AddAccount("leo", "leo-pw-1");
    // Counted with the safe's one added account still present.
    const int64_t accounts = ServerAccounts(safe);
    safe.Drop();
    QVERIFY(!safe.Admin().SafeExists());
    // Dropping the safe removes its account from the server, so the count falls by exactly one
    // while root stays.
    QCOMPARE(ServerAccounts(safe), accounts - 1);
    QCOMPARE(safe.QueryInt("SELECT COUNT(*) FROM mysql.user WHERE User = 'root'"), 1);
    // Drop must also return without throwing once the safe is gone.
    safe.Drop(); // nothing left to drop
}

// QTEST_GUILESS_MAIN provides main with a QCoreApplication. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestSafeAdmin)
#include "TestSafeAdmin.moc"
