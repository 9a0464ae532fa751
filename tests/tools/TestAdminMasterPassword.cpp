// Changing the master password: every text of the safe is stored again under the new
// key, and every refusal leaves the safe exactly as it was.

#include "FieldCodec.h"
#include "MasterPassword.h"
#include "SafeSeeder.h"
#include "TestServer.h"
#include "security/StoredForms.h"

#include <QTest>
#include <cppconn/connection.h>
#include <map>

namespace {

// Every stored byte string of the safe's text columns, the attachment data and the
// DBPASSWORD row, by "TABLE.COLUMN key".
using Snapshot = std::map<std::string, std::string>;

// One table's key column and the text columns whose stored bytes a snapshot records.
struct CTextColumns
{
    const char* table;
    // The column whose value identifies a row in snapshot keys; for DATABASEINFOTABLE this is the
    // row's NAME.
    const char* key;
    std::vector<std::string> columns;
};

// Appends FIELD1 to FIELD10 to the given names, so { "NAME" } becomes NAME, FIELD1, …, FIELD10.
std::vector<std::string> Fields(std::vector<std::string> first = {})
{
    for (int i = 1; i <= 10; ++i)
        first.push_back("FIELD" + std::to_string(i));
    return first;
}

const std::vector<CTextColumns>& TextColumns()
{
    // Built once, on first use. RECORDTABLE adds NOTE to its ten fields, and DATABASEINFOTABLE
    // contributes the VALUE of every named row, DBPASSWORD included.
    static const std::vector<CTextColumns> columns = {
        { "TYPETABLE", "UID", Fields({ "NAME" }) },
        { "GROUPTABLE", "UID", { "NAME" } },
        { "RECORDTABLE", "RECORDID",
          [] {
              auto list = Fields();
              list.push_back("NOTE");
              return list;
          }() },
        { "CUSTOMTYPETABLE", "RECORDID", Fields() },
        { "ATTACHMENTTABLE", "RECORDID", { "ATTACHMENTNAME", "ENCRYPTIONKEY", "DATA" } },
        { "DATABASEINFOTABLE", "NAME", { "VALUE" } },
    };
    return columns;
}

// Runs one query per column and keys each value by table, column and row key, for example
// "RECORDTABLE.NOTE 17". Two snapshots then compare entry by entry, and a changed, added or lost
// row shows up.
Snapshot Take(TestSafe& safe)
{
    Snapshot snapshot;
    for (const auto& table : TextColumns()) {
        for (const auto& column : table.columns) {
            const auto rows
                = safe.QueryRows(std::string("SELECT ") + table.key + ", " + column + " FROM " + table.table);
            for (const auto& row : rows)
                snapshot[std::string(table.table) + "." + column + " " + row[0]] = row[1];
        }
    }
    return snapshot;
}

bool IsFieldCipherColumn(const std::string& where)
{
    // Leaves out every DATABASEINFOTABLE entry and the attachment DATA column, which the tests
    // check separately. rfind at 0 is a prefix test, and the space after DATA limits the match to
    // that one column.
    return where.rfind("DATABASEINFOTABLE.", 0) != 0 && where.rfind("ATTACHMENTTABLE.DATA ", 0) != 0;
}

// The plain texts of a snapshot under a master password; every text must round-trip.
Snapshot Decoded(const Snapshot& stored, const std::string& masterPassword)
{
    // One codec for all entries, keyed by the given master password.
    const CFieldCodec codec(masterPassword);
    Snapshot plain;
    for (const auto& [where, bytes] : stored) {
        if (!IsFieldCipherColumn(where))
            continue;
        // DecodeStrict gives nothing for bytes that do not decode; this becomes an exception
        // naming the entry, instead of a wrong text kept silently.
        const auto text = codec.DecodeStrict(bytes);
        if (!text)
            throw std::runtime_error(where + " does not decode");
        plain[where] = *text;
    }
    return plain;
}

// Keeps only the entries whose key starts with the prefix and joins them into one string, so a
// whole column compares in a single QCOMPARE.
std::string Without(const Snapshot& snapshot, const std::string& prefix)
{
    std::string text;
    for (const auto& [where, bytes] : snapshot) {
        if (where.rfind(prefix, 0) == 0)
            text += where + "=" + bytes + ";";
    }
    return text;
}

// A safe with demo data under a master password; the accounts exist but nobody is signed in.
std::unique_ptr<TestSafe> DemoSafe(const std::string& masterPassword)
{
    // Seeds the demo data with default options, then selects the safe's schema again for the
    // tests' queries.
    auto safe = std::make_unique<TestSafe>(TestSafeOptions { masterPassword, std::nullopt });
    SafeSeeder::SeedDemo(safe->Admin(), {});
    safe->Admin().UseSafe();
    return safe;
}

} // namespace

class TestAdminMasterPassword : public QObject
{
    Q_OBJECT

private slots:
    // A skip in initTestCase skips every test of this suite.
    void initTestCase() { TESSARIN_REQUIRE_SERVER(); }
    void cleanup();

    void changeStoresEveryTextAgain_data();
    void changeStoresEveryTextAgain();
    void oldToNewAndBackRestoresTheBytes();
    void longNotesGoInSeveralStatements();
    void refusesAWrongOldPassword();
    void refusesWhileAnAccountIsSignedIn();
    void refusesAnAdministratorWhoCannotSeeSessions();
    void refusesATextUnderAnotherKey();
    void refusesATextTooLongForItsColumn();
    void refusesAnOverlongMasterPassword();
};

void TestAdminMasterPassword::cleanup()
{
    // Without a server there is nothing to drop, and connecting would fail.
    if (!TestServer::IsConfigured())
        return;
    // The administrator without PROCESS, also when its test stopped early.
    TestServer::ConnectAdmin()->Execute("DROP USER IF EXISTS 'halfadmin'@'%'");
}

void TestAdminMasterPassword::changeStoresEveryTextAgain_data()
{
    QTest::addColumn<QString>("oldPassword");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<bool>("keyChanges");
    QTest::newRow("change") << "Old Master 1"
                            << "New Master 2" << true;
    QTest::newRow("set") << ""
                         << "First Master" << true;
    // Removing the password leaves the texts in clear and deletes the DBPASSWORD row.
    QTest::newRow("remove") << "Old Master 1"
                            << "" << true;
    // Only the first 16 characters form the key: the texts stay, the row changes.
    QTest::newRow("shares the first 16 characters") << "Sixteen chars ok-A"
                                                    << "Sixteen chars ok-B" << false;
}

void TestAdminMasterPassword::changeStoresEveryTextAgain()
{
    QFETCH(QString, oldPassword);
    QFETCH(QString, newPassword);
    QFETCH(bool, keyChanges);
    // Seeds under the old password; the plain texts decoded now are the reference that every later
    // check compares with.
    auto safe = DemoSafe(oldPassword.toStdString());
    const Snapshot before = Take(*safe);
    const Snapshot plain = Decoded(before, oldPassword.toStdString());
    // More than 400 texts, so the change has real work to do.
    QVERIFY(plain.size() > 400);

    const CReencryptResult result
        = MasterPassword::Change(safe->Admin(), oldPassword.toStdString(), newPassword.toStdString());
    const Snapshot after = Take(*safe);
    QCOMPARE(Decoded(after, newPassword.toStdString()), plain);
    // The text entries stay and only the DBPASSWORD row comes or goes. Going from "" to a password
    // adds one entry, going to "" removes one; the "remove" row expects before.size() - 1.
    QCOMPARE(after.size(), before.size() - (oldPassword.isEmpty() ? 0 : 1) + (newPassword.isEmpty() ? 0 : 1));

    // The stored texts are exactly what the clients write under the new key.
    const CFieldCodec codec(newPassword.toStdString());
    for (const auto& [where, text] : plain)
        QCOMPARE(after.at(where), codec.Encode(text));
    QCOMPARE(safe->QueryInt("SELECT COUNT(*) FROM DATABASEINFOTABLE WHERE NAME='DBPASSWORD'"),
             newPassword.isEmpty() ? 0 : 1);
    // The row read back holds the new password exactly as it was given.
    QCOMPARE(QString::fromStdString(MasterPasswordRow::Read(safe->Admin())), newPassword);
    // Attachment contents are under their own key and do not change.
    QCOMPARE(Without(after, "ATTACHMENTTABLE.DATA"), Without(before, "ATTACHMENTTABLE.DATA"));
    // result.rows counts the rewritten rows: more than 40 when the key changes, and exactly 0 for
    // the last data row, where both passwords share the first 16 characters "Sixteen chars ok" and
    // so the same key.
    QCOMPARE(result.rows > 40, keyChanges);
    QCOMPARE(result.rows == 0, !keyChanges);
}

void TestAdminMasterPassword::oldToNewAndBackRestoresTheBytes()
{
    auto safe = DemoSafe("Round Trip 1");
    const Snapshot original = Take(*safe);
    // Two changes in a row; the second must give back every original byte, which the final
    // comparison checks entry by entry.
    MasterPassword::Change(safe->Admin(), "Round Trip 1", "Round Trip 2");
    QVERIFY(Take(*safe) != original);
    MasterPassword::Change(safe->Admin(), "Round Trip 2", "Round Trip 1");
    QCOMPARE(Take(*safe), original);
}

// Thousands of full-length notes make more new forms than one statement should
// carry: they are stored in several, and every one arrives.
void TestAdminMasterPassword::longNotesGoInSeveralStatements()
{
    // 700 synthetic records with a fixed seed, so every run gets the same data.
    auto safe = std::make_unique<TestSafe>(TestSafeOptions { "Long Old", std::nullopt });
    CSyntheticOptions options;
    options.records = 700; // about 5.6 MB of new note forms in one batch
    options.seed = 7;
    SafeSeeder::SeedSynthetic(safe->Admin(), options);
    safe->Admin().UseSafe();
    std::string note;
    // Repeats one sentence and then cuts it to exactly 4000 bytes, so every note has the same full
    // length.
    while (note.size() < 4000)
        note += "Rotate quarterly; the vault copy is in room 4. ";
    note.resize(4000);
    // A single UPDATE stores the same encoded note in all 700 rows, written as a hex literal so
    // the binary form reaches the column unchanged.
    safe->Admin().Execute("UPDATE RECORDTABLE SET NOTE = " + HexLiteral(safe->Encode(note)));

    MasterPassword::Change(safe->Admin(), "Long Old", "Long New");
    const CFieldCodec codec("Long New");
    const auto notes = safe->QueryRows("SELECT NOTE FROM RECORDTABLE");
    QCOMPARE(notes.size(), size_t(700));
    // value_or turns a note that fails to decode into an empty string, which then fails the
    // comparison.
    for (const auto& row : notes)
        QCOMPARE(codec.DecodeStrict(row[0]).value_or(std::string()), note);
}

void TestAdminMasterPassword::refusesAWrongOldPassword()
{
    auto safe = DemoSafe("Right One");
    const Snapshot before = Take(*safe);
    // A password that differs only in case, and the empty password, are both wrong; neither call
    // may change anything.
    QVERIFY_THROWS_EXCEPTION(CAdminError, MasterPassword::Change(safe->Admin(), "right one", "Other"));
    QVERIFY_THROWS_EXCEPTION(CAdminError, MasterPassword::Change(safe->Admin(), "", "Other"));
    QCOMPARE(Take(*safe), before);
}

void TestAdminMasterPassword::refusesWhileAnAccountIsSignedIn()
{
    auto safe = DemoSafe("Busy Master");
    const Snapshot before = Take(*safe);
    // bob signs in over TCP as a client would; the connection stays open while client lives.
    auto client = TestServer::ConnectAs("bob", CDemoOptions().bobPassword);
    // Only bob is signed in, and OpenSessions reports him by account name.
    QCOMPARE(MasterPassword::OpenSessions(safe->Admin()), std::vector<std::string> { "bob" });
    try {
        MasterPassword::Change(safe->Admin(), "Busy Master", "Other");
        QFAIL("the change ran while bob was signed in");
    } catch (const CAdminError& error) {
        // The refusal must name the account that is signed in.
        QVERIFY2(std::string(error.what()).find("bob") != std::string::npos, error.what());
    }
    QCOMPARE(Take(*safe), before);

    // Exactly one session of bob was found and killed.
    QCOMPARE(safe->KillSessions("bob"), 1);
    // The server ends a killed session a moment after KILL returns.
    QTRY_VERIFY_WITH_TIMEOUT(MasterPassword::OpenSessions(safe->Admin()).empty(), 10000);
    // With no session left, the same change now goes through.
    MasterPassword::Change(safe->Admin(), "Busy Master", "Other");
    QCOMPARE(MasterPasswordRow::Read(safe->Admin()), std::string("Other"));
}

// An administrator without PROCESS sees only its own sessions: it must not take
// the empty process list for "nobody is signed in".
void TestAdminMasterPassword::refusesAnAdministratorWhoCannotSeeSessions()
{
    auto safe = DemoSafe("Busy Master");
    const Snapshot before = Take(*safe);
    // Creates halfadmin with every privilege except PROCESS; an earlier run's account is dropped
    // first.
    safe->Admin().Execute("DROP USER IF EXISTS 'halfadmin'@'%'");
    safe->Admin().Execute("CREATE USER 'halfadmin'@'%' IDENTIFIED BY 'Half-admin-1'");
    safe->Admin().Execute("GRANT ALL PRIVILEGES ON *.* TO 'halfadmin'@'%'");
    safe->Admin().Execute("REVOKE PROCESS ON *.* FROM 'halfadmin'@'%'");
    // bob's session is open, but halfadmin cannot see it.
    auto client = TestServer::ConnectAs("bob", CDemoOptions().bobPassword);
    {
        // Scoped so that halfadmin's connection closes before the account is dropped below.
        CAdminConnection halfAdmin(TestServer::ConnectAs("halfadmin", "Half-admin-1"));
        halfAdmin.UseSafe();
        QVERIFY(!MasterPassword::SeesEverySession(halfAdmin));
        QVERIFY(MasterPassword::OpenSessions(halfAdmin).empty()); // bob is invisible to it
        try {
            MasterPassword::Change(halfAdmin, "Busy Master", "Other");
            QFAIL("the change ran without seeing the sessions");
        } catch (const CAdminError& error) {
            // The refusal must name the missing privilege.
            QVERIFY2(std::string(error.what()).find("PROCESS") != std::string::npos, error.what());
        }
    }
    // The full administrator passes the same check.
    QVERIFY(MasterPassword::SeesEverySession(safe->Admin()));
    safe->Admin().Execute("DROP USER 'halfadmin'@'%'");
    QCOMPARE(Take(*safe), before);
}

void TestAdminMasterPassword::refusesATextUnderAnotherKey()
{
    auto safe = DemoSafe("Key A");
    // A client that kept an old key wrote this name.
    const std::string stray = CTextCipher("Key B").EncryptText("Written with the wrong key");
    // Writes the stray text as the Finance group's name, as a hex literal so the cipher bytes
    // arrive unchanged.
    safe->Exec("UPDATE GROUPTABLE SET NAME = " + HexLiteral(stray) + " WHERE UID = '"
               + safe->Safe().GroupId("Finance") + "'");
    const Snapshot before = Take(*safe);
    try {
        MasterPassword::Change(safe->Admin(), "Key A", "Key C");
        QFAIL("a text under another key was stored again");
    } catch (const CAdminError& error) {
        // The refusal must name the column that holds the stray text.
        QVERIFY2(std::string(error.what()).find("GROUPTABLE.NAME") != std::string::npos, error.what());
    }
    QCOMPARE(Take(*safe), before);
}

void TestAdminMasterPassword::refusesATextTooLongForItsColumn()
{
    // With an empty master password, texts are stored in clear, so the 250 bytes below go into the
    // column as they are.
    auto safe = DemoSafe("");
    // 250 plain bytes fit a TINYBLOB; their cipher text (256 bytes) does not.
    safe->Exec("UPDATE RECORDTABLE SET FIELD3 = '" + std::string(250, 'x') + "' LIMIT 1");
    const Snapshot before = Take(*safe);
    try {
        // Encrypting that field would make it longer than its column allows, so the whole change
        // must be refused.
        MasterPassword::Change(safe->Admin(), "", "Now Encrypted");
        QFAIL("a text too long for its column was stored");
    } catch (const CAdminError& error) {
        // The refusal must name the table and column of the text that is too long.
        QVERIFY2(std::string(error.what()).find("RECORDTABLE.FIELD3") != std::string::npos, error.what());
    }
    QCOMPARE(Take(*safe), before);
}

void TestAdminMasterPassword::refusesAnOverlongMasterPassword()
{
    auto safe = DemoSafe("Short");
    const Snapshot before = Take(*safe);
    // A new master password of 40 characters must be refused.
    QVERIFY_THROWS_EXCEPTION(CAdminError,
                             MasterPassword::Change(safe->Admin(), "Short", std::string(40, 'L')));
    QCOMPARE(Take(*safe), before);
}

// Runs this suite's slots without a GUI application.
QTEST_GUILESS_MAIN(TestAdminMasterPassword)
#include "TestAdminMasterPassword.moc"
