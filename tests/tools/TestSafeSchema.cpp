// The safe's schema as clients expect it, read back from the server's catalogue, and the
// built-in items a new safe starts with.

#include "BuiltinItems.h"
#include "FieldCodec.h"
#include "SafeSchema.h"
#include "TestServer.h"
#include "security/StoredForms.h"

#include <QTest>

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Lower-cases byte by byte. The cast to unsigned char keeps the argument of std::tolower in its
// defined range for bytes above 0x7F.
std::string Lower(std::string text)
{
    for (auto& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// "NAME TYPE, NAME TYPE" with the server's spelling of the column types.
std::string ColumnsOf(TestSafe& safe, const std::string& schema, const std::string& table)
{
    // The table name is lowered because the catalogue reports the safe's table names in lower
    // case, as the expected keys below show: "TYPETABLE" is looked up as "typetable". Ordering by
    // ORDINAL_POSITION makes the comparison check the column order as well as the set of columns.
    const Rows rows = safe.QueryRows("SELECT COLUMN_NAME, COLUMN_TYPE FROM information_schema.COLUMNS "
                                     "WHERE TABLE_SCHEMA = ? AND TABLE_NAME = ? ORDER BY ORDINAL_POSITION",
                                     { schema, Lower(table) });
    std::string text;
    // The separator goes only before the second and later columns. One column gives "UID
    // varchar(16)", and a table with no columns gives an empty string.
    for (const auto& row : rows)
        text += (text.empty() ? "" : ", ") + row[0] + " " + row[1];
    return text;
}

// The result starts with ", " so that it can be appended after at least one column.
// Numbered("FIELD", 2, "tinyblob") gives ", FIELD1 tinyblob, FIELD2 tinyblob"; a count of 0 or
// less gives an empty string.
std::string Numbered(const std::string& prefix, int count, const std::string& type)
{
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += ", " + prefix + std::to_string(i) + " " + type;
    return text;
}

// Flattens a result set into one line: the values of a row are joined by spaces and the rows by ";
// ". For example, {{"t","C"},{"u","D"}} becomes "t C; u D", which makes whole catalogue queries
// comparable with one QCOMPARE.
std::string Joined(const Rows& rows)
{
    std::string text;
    for (const auto& row : rows) {
        std::string line;
        for (const auto& value : row)
            line += (line.empty() ? "" : " ") + value;
        text += (text.empty() ? "" : "; ") + line;
    }
    return text;
}

} // namespace

// The catalogue-only tests share m_safe through CatalogueSafe. The tests that write data or drop
// the schema make their own TestSafe or reconnect as admin, which is why the shared safe is
// rebuilt once per test function.
class TestSafeSchema : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TESSARIN_REQUIRE_SERVER(); }
    // Qt Test calls init before, and cleanup after, each run of a test function, which means once
    // per data row. Together they tell the first row of a new test function from the later rows of
    // the same one.
    void init();
    void cleanup();

    void everyTableHasItsColumnsInOrder_data();
    void everyTableHasItsColumnsInOrder();
    void keysAndForeignKeys();
    void everyTableIsTransactional();
    void userInfoTable();
    void builtinTypesAndAccount_data();
    void builtinTypesAndAccount();
    void masterPasswordAndPolicyRows();
    void initRefusesAnExistingSafe();
    void lowerCaseTableNamesCheck_data();
    void lowerCaseTableNamesCheck();
    void deletingAGroupCascades();
    void recordWithoutTypeRefersToUnfiled();

private:
    // A fresh safe for a test that only reads the catalogue, made once for all the
    // rows of the test: other tests drop and recreate the schema.
    TestSafe& CatalogueSafe();

    // Made lazily by CatalogueSafe on first use and kept for the lifetime of the test object.
    std::unique_ptr<TestSafe> m_safe;
    bool m_catalogueSafeReady = false; // made for the rows of the running test
    // Set in cleanup to the name of the function that just ran. init compares it with the current
    // function, so a new name means a new test function is starting.
    QByteArray m_previousTest;
};

void TestSafeSchema::init()
{
    // The names differ only on the first row of a test function, because cleanup has recorded the
    // previous function. Clearing the flag makes CatalogueSafe rebuild the schema once, and the 17
    // rows of everyTableHasItsColumnsInOrder then share that one rebuild.
    if (m_previousTest != QTest::currentTestFunction())
        m_catalogueSafeReady = false;
}

void TestSafeSchema::cleanup()
{
    // Recorded after every row, so at the first row of the next function this still holds the
    // earlier function's name.
    m_previousTest = QTest::currentTestFunction();
}

TestSafe& TestSafeSchema::CatalogueSafe()
{
    // The first call constructs the safe. Later test functions reuse the object and only call
    // Recreate with empty options, the first time each of them asks.
    if (!m_safe)
        m_safe = std::make_unique<TestSafe>();
    else if (!m_catalogueSafeReady)
        m_safe->Recreate({});
    // Set on both paths, so the later rows of the same test skip the rebuild.
    m_catalogueSafeReady = true;
    return *m_safe;
}

// One row for each of the 17 tables of the safe. The text of each row must equal what ColumnsOf
// returns, with the types spelt as the server reports them, such as "int(11)", "tinyint(1)" and
// "bigint(20)".
void TestSafeSchema::everyTableHasItsColumnsInOrder_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("columns");
    const std::string vc16 = "varchar(16)";
    // The row tag is also the table name, so a failing row names its table.
    const auto row = [](const char* table, const std::string& columns) {
        QTest::newRow(table) << QString(table) << QString::fromStdString(columns);
    };
    // With Numbered, the TYPETABLE text goes on after MASKS with ", FIELD1 tinyblob" up to ",
    // FIELD10 tinyblob".
    row("TYPETABLE",
        "UID varchar(16), NAME tinyblob, ICONID int(11), MASKS int(11)" + Numbered("FIELD", 10, "tinyblob"));
    row("GROUPTABLE",
        "UID varchar(16), NAME tinyblob, RECORDPERMISSION int(11), GROUPPERMISSIONPREVAILS tinyint(1)");
    row("RECORDTABLE",
        "RECORDID varchar(16), TYPEUID varchar(16), GROUPUID varchar(16)" + Numbered("FIELD", 10, "tinyblob")
            + ", NOTE longblob, HASATTACHMENT tinyint(1), HASCUSTOMFIELD tinyint(1), VIEWCOUNT bigint(20)");
    row("CUSTOMTYPETABLE",
        "RECORDID varchar(16), ICONID int(11), MASKS int(11)" + Numbered("FIELD", 10, "tinyblob"));
    row("ATTACHMENTTABLE",
        "RECORDID varchar(16), ATTACHMENTNAME tinyblob, ENCRYPTIONKEY tinyblob, DATA longblob");
    row("CUSTOMICONTABLE", "ICONINDEX int(11), DATA longblob");
    row("GROUPSUBGROUPTABLE", "GROUPID varchar(16), SUBGROUPID varchar(16)");
    row("USERTABLE",
        "USERID varchar(40), USERNAME varchar(40), PASSWORD blob, PLATFORMNAME varchar(40), "
        "GROUPPERMISSION int(11), TYPEPERMISSION int(11), RECORDPERMISSION int(11), "
        "DATAPERMISSION int(11), CANCHANGEPASSWORD tinyint(1), ISACCOUNTDISABLED tinyint(1)");
    row("USERGROUPTABLE", "GROUPID varchar(16), USERID varchar(16)");
    row("DATABASEINFOTABLE", "NAME varchar(200), VALUE tinyblob");
    row("APPPREFTABLE",
        "USERID varchar(16), USERNAME varchar(40), CURRENTTYPE varchar(16), CURRENTCATEGORY varchar(16), "
        "WINDOWPOS varchar(260), SORTINFO bigint(20), SHOWDETAILPANE tinyint(1), DETAILPANEWIDTH int(11), "
        "AUTOLOCK tinyint(1), FONTHEIGHT int(11), FONTWIDTH int(11), FONTESCAPEMENT int(11), "
        "FONTORIENTATION int(11), FONTWEIGHT int(11), FONTITALIC tinyint(1), FONTUNDERLINE tinyint(1), "
        "FONTSTRIKEOUT tinyint(1), FONTCHARSET int(11), FONTOUTPRECISION int(11), FONTCLIPPRECISION int(11), "
        "FONTQUALITY int(11), FONTPITCHANDFAMILY int(11), FONTNAME varchar(32), ROWCOLOR bigint(20), "
        "SLEEPMINUTES int(11), MAXSLEEPMINUTES int(11), PWDGENFLAG bigint(20), CSAESENSITIVESEARCH "
        "tinyint(1), "
        "WHOLEWORDSEARCH tinyint(1), HINTQNO int(11), HINTQANSWER blob, HINTQUESTION blob, LASTVIEW int(11), "
        "AUTOSUBMIT tinyint(1), SEARCHCOLUMN tinyint(1), CLEARCLIPBOARDONEXIT tinyint(1), "
        "CLEARCLIPBOARDTIMER int(11), MINIMISETOSYSTRAY tinyint(1), LOGINATTEMPTCOUNT int(11), "
        "EXPORTIMPORTTIP bigint(20), BACKUPRESTORETIP bigint(20)");
    // Fourteen numbered columns follow the two ids: COLUMN1 to COLUMN14, each bigint(20).
    row("COLUMNINFOTABLE", "USERID varchar(16), TYPEID varchar(16)" + Numbered("COLUMN", 14, "bigint(20)"));
    row("EVENTLOGGERTABLE",
        "NAME varchar(100), ACTION varchar(100), DESCRIPTION varchar(4096), DATE datetime, "
        "USERNAME varchar(100), SYSTEMNAME varchar(100)");
    // The four list tables share one layout, so one loop adds a row for each of them with the same
    // column text.
    for (const char* list :
         { "MOSTVIEWEDTABLE", "RECENTLYADDEDTABLE", "RECENTLYMODIFIEDTABLE", "RECENTLYVIEWEDTABLE" })
        row(list, "USERID varchar(30), RECORDID " + vc16);
}

void TestSafeSchema::everyTableHasItsColumnsInOrder()
{
    QFETCH(QString, table);
    QFETCH(QString, columns);
    // Called in every row; only the first row of this test function rebuilds the schema.
    TestSafe& safe = CatalogueSafe();
    // The schema name is passed as stored; ColumnsOf lowers the table name itself.
    QCOMPARE(QString::fromStdString(ColumnsOf(safe, "tessarindb", table.toStdString())), columns);
}

void TestSafeSchema::keysAndForeignKeys()
{
    TestSafe& safe = CatalogueSafe();
    // Ordered by table and then by position within the key, so composite keys keep their column
    // order: columninfotable lists USERID before TYPEID. Tables without a primary key, such as
    // customicontable, eventloggertable and apppreftable, do not appear at all.
    const Rows primary
        = safe.QueryRows("SELECT TABLE_NAME, COLUMN_NAME FROM information_schema.KEY_COLUMN_USAGE "
                         "WHERE TABLE_SCHEMA = 'tessarindb' AND CONSTRAINT_NAME = 'PRIMARY' "
                         "ORDER BY TABLE_NAME, ORDINAL_POSITION");
    QCOMPARE(QString::fromStdString(Joined(primary)),
             QString("attachmenttable RECORDID; columninfotable USERID; columninfotable TYPEID; "
                     "customtypetable RECORDID; databaseinfotable NAME; groupsubgrouptable GROUPID; "
                     "groupsubgrouptable SUBGROUPID; grouptable UID; recordtable RECORDID; "
                     "typetable UID; usergrouptable GROUPID; usergrouptable USERID; usertable USERID"));

    // Each foreign-key column is joined to the rules of its constraint. Matching on the schema,
    // the constraint name and the table name keeps constraints of the same name on different
    // tables apart. A row reads "table column referenced_table referenced_column update_rule
    // delete_rule".
    const Rows foreign = safe.QueryRows(
        "SELECT K.TABLE_NAME, K.COLUMN_NAME, K.REFERENCED_TABLE_NAME, K.REFERENCED_COLUMN_NAME, "
        "R.UPDATE_RULE, "
        "R.DELETE_RULE FROM information_schema.KEY_COLUMN_USAGE K JOIN "
        "information_schema.REFERENTIAL_CONSTRAINTS R "
        "ON R.CONSTRAINT_SCHEMA = K.CONSTRAINT_SCHEMA AND R.CONSTRAINT_NAME = K.CONSTRAINT_NAME "
        "AND R.TABLE_NAME = K.TABLE_NAME WHERE K.TABLE_SCHEMA = 'tessarindb' "
        "ORDER BY K.TABLE_NAME, K.COLUMN_NAME");
    // All 18 foreign keys are expected to cascade on both update and delete.
    const std::string cascade = " CASCADE CASCADE";
    const std::string expected = "apppreftable USERID usertable USERID" + cascade
        + "; attachmenttable RECORDID recordtable RECORDID" + cascade
        + "; columninfotable USERID usertable USERID" + cascade
        + "; customtypetable RECORDID recordtable RECORDID" + cascade
        + "; groupsubgrouptable GROUPID grouptable UID" + cascade
        + "; groupsubgrouptable SUBGROUPID grouptable UID" + cascade
        + "; mostviewedtable RECORDID recordtable RECORDID" + cascade
        + "; mostviewedtable USERID usertable USERID" + cascade
        + "; recentlyaddedtable RECORDID recordtable RECORDID" + cascade
        + "; recentlyaddedtable USERID usertable USERID" + cascade
        + "; recentlymodifiedtable RECORDID recordtable RECORDID" + cascade
        + "; recentlymodifiedtable USERID usertable USERID" + cascade
        + "; recentlyviewedtable RECORDID recordtable RECORDID" + cascade
        + "; recentlyviewedtable USERID usertable USERID" + cascade + "; recordtable GROUPUID grouptable UID"
        + cascade + "; recordtable TYPEUID typetable UID" + cascade
        + "; usergrouptable GROUPID grouptable UID" + cascade + "; usergrouptable USERID usertable USERID"
        + cascade;
    QCOMPARE(QString::fromStdString(Joined(foreign)), QString::fromStdString(expected));
}

void TestSafeSchema::everyTableIsTransactional()
{
    TestSafe& safe = CatalogueSafe();
    // The 17 tables here are the same 17 that the rows of everyTableHasItsColumnsInOrder check.
    QCOMPARE(
        safe.QueryInt("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = 'tessarindb'"),
        17);
    // No table may use another engine than InnoDB, so every table of the safe supports
    // transactions and enforces the foreign keys checked above.
    QCOMPARE(safe.QueryInt("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = 'tessarindb' "
                           "AND ENGINE <> 'InnoDB'"),
             0);
}

void TestSafeSchema::userInfoTable()
{
    TestSafe& safe = CatalogueSafe();
    // user_info lives in the server's own mysql schema, not in the safe's. ColumnsOf works there
    // too because it takes the schema name as an argument.
    QCOMPARE(QString::fromStdString(ColumnsOf(safe, "mysql", "user_info")),
             QString("USER varchar(16), FULL_NAME varchar(60), DESCRIPTION varchar(255), EMAIL varchar(80), "
                     "CONTACT_INFORMATION text, ICON blob"));
    const Rows table
        = safe.QueryRows("SELECT ENGINE, TABLE_COLLATION, TABLE_COMMENT FROM information_schema.TABLES "
                         "WHERE TABLE_SCHEMA = 'mysql' AND TABLE_NAME = 'user_info'");
    // The table must exist exactly once. It uses MyISAM, unlike the safe's own tables.
    QCOMPARE(table.size(), size_t(1));
    QCOMPARE(table[0][0], std::string("MyISAM"));
    // Both spellings are accepted because servers name the three-byte utf8 binary collation either
    // utf8mb3_bin or utf8_bin.
    QVERIFY(table[0][1] == "utf8mb3_bin" || table[0][1] == "utf8_bin");
    QCOMPARE(table[0][2], std::string("STORES ADDITIONAL USER INFORMATION"));
    // Ordered by index name, so PRIMARY comes before USER_INFO_FULL_NAME.
    const Rows keys
        = safe.QueryRows("SELECT INDEX_NAME, COLUMN_NAME FROM information_schema.STATISTICS WHERE "
                         "TABLE_SCHEMA = 'mysql' AND TABLE_NAME = 'user_info' ORDER BY INDEX_NAME");
    QCOMPARE(QString::fromStdString(Joined(keys)), QString("PRIMARY USER; USER_INFO_FULL_NAME FULL_NAME"));
}

void TestSafeSchema::builtinTypesAndAccount_data()
{
    // One row without a master password and one with it. The names are compared through
    // safe.Encode and safe.Decode, so the same assertions hold in both rows.
    QTest::addColumn<QString>("masterPassword");
    QTest::newRow("clear") << QString();
    QTest::newRow("encrypted") << QString("Correct Horse 7");
}

void TestSafeSchema::builtinTypesAndAccount()
{
    QFETCH(QString, masterPassword);
    // The second member is left empty, so this safe has no password policy.
    TestSafe safe({ masterPassword.toStdString(), std::nullopt });

    const Rows types = safe.QueryRows(
        "SELECT UID, NAME, FIELD2, FIELD3, FIELD4, FIELD10, MASKS FROM TYPETABLE ORDER BY UID");
    // A new safe has at least five built-in types. Every UID is 16 characters long and starts with
    // 14 zeros, so only the last two characters tell the built-in types apart.
    QVERIFY(types.size() >= 5);
    for (const auto& type : types)
        QVERIFY2(type[0].size() == 16 && type[0].compare(0, 14, "00000000000000") == 0, type[0].c_str());

    // Sorted by UID, the first row must be the Unfiled type, with its name stored in encoded form.
    QCOMPARE(types[0][0], std::string("0000000000000000"));
    QCOMPARE(types[0][1], safe.Encode("Unfiled"));
    // Finds one built-in type by its fixed UID. In the row, indices 2 to 5 are FIELD2, FIELD3,
    // FIELD4 and FIELD10, and index 6 is MASKS.
    const auto web = std::find_if(types.begin(), types.end(),
                                  [](const auto& row) { return row[0] == "0000000000000012"; });
    QVERIFY(web != types.end());
    QCOMPARE(safe.Decode((*web)[2]), std::string("User Name"));
    QCOMPARE(safe.Decode((*web)[3]), std::string("Password"));
    QCOMPARE(safe.Decode((*web)[4]), std::string("Web Address"));
    // Besides decoding correctly, the stored bytes must equal a fresh encoding of the same text
    // under the same password.
    QCOMPARE((*web)[2], safe.Encode("User Name"));
    QCOMPARE(safe.Decode((*web)[5]), std::string("Date Mod"));
    QCOMPARE((*web)[6], std::string("4")); // the password is masked

    // A new safe holds exactly one account: the built-in one, with an empty PASSWORD and a
    // platform name containing "Standalone".
    const Rows accounts = safe.QueryRows("SELECT USERID, PLATFORMNAME, PASSWORD FROM USERTABLE");
    QCOMPARE(accounts.size(), size_t(1));
    QCOMPARE(accounts[0][0], std::string(BuiltinItems::kBuiltinAccountUid));
    QVERIFY(accounts[0][1].find("Standalone") != std::string::npos);
    QCOMPARE(accounts[0][2], std::string());
}

void TestSafeSchema::masterPasswordAndPolicyRows()
{
    TestSafe safe;
    // A safe made without a master password or policy has no DATABASEINFOTABLE rows at all.
    QCOMPARE(safe.QueryInt("SELECT COUNT(*) FROM DATABASEINFOTABLE"), 0);

    // 39 characters is the longest master password that fits the 40-byte client buffer with its
    // terminator. With a policy of minimum length 8 and charset flag 5, the table must hold
    // exactly three rows.
    safe.Recreate({ "Master of 39 characters exactly, yes!!!", CPasswordPolicy { 8, 5 } });
    // Ordered by NAME, the rows come in the order DBPASSWORD, PASSWDPOLICYCHARSETFLAG,
    // PASSWDPOLICYMINLENGTH.
    const Rows rows = safe.QueryRows("SELECT NAME, VALUE FROM DATABASEINFOTABLE ORDER BY NAME");
    QCOMPARE(rows.size(), size_t(3));
    QCOMPARE(rows[0][0], std::string("DBPASSWORD"));
    // DBPASSWORD holds the master password run through StoredSecretCipher. Decrypting it must give
    // back the password, and encrypting the password again must give the very same stored bytes.
    QCOMPARE(StoredSecretCipher().DecryptText(rows[0][1]), safe.MasterPassword());
    QCOMPARE(rows[0][1], StoredSecretCipher().EncryptText(safe.MasterPassword()));
    // Both policy values are stored as plain decimal text.
    QCOMPARE(rows[1][0] + "=" + rows[1][1], std::string("PASSWDPOLICYCHARSETFLAG=5"));
    QCOMPARE(rows[2][0] + "=" + rows[2][1], std::string("PASSWDPOLICYMINLENGTH=8"));

    // Clients copy the master password into 40 bytes with its terminator.
    auto admin = TestServer::ConnectAdmin();
    // The safe is dropped first, so Init runs on a server without a safe and can fail only because
    // of the password length.
    CSafeAdmin(*admin).DropSafe();
    // 40 characters need 41 bytes with the terminator, one byte more than the buffer holds. Init
    // must throw and must leave no safe behind.
    QVERIFY_THROWS_EXCEPTION(CAdminError, CSafeAdmin(*admin).Init({ std::string(40, 'm'), std::nullopt }));
    QVERIFY(!admin->SafeExists());
}

void TestSafeSchema::initRefusesAnExistingSafe()
{
    TestSafe safe;
    safe.AddGroup("Kept");
    // Init on a server that already holds the safe must throw instead of rebuilding it. The count
    // below shows that the group added before the call survived.
    QVERIFY_THROWS_EXCEPTION(CAdminError, safe.Safe().Init({}));
    QCOMPARE(safe.QueryInt("SELECT COUNT(*) FROM TESSARINDB.GROUPTABLE"), 1);
}

void TestSafeSchema::lowerCaseTableNamesCheck_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("folding") << 1 << true;
    QTest::newRow("case-sensitive") << 0 << false;
    QTest::newRow("stored as given, compared folded") << 2 << false;
}

void TestSafeSchema::lowerCaseTableNamesCheck()
{
    QFETCH(int, value);
    QFETCH(bool, accepted);
    // CheckLowerCaseTableNames returns a message only when it refuses the value. Of 0, 1 and 2,
    // only 1 is accepted.
    const auto problem = SafeSchema::CheckLowerCaseTableNames(value);
    QCOMPARE(!problem.has_value(), accepted);
    // The message must name the setting and the refused value, for example "lower_case_table_names
    // is 2".
    if (problem)
        QVERIFY(problem->find("lower_case_table_names is " + std::to_string(value)) != std::string::npos);
}

void TestSafeSchema::deletingAGroupCascades()
{
    TestSafe safe;
    const std::string kept = safe.AddGroup("Kept");
    // The account's id is also the UID of its personal group, which the last check of this test
    // looks up in GROUPTABLE.
    const std::string user = safe.AddAccount("cascader", "cascade-pw1", { 7, 7, 7, 63 }, { "Kept" });
    const std::string group = safe.AddGroup("Doomed");
    // The record is placed in the group that will be deleted. Its 17 values are RECORDID, TYPEUID,
    // GROUPUID, ten empty fields, an empty NOTE, HASATTACHMENT 1, HASCUSTOMFIELD 1 and VIEWCOUNT
    // 0.
    safe.Exec("INSERT INTO RECORDTABLE VALUES('00AA00AA00AA00AA', '0000000000000012', '" + group
              + "', '', '', '', '', '', '', '', '', '', '', '', 1, 1, 0)");
    // A layout row for the same record: ICONID 31, MASKS 0 and ten empty fields.
    safe.Exec("INSERT INTO CUSTOMTYPETABLE VALUES('00AA00AA00AA00AA', 31, 0, '', '', '', '', '', '', '', '', "
              "'', '')");
    safe.Exec("INSERT INTO ATTACHMENTTABLE VALUES('00AA00AA00AA00AA', 'n', 'k', 'data')");
    // The account's four list tables each get a row pointing to the record, so the cascade must
    // reach them through RECORDID.
    for (const char* list :
         { "MOSTVIEWEDTABLE", "RECENTLYADDEDTABLE", "RECENTLYMODIFIEDTABLE", "RECENTLYVIEWEDTABLE" })
        safe.Exec(std::string("INSERT INTO ") + list + " VALUES('" + user + "', '00AA00AA00AA00AA')");
    safe.Exec("INSERT INTO USERGROUPTABLE VALUES('" + group + "', '" + user + "')");

    // Only the group row is deleted. Every other removal below must come from ON DELETE CASCADE:
    // from the group to its record, from the record to its layout, attachment and list rows, and
    // from the group to its memberships.
    safe.Exec("DELETE FROM GROUPTABLE WHERE UID = '" + group + "'");
    for (const char* table : { "RECORDTABLE", "CUSTOMTYPETABLE", "ATTACHMENTTABLE", "MOSTVIEWEDTABLE",
                               "RECENTLYADDEDTABLE", "RECENTLYMODIFIEDTABLE", "RECENTLYVIEWEDTABLE" })
        QVERIFY2(safe.QueryInt(std::string("SELECT COUNT(*) FROM ") + table) == 0, table);
    QCOMPARE(safe.QueryInt("SELECT COUNT(*) FROM USERGROUPTABLE WHERE GROUPID = '" + group + "'"), 0);
    // The account keeps its other membership and its personal group.
    QCOMPARE(safe.QueryRows("SELECT GROUPID FROM USERGROUPTABLE WHERE USERID = ?", { user }),
             Rows { { kept } });
    // The personal group is a separate GROUPTABLE row and is untouched by the delete.
    QCOMPARE(safe.QueryInt("SELECT COUNT(*) FROM GROUPTABLE WHERE UID = ?", { user }), 1);
}

void TestSafeSchema::recordWithoutTypeRefersToUnfiled()
{
    TestSafe safe;
    const std::string group = safe.AddGroup("Imports");
    // A record whose TYPEUID is the Unfiled type's UID is accepted.
    safe.Exec("INSERT INTO RECORDTABLE VALUES('00BB00BB00BB00BB', '0000000000000000', '" + group
              + "', 'x', '', '', '', '', '', '', '', '', '', '', 0, 0, 0)");
    // A TYPEUID with no row in TYPETABLE is refused by the foreign key to typetable, and the
    // refusal reaches the test as a CAdminError thrown by Exec.
    QVERIFY_THROWS_EXCEPTION(CAdminError,
                             safe.Exec("INSERT INTO RECORDTABLE VALUES('00CC00CC00CC00CC', "
                                       "'00000000000000AB', '"
                                       + group + "', 'x', '', '', '', '', '', '', '', '', '', '', 0, 0, 0)"));
    // Only the first of the two inserts was stored.
    QCOMPARE(safe.QueryInt("SELECT COUNT(*) FROM RECORDTABLE"), 1);
}

QTEST_GUILESS_MAIN(TestSafeSchema)
#include "TestSafeSchema.moc"
