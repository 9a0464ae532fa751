/*
 * Builds, once per process, the SQL that creates schema TESSARINDB and its tables, and uses it to
 * create or remove that schema over a CAdminConnection. Small helpers assemble each CREATE TABLE
 * from column text, numbered column runs and cascading foreign keys. BuildStatements orders the
 * statements so every referenced table comes before the tables that refer to it. Create checks the
 * server's name folding and that no schema exists yet, adds mysql.user_info, then runs the
 * statements one by one and drops the half-built schema if any of them fails.
 */
#include "SafeSchema.h"

#include "AdminConnection.h"

namespace SafeSchema {

namespace {

// Every table: InnoDB, so that transactions and the cascading foreign keys work.
constexpr const char* kTableOptions = " ENGINE=InnoDB DEFAULT CHARSET=utf8mb4";
// Added to each foreign key, so deleting or re-keying a parent row (a record, group or user) also
// deletes or updates the rows that depend on it.
constexpr const char* kCascade = " ON DELETE CASCADE ON UPDATE CASCADE";

// Each column definition starts with its own comma and new line, so the run can follow an earlier
// column directly, and the caller adds the comma before whatever follows. For example
// Fields("COLUMN", 2, "BIGINT") gives ",\n  COLUMN1 BIGINT,\n  COLUMN2 BIGINT". Numbering starts
// at 1, and a count of 0 or less gives an empty string.
std::string Fields(const char* prefix, int count, const char* sqlType)
{
    std::string list;
    for (int i = 1; i <= count; ++i)
        list += std::string(",\n  ") + prefix + std::to_string(i) + " " + sqlType;
    return list;
}

// Like Fields, the clause starts with a comma, so it can only come after at least one column or
// key; every key it makes carries kCascade.
std::string ForeignKey(const char* column, const char* table, const char* referenced)
{
    return std::string(",\n  FOREIGN KEY (") + column + ") REFERENCES " + table + " (" + referenced + ")"
        + kCascade;
}

// The name is qualified with TESSARINDB so the statements work without a current schema. The body
// must not start with a comma, since the helpers above only add commas in front of their own
// parts.
std::string Table(const std::string& name, const std::string& body)
{
    return "CREATE TABLE TESSARINDB." + name + " (\n  " + body + "\n)" + kTableOptions;
}

// The order matters. The database comes first, TYPETABLE and GROUPTABLE come before RECORDTABLE,
// and RECORDTABLE comes before the tables keyed to records. USERTABLE comes before every table
// that refers to USERID. Moving a table ahead of one it references makes its CREATE fail.
std::vector<std::string> BuildStatements()
{
    std::vector<std::string> statements;
    statements.push_back("CREATE DATABASE TESSARINDB CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci");
    statements.push_back(Table("TYPETABLE",
                               "UID VARCHAR(16) NOT NULL,\n  NAME TINYBLOB,\n  ICONID INT,\n  MASKS INT"
                                   + Fields("FIELD", 10, "TINYBLOB") + ",\n  PRIMARY KEY (UID)"));
    statements.push_back(Table("GROUPTABLE",
                               "UID VARCHAR(16) NOT NULL,\n  NAME TINYBLOB,\n  RECORDPERMISSION INT,\n"
                               "  GROUPPERMISSIONPREVAILS BOOL,\n  PRIMARY KEY (UID)"));
    statements.push_back(
        Table("RECORDTABLE",
              "RECORDID VARCHAR(16) NOT NULL,\n  TYPEUID VARCHAR(16),\n  GROUPUID VARCHAR(16)"
                  + Fields("FIELD", 10, "TINYBLOB")
                  + ",\n  NOTE LONGBLOB,\n  HASATTACHMENT BOOL,\n  HASCUSTOMFIELD BOOL,\n"
                    "  VIEWCOUNT BIGINT,\n  PRIMARY KEY (RECORDID)"
                  + ForeignKey("TYPEUID", "TYPETABLE", "UID") + ForeignKey("GROUPUID", "GROUPTABLE", "UID")));
    statements.push_back(Table("CUSTOMTYPETABLE",
                               "RECORDID VARCHAR(16) NOT NULL,\n  ICONID INT,\n  MASKS INT"
                                   + Fields("FIELD", 10, "TINYBLOB") + ",\n  PRIMARY KEY (RECORDID)"
                                   + ForeignKey("RECORDID", "RECORDTABLE", "RECORDID")));
    statements.push_back(Table("ATTACHMENTTABLE",
                               "RECORDID VARCHAR(16) NOT NULL,\n  ATTACHMENTNAME TINYBLOB,\n"
                               "  ENCRYPTIONKEY TINYBLOB,\n  DATA LONGBLOB,\n  PRIMARY KEY (RECORDID)"
                                   + ForeignKey("RECORDID", "RECORDTABLE", "RECORDID")));
    // Has neither a primary key nor a foreign key, so rows with the same ICONINDEX are accepted.
    statements.push_back(Table("CUSTOMICONTABLE", "ICONINDEX INT,\n  DATA LONGBLOB"));
    // The composite key stops the same group and subgroup pair from being stored twice; both
    // columns point into GROUPTABLE, so removing either group removes the pair.
    statements.push_back(Table("GROUPSUBGROUPTABLE",
                               "GROUPID VARCHAR(16) NOT NULL,\n  SUBGROUPID VARCHAR(16) NOT NULL,\n"
                               "  PRIMARY KEY ID (GROUPID, SUBGROUPID)"
                                   + ForeignKey("GROUPID", "GROUPTABLE", "UID")
                                   + ForeignKey("SUBGROUPID", "GROUPTABLE", "UID")));
    statements.push_back(Table("USERTABLE",
                               "USERID VARCHAR(40) NOT NULL,\n  USERNAME VARCHAR(40),\n  PASSWORD BLOB,\n"
                               "  PLATFORMNAME VARCHAR(40),\n  GROUPPERMISSION INT,\n  TYPEPERMISSION INT,\n"
                               "  RECORDPERMISSION INT,\n  DATAPERMISSION INT,\n  CANCHANGEPASSWORD BOOL,\n"
                               "  ISACCOUNTDISABLED BOOL,\n  PRIMARY KEY (USERID)"));
    statements.push_back(Table("USERGROUPTABLE",
                               "GROUPID VARCHAR(16) NOT NULL,\n  USERID VARCHAR(16) NOT NULL,\n"
                               "  PRIMARY KEY ID (GROUPID, USERID)"
                                   + ForeignKey("GROUPID", "GROUPTABLE", "UID")
                                   + ForeignKey("USERID", "USERTABLE", "USERID")));
    statements.push_back(Table("DATABASEINFOTABLE",
                               "NAME VARCHAR(200) NOT NULL,\n  VALUE TINYBLOB,\n"
                               "  PRIMARY KEY (NAME)"));
    // The defaults are those a client assumes for a user without a row, so a row made
    // by hand with only USERID and USERNAME behaves like a fresh account.
    statements.push_back(Table(
        "APPPREFTABLE",
        "USERID VARCHAR(16),\n  USERNAME VARCHAR(40),\n  CURRENTTYPE VARCHAR(16) DEFAULT "
        "'000000000000FFFF',\n"
        "  CURRENTCATEGORY VARCHAR(16) DEFAULT '000000000000FFFF',\n  WINDOWPOS VARCHAR(260) DEFAULT '',\n"
        "  SORTINFO BIGINT DEFAULT 65539,\n  SHOWDETAILPANE BOOL DEFAULT 1,\n  DETAILPANEWIDTH INT DEFAULT "
        "250,\n"
        "  AUTOLOCK BOOL DEFAULT 1,\n  FONTHEIGHT INT DEFAULT 9,\n  FONTWIDTH INT DEFAULT 0,\n"
        "  FONTESCAPEMENT INT DEFAULT 0,\n  FONTORIENTATION INT DEFAULT 0,\n  FONTWEIGHT INT DEFAULT 400,\n"
        "  FONTITALIC BOOL DEFAULT 0,\n  FONTUNDERLINE BOOL DEFAULT 0,\n  FONTSTRIKEOUT BOOL DEFAULT 0,\n"
        "  FONTCHARSET INT DEFAULT 1,\n  FONTOUTPRECISION INT DEFAULT 0,\n  FONTCLIPPRECISION INT DEFAULT "
        "0,\n"
        "  FONTQUALITY INT DEFAULT 0,\n  FONTPITCHANDFAMILY INT DEFAULT 0,\n  FONTNAME VARCHAR(32) DEFAULT "
        "'',\n"
        "  ROWCOLOR BIGINT DEFAULT 16777215,\n  SLEEPMINUTES INT DEFAULT 10,\n  MAXSLEEPMINUTES INT DEFAULT "
        "60,\n"
        "  PWDGENFLAG BIGINT DEFAULT -1,\n  CSAESENSITIVESEARCH BOOL DEFAULT 0,\n"
        "  WHOLEWORDSEARCH BOOL DEFAULT 0,\n  HINTQNO INT DEFAULT -1,\n  HINTQANSWER BLOB,\n"
        "  HINTQUESTION BLOB,\n  LASTVIEW INT DEFAULT 0,\n  AUTOSUBMIT BOOL DEFAULT 0,\n"
        "  SEARCHCOLUMN BOOL DEFAULT 0,\n  CLEARCLIPBOARDONEXIT BOOL DEFAULT 0,\n"
        "  CLEARCLIPBOARDTIMER INT DEFAULT 0,\n  MINIMISETOSYSTRAY BOOL DEFAULT 0,\n"
        "  LOGINATTEMPTCOUNT INT DEFAULT 0,\n  EXPORTIMPORTTIP BIGINT DEFAULT 65537,\n"
        "  BACKUPRESTORETIP BIGINT DEFAULT 65537"
            + ForeignKey("USERID", "USERTABLE", "USERID")));
    statements.push_back(Table("COLUMNINFOTABLE",
                               "USERID VARCHAR(16) NOT NULL,\n  TYPEID VARCHAR(16) NOT NULL"
                                   + Fields("COLUMN", 14, "BIGINT") + ",\n  PRIMARY KEY ID (USERID, TYPEID)"
                                   + ForeignKey("USERID", "USERTABLE", "USERID")));
    // No key and no foreign key: log rows remain after the user or record they mention is deleted.
    statements.push_back(Table("EVENTLOGGERTABLE",
                               "NAME VARCHAR(100),\n  ACTION VARCHAR(100),\n  DESCRIPTION VARCHAR(4096),\n"
                               "  DATE DATETIME,\n  USERNAME VARCHAR(100),\n  SYSTEMNAME VARCHAR(100)"));
    // The four per-user record lists share one layout; each row goes away with its user or its
    // record through the cascading keys.
    for (const char* list :
         { "MOSTVIEWEDTABLE", "RECENTLYADDEDTABLE", "RECENTLYMODIFIEDTABLE", "RECENTLYVIEWEDTABLE" }) {
        statements.push_back(Table(list,
                                   std::string("USERID VARCHAR(30),\n  RECORDID VARCHAR(16)")
                                       + ForeignKey("USERID", "USERTABLE", "USERID")
                                       + ForeignKey("RECORDID", "RECORDTABLE", "RECORDID")));
    }
    return statements;
}

} // namespace

// The function-local static is built on the first call only, with thread-safe initialisation, and
// the returned reference stays valid until the program ends.
const std::vector<std::string>& CreateStatements()
{
    static const std::vector<std::string> statements = BuildStatements();
    return statements;
}

// IF NOT EXISTS keeps an existing mysql.user_info and its rows as they are; the table sits outside
// TESSARINDB and uses MyISAM.
const std::string& CreateUserInfoStatement()
{
    static const std::string statement = "CREATE TABLE IF NOT EXISTS mysql.user_info (\n"
                                         "  USER VARCHAR(16) COLLATE utf8_bin NOT NULL,\n"
                                         "  FULL_NAME VARCHAR(60),\n"
                                         "  DESCRIPTION VARCHAR(255),\n"
                                         "  EMAIL VARCHAR(80),\n"
                                         "  CONTACT_INFORMATION TEXT,\n"
                                         "  ICON BLOB,\n"
                                         "  PRIMARY KEY (USER),\n"
                                         "  KEY USER_INFO_FULL_NAME (FULL_NAME)\n"
                                         ") ENGINE=MyISAM CHARACTER SET utf8 COLLATE utf8_bin"
                                         " COMMENT='STORES ADDITIONAL USER INFORMATION'";
    return statement;
}

// Only the value 1 passes. Both 0 and 2 yield the message; for example 2 gives "the server's
// lower_case_table_names is 2; a safe needs 1 ...".
std::optional<std::string> CheckLowerCaseTableNames(int value)
{
    if (value == 1)
        return std::nullopt;
    return "the server's lower_case_table_names is " + std::to_string(value)
        + "; a safe needs 1 (start the server with --lower-case-table-names=1 on an empty data folder)";
}

void Create(CAdminConnection& connection)
{
    const auto folding = connection.QueryInt("SELECT @@lower_case_table_names");
    if (const auto problem = CheckLowerCaseTableNames(static_cast<int>(folding)))
        throw CAdminError(*problem);
    if (connection.SafeExists())
        throw CAdminError("a safe already exists on this server (schema TESSARINDB)");
    // Runs before the try block, so if it fails TESSARINDB is never touched, and Drop never
    // removes this table.
    connection.Execute(CreateUserInfoStatement());
    try {
        for (const auto& statement : CreateStatements())
            connection.Execute(statement);
    } catch (...) {
        // Table creation cannot run in a transaction: take the half-made schema away.
        try {
            // An error from Drop is swallowed so that the rethrow below reports the statement that
            // failed, not the cleanup.
            Drop(connection);
        } catch (...) {
        }
        throw;
    }
}

void Drop(CAdminConnection& connection)
{
    // IF EXISTS lets the drop succeed when the schema is absent, which the rollback in Create
    // relies on when CREATE DATABASE itself failed.
    connection.Execute("DROP DATABASE IF EXISTS TESSARINDB");
}

} // namespace SafeSchema
