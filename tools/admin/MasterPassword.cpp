#include "MasterPassword.h"

#include "AdminConnection.h"
#include "FieldCodec.h"

#include <algorithm>
#include <cppconn/prepared_statement.h>
#include <cppconn/resultset.h>
#include <set>

namespace MasterPassword {

namespace {

// The tables that hold texts under the field cipher, each with its key and text columns.
struct CTextTable
{
    const char* table;
    const char* key;
    std::vector<std::string> columns;
    std::vector<std::string> longColumns; // LONGBLOB; every other one is a TINYBLOB
};

std::vector<std::string> Numbered(const char* prefix, int count)
{
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i)
        names.push_back(prefix + std::to_string(i));
    return names;
}

std::vector<std::string> Concat(std::vector<std::string> first, const std::vector<std::string>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

const std::vector<CTextTable>& TextTables()
{
    static const std::vector<CTextTable> tables = {
        { "TYPETABLE", "UID", Concat({ "NAME" }, Numbered("FIELD", 10)), {} },
        { "GROUPTABLE", "UID", { "NAME" }, {} },
        { "RECORDTABLE", "RECORDID", Concat(Numbered("FIELD", 10), { "NOTE" }), { "NOTE" } },
        { "CUSTOMTYPETABLE", "RECORDID", Numbered("FIELD", 10), {} },
        { "ATTACHMENTTABLE", "RECORDID", { "ATTACHMENTNAME", "ENCRYPTIONKEY" }, {} },
    };
    return tables;
}

constexpr size_t kTinyBlobLimit = 255;
constexpr int kBatchRows = 2000;
// One insert of new forms stays well below the servers' usual 16 MiB packet limit,
// however long the notes are.
constexpr size_t kInsertBytes = 4 << 20;

// Control bytes that no text a person typed holds (tab, line ends and the vertical tab of
// exchange files aside); a text decoded with the wrong key is full of them.
bool LooksLikeText(std::string_view text)
{
    return std::none_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r' && byte != '\v';
    });
}

std::string ColumnList(const CTextTable& table)
{
    std::string list = table.key;
    for (const auto& column : table.columns)
        list += ", " + column;
    return list;
}

class CReencrypter
{
public:
    CReencrypter(CAdminConnection& db, std::string_view oldPassword, std::string_view newPassword)
        : m_db(db)
        , m_old(oldPassword)
        , m_new(newPassword)
    {
    }

    CReencryptResult Run()
    {
        for (const auto& table : TextTables())
            ReencryptTable(table);
        return m_result;
    }

private:
    // The new forms are collected in a temporary table and copied over with one joined
    // update per table: row-by-row updates take minutes on a large safe.
    void ReencryptTable(const CTextTable& table)
    {
        std::string columns = "ITEMKEY VARCHAR(40) NOT NULL PRIMARY KEY";
        std::string assignments;
        for (size_t i = 0; i < table.columns.size(); ++i) {
            columns += ", V" + std::to_string(i + 1) + " LONGBLOB";
            assignments += std::string(i == 0 ? "" : ", ") + table.table + "." + table.columns[i]
                + " = REENCRYPTED.V" + std::to_string(i + 1);
        }
        m_db.Execute("DROP TEMPORARY TABLE IF EXISTS REENCRYPTED");
        m_db.Execute("CREATE TEMPORARY TABLE REENCRYPTED (" + columns + ")");
        std::string lastKey;
        bool first = true;
        int64_t changedRows = 0;
        for (;;) {
            const std::string select = "SELECT " + ColumnList(table) + " FROM " + table.table
                + (first ? std::string() : std::string(" WHERE ") + table.key + " > " + m_db.Quote(lastKey))
                + " ORDER BY " + table.key + " LIMIT " + std::to_string(kBatchRows);
            auto rows = m_db.Query(select);
            int count = 0;
            std::vector<std::string> inserts(1);
            WithServerErrors("cannot read the stored texts", [&] {
                while (rows->next()) {
                    ++count;
                    lastKey = ReadText(*rows, 1);
                    if (AppendRow(table, *rows, lastKey, inserts.back()))
                        ++changedRows;
                    if (inserts.back().size() >= kInsertBytes)
                        inserts.emplace_back();
                }
            });
            rows.reset();
            for (const std::string& insert : inserts) {
                if (!insert.empty())
                    m_db.Execute("INSERT INTO REENCRYPTED VALUES " + insert);
            }
            first = false;
            if (count < kBatchRows)
                break;
        }
        if (changedRows > 0) {
            // No aliases: under LOCK TABLES a table may only be named as it was locked.
            m_db.Execute(std::string("UPDATE ") + table.table + " JOIN REENCRYPTED ON " + table.table + "."
                         + table.key + " = REENCRYPTED.ITEMKEY SET " + assignments);
        }
        m_db.Execute("DROP TEMPORARY TABLE REENCRYPTED");
        m_result.rows += changedRows;
        m_result.values += changedRows * static_cast<int64_t>(table.columns.size());
    }

    // Appends "(key, new forms...)" for a row whose stored texts change; false when they stay.
    bool AppendRow(const CTextTable& table, sql::ResultSet& row, const std::string& key, std::string& insert)
    {
        std::string values = m_db.Quote(key);
        bool changed = false;
        for (size_t i = 0; i < table.columns.size(); ++i) {
            const std::string stored = ReadBlob(row, static_cast<int>(i + 2));
            const std::string restored = NewForm(table, table.columns[i], key, stored);
            changed = changed || restored != stored;
            values += "," + HexLiteral(restored);
        }
        if (!changed)
            return false;
        insert += (insert.empty() ? "(" : ",(") + values + ")";
        return true;
    }

    std::string NewForm(const CTextTable& table, const std::string& column, const std::string& key,
                        const std::string& stored) const
    {
        const auto where = [&] { return std::string(table.table) + "." + column + " of " + key; };
        const auto text = m_old.DecodeStrict(stored);
        if (!text || !LooksLikeText(*text))
            throw CAdminError(where()
                              + " does not decode under the old master password; nothing was changed");
        std::string restored = m_new.Encode(*text);
        const bool isLong = std::find(table.longColumns.begin(), table.longColumns.end(), column)
            != table.longColumns.end();
        if (!isLong && restored.size() > kTinyBlobLimit)
            throw CAdminError(where() + " would need " + std::to_string(restored.size())
                              + " bytes under the new master password, more than its column holds (255); "
                                "nothing was changed");
        return restored;
    }

    CAdminConnection& m_db;
    CFieldCodec m_old;
    CFieldCodec m_new;
    CReencryptResult m_result;
};

// Holds write locks on the safe's tables inside a transaction, so that no client can
// read the old master password or write a text while the texts are stored again.
class CSafeLock
{
public:
    explicit CSafeLock(CAdminConnection& db)
        : m_db(db)
    {
        m_db.Execute("SET SESSION lock_wait_timeout = 10");
        m_db.Execute("SET autocommit = 0");
        try {
            m_db.Execute("LOCK TABLES DATABASEINFOTABLE WRITE, TYPETABLE WRITE, GROUPTABLE WRITE, "
                         "RECORDTABLE WRITE, CUSTOMTYPETABLE WRITE, ATTACHMENTTABLE WRITE, USERTABLE READ");
        } catch (const CAdminError& error) {
            m_db.Execute("SET autocommit = 1");
            throw CAdminError(std::string("the safe is busy, try again: ") + error.what());
        }
    }

    ~CSafeLock()
    {
        try {
            if (!m_committed)
                m_db.Execute("ROLLBACK");
            m_db.Execute("UNLOCK TABLES");
            m_db.Execute("SET autocommit = 1");
        } catch (...) {
            // The connection is gone: the server rolls back and releases the locks itself.
        }
    }

    void Commit()
    {
        m_db.Execute("COMMIT");
        m_committed = true;
    }

private:
    CAdminConnection& m_db;
    bool m_committed = false;
};

std::string JoinNames(const std::vector<std::string>& names)
{
    std::string text;
    for (const auto& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

void RequireNoSessions(CAdminConnection& db)
{
    if (!SeesEverySession(db))
        throw CAdminError("this administrator account cannot see the sessions of other accounts (it lacks the "
                          "PROCESS privilege), so it cannot tell whether a client is signed in; use an account "
                          "that has it");
    const auto open = OpenSessions(db);
    if (!open.empty())
        throw CAdminError("accounts of the safe are signed in (" + JoinNames(open)
                          + "): their clients keep the old key; ask them to quit and try again");
}

void RequireOldPassword(CAdminConnection& db, std::string_view oldPassword)
{
    if (MasterPasswordRow::Read(db) != oldPassword)
        throw CAdminError("the old master password is wrong");
}

} // namespace

bool SeesEverySession(CAdminConnection& connection)
{
    // Without PROCESS the process list shows only the account's own threads, and
    // a signed-in client would go unnoticed.
    return connection.QueryInt(
               "SELECT COUNT(*) FROM information_schema.USER_PRIVILEGES WHERE PRIVILEGE_TYPE = 'PROCESS' AND "
               "GRANTEE = CONCAT('''', SUBSTRING_INDEX(CURRENT_USER(), '@', 1), '''@''', "
               "SUBSTRING_INDEX(CURRENT_USER(), '@', -1), '''')")
        > 0;
}

std::vector<std::string> OpenSessions(CAdminConnection& connection)
{
    const auto accountList = connection.QueryTexts("SELECT USERNAME FROM USERTABLE");
    const std::set<std::string> accounts(accountList.begin(), accountList.end());
    std::set<std::string> open;
    for (const auto& user : connection.QueryTexts(
             "SELECT USER FROM information_schema.PROCESSLIST WHERE ID <> CONNECTION_ID()")) {
        if (accounts.count(user))
            open.insert(user);
    }
    return { open.begin(), open.end() };
}

CReencryptResult Change(CAdminConnection& connection, std::string_view oldPassword,
                        std::string_view newPassword)
{
    if (const auto problem = MasterPasswordRow::Check(newPassword))
        throw CAdminError(*problem);
    connection.UseSafe();
    RequireOldPassword(connection, oldPassword);
    RequireNoSessions(connection);
    if (oldPassword == newPassword)
        return {};

    CSafeLock lock(connection);
    // Checked again under the lock: nobody can sign in or change anything from here on.
    RequireOldPassword(connection, oldPassword);
    RequireNoSessions(connection);
    CReencrypter reencrypter(connection, oldPassword, newPassword);
    const CReencryptResult result = reencrypter.Run();
    MasterPasswordRow::Write(connection, newPassword);
    lock.Commit();
    return result;
}

} // namespace MasterPassword
