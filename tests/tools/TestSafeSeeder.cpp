// Demo and synthetic data: what is written, and that every stored text is exactly what
// the clients would store for it.

#include "FieldCodec.h"
#include "SafeSeeder.h"
#include "TestServer.h"
#include "security/StoredForms.h"

#include <QRegularExpression>
#include <QTest>

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Every stored text of the records and their layouts decodes under the master password and
// is the very bytes the clients would write for it.
void VerifyStoredTexts(TestSafe& safe)
{
    // The codec is keyed by the safe's master password, which is empty in the "clear" rows.
    const CFieldCodec codec(safe.MasterPassword());
    std::string fields;
    // Builds the column list ", FIELD1, ..., FIELD10".
    for (int i = 1; i <= 10; ++i)
        fields += ", FIELD" + std::to_string(i);
    // CUSTOMTYPETABLE has no NOTE column, so only RECORDTABLE adds it to the list.
    for (const std::string table : { "RECORDTABLE", "CUSTOMTYPETABLE" }) {
        const std::string list = "RECORDID" + fields + (table == "RECORDTABLE" ? ", NOTE" : "");
        for (const auto& row : safe.QueryRows("SELECT " + list + " FROM " + table)) {
            // Index 0 is RECORDID and is skipped. Every other column must decode strictly, and a
            // failure names the table and the record.
            for (size_t i = 1; i < row.size(); ++i) {
                const auto text = codec.DecodeStrict(row[i]);
                QVERIFY2(text.has_value(), (table + " " + row[0]).c_str());
                // Re-encoding the decoded text must give the stored bytes again. This proves the
                // seeder wrote exactly the clients' encoding, not just some bytes that happen to
                // decode.
                QCOMPARE(codec.Encode(*text), row[i]);
            }
        }
    }
}

void VerifyDates(TestSafe& safe)
{
    // Each record's FIELD10 must decode to the form "2011-07-29 08:05:00 +0000". The static
    // regular expression is compiled only once across all calls.
    static const QRegularExpression form("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} \\+0000$");
    for (const auto& row : safe.QueryRows("SELECT FIELD10 FROM RECORDTABLE")) {
        const QString date = QString::fromStdString(safe.Decode(row[0]));
        QVERIFY2(form.match(date).hasMatch(), qPrintable(date));
    }
}

// The flags of the records agree with the rows of the layout and attachment tables.
void VerifyFlags(TestSafe& safe)
{
    // The LEFT JOIN leaves C.RECORDID null when a record has no layout row, so the comparison
    // counts the records whose flag disagrees with the layout table. There must be none.
    QCOMPARE(safe.QueryInt("SELECT COUNT(*) FROM RECORDTABLE R LEFT JOIN CUSTOMTYPETABLE C USING (RECORDID) "
                           "WHERE R.HASCUSTOMFIELD <> (C.RECORDID IS NOT NULL)"),
             0);
    // The same check for attachments. A record with several attachments gives several joined rows,
    // and each of them must still carry the flag 1.
    QCOMPARE(safe.QueryInt("SELECT COUNT(*) FROM RECORDTABLE R LEFT JOIN ATTACHMENTTABLE A USING (RECORDID) "
                           "WHERE R.HASATTACHMENT <> (A.RECORDID IS NOT NULL)"),
             0);
}

void VerifyAttachments(TestSafe& safe)
{
    const CFieldCodec codec(safe.MasterPassword());
    for (const auto& row :
         safe.QueryRows("SELECT ATTACHMENTNAME, ENCRYPTIONKEY, DATA FROM ATTACHMENTTABLE")) {
        // The stored key must decode to exactly 16 bytes, and the attachment name must decode to a
        // non-empty text.
        const std::string key = codec.Decode(row[1]);
        QCOMPARE(key.size(), size_t(16));
        QVERIFY(!codec.Decode(row[0]).empty());
        QCOMPARE(row[2].size() % 24, size_t(0));
        const std::string data = DecryptAttachment(key, row[2]);
        // A CRLF in the decrypted data is taken as the sign that readable text came back.
        QVERIFY(data.find("\r\n") != std::string::npos); // a readable text came back
        // The data is encrypted again from its text up to the first NUL, or the whole buffer if
        // there is no NUL. The result must equal the stored bytes, which proves the stored data is
        // what the clients would write for that text.
        QCOMPARE(EncryptAttachment(key, data.substr(0, data.find('\0'))), row[2]);
    }
}

} // namespace

class TestSafeSeeder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TESSARIN_REQUIRE_SERVER(); }

    void demoData_data();
    void demoData();
    void demoAccountsCanSignIn();
    void demoDataOnlyOnce();
    void syntheticData_data();
    void syntheticData();
    void syntheticLimits();
    void databaseDate();
};

void TestSafeSeeder::demoData_data()
{
    QTest::addColumn<QString>("masterPassword");
    QTest::newRow("clear") << QString();
    QTest::newRow("encrypted") << QString("Demo Master 1");
}

void TestSafeSeeder::demoData()
{
    QFETCH(QString, masterPassword);
    TestSafe safe({ masterPassword.toStdString(), std::nullopt });
    const CSeedResult result = SafeSeeder::SeedDemo(safe.Admin(), {});
    safe.Admin().UseSafe();
    // The counts in the result must agree with the rows actually written.
    QCOMPARE(result.records, safe.QueryInt("SELECT COUNT(*) FROM RECORDTABLE"));
    QVERIFY(result.records >= 25);
    QCOMPARE(result.customFields, 1);
    QCOMPARE(result.attachments, 1);
    QCOMPARE(safe.QueryInt("SELECT COUNT(*) FROM GROUPTABLE"), 7); // five groups, two personal

    // A known record, looked up by its stored name as the clients look items up.
    const Rows bank = safe.QueryRows("SELECT TYPEUID, FIELD2, FIELD3, FIELD4 FROM RECORDTABLE WHERE FIELD1 = "
                                     + HexLiteral(safe.Encode("Online banking")));
    QCOMPARE(bank.size(), size_t(1));
    QCOMPARE(bank[0][0], std::string("0000000000000012"));
    QCOMPARE(bank[0][1], safe.Encode("brindle-treasury"));
    QCOMPARE(bank[0][2], safe.Encode("T7#qLx9!mPz2"));
    QCOMPARE(safe.Decode(bank[0][3]).rfind("https://", 0), size_t(0));

    const Rows alice
        = safe.QueryRows("SELECT RECORDPERMISSION, TYPEPERMISSION, GROUPPERMISSION, DATAPERMISSION, "
                         "USERID FROM USERTABLE WHERE USERNAME = 'alice'");
    const Rows bob
        = safe.QueryRows("SELECT RECORDPERMISSION, TYPEPERMISSION, GROUPPERMISSION, DATAPERMISSION, "
                         "USERID FROM USERTABLE WHERE USERNAME = 'bob'");
    // The permission columns are joined as record, type, group and data permission. Alice's values
    // 7, 7, 7 and 63 read as "77763".
    QCOMPARE(alice[0][0] + alice[0][1] + alice[0][2] + alice[0][3], std::string("77763"));
    QCOMPARE(bob[0][0] + bob[0][1] + bob[0][2] + bob[0][3], std::string("2001"));
    // Five shared groups and two for bob; the personal groups need no membership row.
    QCOMPARE(safe.QueryInt("SELECT COUNT(*) FROM USERGROUPTABLE WHERE USERID = ?", { alice[0][4] }), 5);
    QCOMPARE(safe.QueryInt("SELECT COUNT(*) FROM USERGROUPTABLE WHERE USERID = ?", { bob[0][4] }), 2);
    // Each personal group holds its owner's records.
    QVERIFY(safe.QueryInt("SELECT COUNT(*) FROM RECORDTABLE WHERE GROUPUID = ?", { alice[0][4] }) > 0);

    VerifyStoredTexts(safe);
    VerifyDates(safe);
    VerifyFlags(safe);
    VerifyAttachments(safe);
}

void TestSafeSeeder::demoAccountsCanSignIn()
{
    // The default CDemoOptions supply the passwords that the two sign-ins below use.
    TestSafe safe({ "Demo Master 1", CPasswordPolicy { 8, 5 } });
    CDemoOptions options;
    SafeSeeder::SeedDemo(safe.Admin(), options);
    QVERIFY(TestServer::ConnectAs("alice", options.alicePassword));
    QVERIFY(TestServer::ConnectAs("bob", options.bobPassword));
}

void TestSafeSeeder::demoDataOnlyOnce()
{
    TestSafe safe;
    SafeSeeder::SeedDemo(safe.Admin(), {});
    safe.Admin().UseSafe();
    const int64_t records = safe.QueryInt("SELECT COUNT(*) FROM RECORDTABLE");
    const int64_t accounts = safe.QueryInt("SELECT COUNT(*) FROM mysql.user");
    // A second demo seeding must throw. The unchanged counts of records and server accounts show
    // it wrote nothing before refusing.
    QVERIFY_THROWS_EXCEPTION(CAdminError, SafeSeeder::SeedDemo(safe.Admin(), {}));
    QCOMPARE(safe.QueryInt("SELECT COUNT(*) FROM RECORDTABLE"), records);
    QCOMPARE(safe.QueryInt("SELECT COUNT(*) FROM mysql.user"), accounts);

    // A failed seeding takes the accounts it made away again.
    TestSafe fresh({ "", CPasswordPolicy { 30, 0 } });
    const int64_t before = fresh.QueryInt("SELECT COUNT(*) FROM mysql.user");
    QVERIFY_THROWS_EXCEPTION(CAdminError, SafeSeeder::SeedDemo(fresh.Admin(), {}));
    QCOMPARE(fresh.QueryInt("SELECT COUNT(*) FROM mysql.user"), before);
    // Only the built-in account row remains in the safe.
    QCOMPARE(fresh.QueryInt("SELECT COUNT(*) FROM TESSARINDB.USERTABLE"), 1);
}

void TestSafeSeeder::syntheticData_data()
{
    QTest::addColumn<QString>("masterPassword");
    QTest::newRow("clear") << QString();
    QTest::newRow("encrypted") << QString("Bulk Master");
}

void TestSafeSeeder::syntheticData()
{
    QFETCH(QString, masterPassword);
    TestSafe safe({ masterPassword.toStdString(), std::nullopt });
    const std::string member = safe.AddAccount("bench", "bench-pw-1");
    CSyntheticOptions options;
    options.records = 3000;
    options.groups = 6;
    options.seed = 42;
    const CSeedResult result = SafeSeeder::SeedSynthetic(safe.Admin(), options);
    safe.Admin().UseSafe();

    QCOMPARE(result.records, 3000);
    QCOMPARE(safe.QueryInt("SELECT COUNT(*) FROM RECORDTABLE"), 3000);
    // The 3000 records are spread over exactly the 6 groups asked for.
    QCOMPARE(safe.QueryInt("SELECT COUNT(DISTINCT GROUPUID) FROM RECORDTABLE"), 6);
    QCOMPARE(safe.QueryInt("SELECT COUNT(*) FROM CUSTOMTYPETABLE"), result.customFields);
    QCOMPARE(safe.QueryInt("SELECT COUNT(*) FROM ATTACHMENTTABLE"), result.attachments);
    // About 5 % of 3000 is 150, accepted between 90 and 240. About 1 % is 30, accepted between 10
    // and 70.
    QVERIFY2(result.customFields > 90 && result.customFields < 240, "about 5 % own layouts");
    QVERIFY2(result.attachments > 10 && result.attachments < 70, "about 1 % attachments");
    // The account joins every new group, so it sees every record.
    QCOMPARE(
        safe.QueryInt("SELECT COUNT(*) FROM RECORDTABLE R JOIN USERGROUPTABLE M ON M.GROUPID = R.GROUPUID "
                      "WHERE M.USERID = ?",
                      { member }),
        3000);
    VerifyStoredTexts(safe);
    VerifyDates(safe);
    VerifyFlags(safe);
    VerifyAttachments(safe);

    // A second run adds groups of other names.
    SafeSeeder::SeedSynthetic(safe.Admin(), options);
    safe.Admin().UseSafe();
    // The second run adds another 3000 records. Six new distinct group names on top of the first
    // run's six, plus the account's personal group, give 13 names.
    QCOMPARE(safe.QueryInt("SELECT COUNT(*) FROM RECORDTABLE"), 6000);
    QCOMPARE(safe.QueryInt("SELECT COUNT(DISTINCT NAME) FROM GROUPTABLE"), 13);
}

void TestSafeSeeder::syntheticLimits()
{
    TestSafe safe;
    CSyntheticOptions options;
    // Zero, a negative count and one past kMaxSyntheticRecords are each refused.
    for (const int64_t records : { int64_t(0), int64_t(-1), SafeSeeder::kMaxSyntheticRecords + 1 }) {
        options.records = records;
        QVERIFY_THROWS_EXCEPTION(CAdminError, SafeSeeder::SeedSynthetic(safe.Admin(), options));
    }
    // A valid record count with an account that does not exist is refused too. The GROUPTABLE
    // count of 0 afterwards shows that none of the refused calls left a group behind.
    options.records = 10;
    options.members = { "nobody" };
    QVERIFY_THROWS_EXCEPTION(CAdminError, SafeSeeder::SeedSynthetic(safe.Admin(), options));
    safe.Admin().UseSafe();
    QCOMPARE(safe.QueryInt("SELECT COUNT(*) FROM GROUPTABLE"), 0);
}

void TestSafeSeeder::databaseDate()
{
    // Month, day, hour, minute and second are zero-padded to two digits, and " +0000" is appended.
    QCOMPARE(SafeSeeder::DatabaseDate(2011, 7, 29, 8, 5, 0), std::string("2011-07-29 08:05:00 +0000"));
}

QTEST_GUILESS_MAIN(TestSafeSeeder)
#include "TestSafeSeeder.moc"
