/*
 * Reads, adds and removes the record identifiers of a user's four per-user lists, each list kind
 * having a fixed triple of statement texts picked by its number. Every public method goes through
 * runOnList, which checks the kind and the user identifier before touching the server. It runs the
 * work under RunGuarded, so a driver exception comes back as false. Reads and deletes paste the
 * identifiers into the statement text; the insert binds them.
 */
#include "storage/SmartListStore.h"

#include "storage/DBConnector.h"
#include "storage/SqlSupport.h"

#include <cppconn/connection.h>
#include <cppconn/prepared_statement.h>
#include <cppconn/resultset.h>
#include <cppconn/statement.h>
#include <memory>

namespace {

struct ListStatements
{
    // One %s, filled with the user identifier.
    const char* read;
    // VALUES without a column list fills the table's columns in order: the user identifier first,
    // the record identifier second.
    const char* add;
    // Two %s: the user identifier, then the record identifier's text.
    const char* remove;
};

// Indexed by the list kind.
constexpr ListStatements kStatements[] = {
    { "SELECT RECORDID FROM RECENTLYADDEDTABLE WHERE USERID='%s'",
      "INSERT IGNORE INTO RECENTLYADDEDTABLE VALUES(?, ?)",
      "DELETE FROM RECENTLYADDEDTABLE WHERE USERID='%s' AND RECORDID='%s'" },
    { "SELECT RECORDID FROM RECENTLYMODIFIEDTABLE WHERE USERID='%s'",
      "INSERT IGNORE INTO RECENTLYMODIFIEDTABLE VALUES(?, ?)",
      "DELETE FROM RECENTLYMODIFIEDTABLE WHERE USERID='%s' AND RECORDID='%s'" },
    { "SELECT RECORDID FROM RECENTLYVIEWEDTABLE WHERE USERID='%s'",
      "INSERT IGNORE INTO RECENTLYVIEWEDTABLE VALUES(?, ?)",
      "DELETE FROM RECENTLYVIEWEDTABLE WHERE USERID='%s' AND RECORDID='%s'" },
    { "SELECT RECORDID FROM MOSTVIEWEDTABLE WHERE USERID='%s'",
      "INSERT IGNORE INTO MOSTVIEWEDTABLE VALUES(?, ?)",
      "DELETE FROM MOSTVIEWEDTABLE WHERE USERID='%s' AND RECORDID='%s'" },
};

const ListStatements* statementsOf(SmartListKind kind)
{
    const auto index = static_cast<int>(kind);
    // Four entries, so 3 is the last index; a kind cast from 4 or -1 gets nullptr and runs
    // nothing.
    if (index < 0 || index > 3)
        return nullptr;
    return &kStatements[index];
}

// Runs work with the statements of the list kind on the shared connection. A
// kind outside 0..3 or a user identifier that is not identifier text runs nothing.
template<typename Work> bool runOnList(const std::string& userId, SmartListKind kind, Work&& work)
{
    const ListStatements* statements = statementsOf(kind);
    if (!statements || !IsSafeIdentifierText(userId))
        return false;
    // A missing connection gives false without an exception; otherwise the work's own bool is the
    // result.
    return RunGuarded([&] {
        auto connection = CDBConnector::GetInstance()->GetConnection();
        return connection && work(*connection, *statements);
    });
}

} // namespace

const char* CSmartListStore::TableOf(SmartListKind kind)
{
    // Same order as kStatements, so TableOf(k) names the table that kind k's statements use.
    static constexpr const char* tables[]
        = { "RECENTLYADDEDTABLE", "RECENTLYMODIFIEDTABLE", "RECENTLYVIEWEDTABLE", "MOSTVIEWEDTABLE" };
    const auto index = static_cast<int>(kind);
    return index >= 0 && index <= 3 ? tables[index] : nullptr;
}

std::optional<std::vector<CUID>> CSmartListStore::ReadList(const std::string& userId, SmartListKind kind)
{
    std::vector<CUID> ids;
    const bool ok
        = runOnList(userId, kind, [&](sql::Connection& connection, const ListStatements& statements) {
              std::unique_ptr<sql::Statement> statement(connection.createStatement());
              std::unique_ptr<sql::ResultSet> rows(
                  statement->executeQuery(FormatSql(statements.read, userId.c_str())));
              while (rows->next()) {
                  const std::string text = ReadText(*rows, 1);
                  // Rows with an empty identifier are skipped rather than made into a CUID.
                  if (!text.empty())
                      ids.push_back(CUID::FromString(text));
              }
              return true;
          });
    // nullopt means the read failed; a user with no rows gets an empty vector.
    if (!ok)
        return std::nullopt;
    return ids;
}

bool CSmartListStore::AddToList(const std::string& userId, SmartListKind kind, const CUID& recordId)
{
    return runOnList(userId, kind, [&](sql::Connection& connection, const ListStatements& statements) {
        std::unique_ptr<sql::PreparedStatement> statement(connection.prepareStatement(statements.add));
        statement->setString(1, userId);
        statement->setString(2, recordId.ToString());
        statement->executeUpdate();
        return true;
    });
}

bool CSmartListStore::RemoveFromList(const std::string& userId, SmartListKind kind, const CUID& recordId)
{
    return runOnList(userId, kind, [&](sql::Connection& connection, const ListStatements& statements) {
        std::unique_ptr<sql::Statement> statement(connection.createStatement());
        const std::string record = recordId.ToString();
        // The count of deleted rows is 0 when there was no such row, which returns false although
        // the statement ran.
        return statement->executeUpdate(FormatSql(statements.remove, userId.c_str(), record.c_str())) != 0;
    });
}
