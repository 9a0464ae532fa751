/*
 * Reads the user list with group memberships and profile columns, checks whether a server account
 * holds every listed privilege, and writes a user's stored password and a server account's
 * password. It also reads, checks and describes the password policy. Each function fetches the
 * shared connection itself and fails when there is none. Reads go through RunGuarded and writes
 * through runWrite, so connector exceptions end as false, nullopt or a failed WriteResult. Loads
 * fill a local result and hand it to the caller only when the whole read succeeded.
 */
#include "storage/UserStore.h"

#include "model/Cp1252.h"
#include "model/User.h"
#include "security/StoredForms.h"
#include "storage/DBConnector.h"
#include "storage/SqlSupport.h"

#include <algorithm>
#include <cppconn/connection.h>
#include <cppconn/prepared_statement.h>
#include <cppconn/resultset.h>
#include <cppconn/statement.h>
#include <cstdlib>
#include <memory>
#include <mysql_connection.h>
#include <unordered_map>

namespace {

// The column order is the one readUserRow reads by index, 1 to 14; the outer join keeps users that
// have no USER_INFO row.
constexpr const char* kLoadUsersSql
    = "SELECT UT.USERID,UT.USERNAME,UT.PASSWORD,UT.PLATFORMNAME, "
      "UT.GROUPPERMISSION,UT.TYPEPERMISSION,UT.RECORDPERMISSION, "
      "UT.DATAPERMISSION,UT.CANCHANGEPASSWORD,UT.ISACCOUNTDISABLED, "
      "UIT.FULL_NAME,UIT.DESCRIPTION,UIT.EMAIL,UIT.CONTACT_INFORMATION "
      "FROM USERTABLE UT LEFT OUTER JOIN MYSQL.USER_INFO UIT ON (UT.USERNAME LIKE UIT.USER)";

// The user's identifier is bound rather than pasted.
constexpr const char* kLoadUserGroupsSql = "SELECT GROUPID FROM USERGROUPTABLE WHERE USERID = ?";
// The whole user list takes every membership with one query, in the order the
// per-user query gives them, instead of one query per user.
constexpr const char* kLoadAllUserGroupsSql
    = "SELECT USERID, GROUPID FROM USERGROUPTABLE ORDER BY USERID, GROUPID";

// The account name is bound: a quote in it must neither break nor extend the query.
constexpr const char* kIsServerAdministratorSql
    = "SELECT COUNT(*) FROM MYSQL.USER WHERE USER=? AND SELECT_PRIV = 'Y' AND INSERT_PRIV = 'Y' AND "
      "UPDATE_PRIV = 'Y' AND DELETE_PRIV = 'Y' AND CREATE_PRIV = 'Y' AND DROP_PRIV = 'Y' AND "
      "RELOAD_PRIV = 'Y' AND SHUTDOWN_PRIV = 'Y' AND PROCESS_PRIV = 'Y' AND FILE_PRIV = 'Y' AND "
      "GRANT_PRIV = 'Y' AND REFERENCES_PRIV = 'Y' AND INDEX_PRIV = 'Y' AND ALTER_PRIV = 'Y' AND "
      "SHOW_DB_PRIV = 'Y' AND SUPER_PRIV = 'Y' AND CREATE_TMP_TABLE_PRIV = 'Y' AND "
      "LOCK_TABLES_PRIV = 'Y' AND EXECUTE_PRIV = 'Y' AND REPL_SLAVE_PRIV = 'Y' AND "
      "REPL_CLIENT_PRIV = 'Y' AND CREATE_VIEW_PRIV = 'Y' AND SHOW_VIEW_PRIV = 'Y' AND "
      "CREATE_ROUTINE_PRIV = 'Y' AND ALTER_ROUTINE_PRIV = 'Y' AND CREATE_USER_PRIV = 'Y'";

// The user identifier is pasted only after StorePassword has checked it; the password goes in
// bound as a byte string.
constexpr const char* kStorePasswordSql = "UPDATE IGNORE USERTABLE SET PASSWORD=? WHERE USERID='%s'";
// Both values are pasted after escapeForLiteral has escaped them.
constexpr const char* kSetServerPasswordSql = "SET PASSWORD FOR '%s' = PASSWORD('%s')";

// Two rows are expected, the minimum length and then the flag bits, which is the order
// LoadPasswordPolicy reads them in.
constexpr const char* kLoadPolicySql
    = "SELECT VALUE FROM DATABASEINFOTABLE WHERE NAME='PASSWDPOLICYMINLENGTH' UNION "
      "SELECT VALUE FROM DATABASEINFOTABLE WHERE NAME='PASSWDPOLICYCHARSETFLAG'";

std::shared_ptr<sql::Connection> connection()
{
    return CDBConnector::GetInstance()->GetConnection();
}

// Runs one write on the shared connection; a lost connection is reported.
template<typename Work> WriteResult runWrite(Work&& work)
{
    // Unlike RunGuarded, this keeps the connector's code in the failed result; the code is 0 when
    // the work returned false or threw something other than an SQLException.
    const SqlOutcome outcome = RunUnreported(std::forward<Work>(work));
    outcome.Report();
    return outcome ? WriteResult() : WriteResult::Failed(outcome.sqlCode);
}

UserRow readUserRow(sql::ResultSet& row)
{
    UserRow user;
    user.userId = ReadText(row, 1);
    user.userName = ReadText(row, 2);
    // The password column holds cipher bytes; an empty one leaves the password at its default
    // without decrypting.
    const std::string storedPassword = ReadBlob(row, 3);
    if (!storedPassword.empty())
        user.password = StoredSecretCipher().DecryptText(storedPassword);
    user.platformName = ReadText(row, 4);
    user.groupPermission = row.getInt(5);
    user.typePermission = row.getInt(6);
    user.recordPermission = row.getInt(7);
    user.dataPermission = row.getInt(8);
    user.canChangePassword = row.getBoolean(9);
    user.accountDisabled = row.getBoolean(10);
    user.fullName = ReadText(row, 11);
    user.description = ReadText(row, 12);
    user.email = ReadText(row, 13);
    // The contact-information column fills the phone field.
    user.phone = ReadText(row, 14);
    return user;
}

std::vector<std::string> readGroups(sql::PreparedStatement& statement, const std::string& userId)
{
    // Bound to the query's only placeholder.
    statement.setString(1, userId);
    std::unique_ptr<sql::ResultSet> rows(statement.executeQuery());
    std::vector<std::string> groupIds;
    while (rows->next())
        groupIds.push_back(ReadText(*rows, 1));
    return groupIds;
}

// Group identifiers by user identifier, the key without case as the server
// compares identifiers.
using Memberships = std::unordered_map<std::string, std::vector<std::string>>;

Memberships readAllGroups(sql::Connection& db)
{
    std::unique_ptr<sql::Statement> statement(db.createStatement());
    std::unique_ptr<sql::ResultSet> rows(statement->executeQuery(kLoadAllUserGroupsSql));
    Memberships memberships;
    // Lower-cased keys put, say, "AB12" and "ab12" in one entry, matching the lower-cased lookup
    // in LoadUsers.
    while (rows->next())
        memberships[Cp1252::ToLower(ReadText(*rows, 1))].push_back(ReadText(*rows, 2));
    return memberships;
}

void addGroups(CUserItem& user, const std::vector<std::string>& groupIds)
{
    for (const auto& id : groupIds)
        user.AddGroupId(id);
}

// The text of a quoted string literal, escaped by the client library for the
// connection's character set and SQL mode.
std::string escapeForLiteral(sql::Connection& connection, std::string_view text)
{
    // Escaping needs the native MySQL connection; any other kind throws, and runWrite turns that
    // into a failed result.
    auto* native = dynamic_cast<sql::mysql::MySQL_Connection*>(&connection);
    if (!native)
        throw sql::SQLException("no native connection to escape with");
    return native->escapeString(sql::SQLString(std::string(text))).asStdString();
}

// A decimal number as the policy rows hold it; 0 when the text is no number.
long parseNumber(const std::string& text)
{
    // strtol skips leading spaces and stops at the first non-digit: "8 chars" gives 8, and ""
    // gives 0.
    return std::strtol(text.c_str(), nullptr, 10);
}

uint8_t toLength(long value)
{
    // Clamped before narrowing, so 300 becomes 255 instead of wrapping to 44, and -1 becomes 0.
    return static_cast<uint8_t>(std::clamp<long>(value, 0, 255));
}

} // namespace

bool LoadUsers(CUserList& users)
{
    CUserList loaded;
    const bool ok = RunGuarded(
        [&] {
            auto db = connection();
            if (!db)
                return false;
            std::unique_ptr<sql::Statement> statement(db->createStatement());
            std::unique_ptr<sql::ResultSet> rows(statement->executeQuery(kLoadUsersSql));
            std::vector<std::unique_ptr<CUserItem>> read;
            while (rows->next())
                read.push_back(CUserItem::FromRow(readUserRow(*rows)));
            // Memberships come from one second query after all user rows are read, and are then
            // matched by lower-cased identifier.
            const Memberships memberships = readAllGroups(*db);
            for (auto& user : read) {
                const auto groups = memberships.find(Cp1252::ToLower(user->GetUserId()));
                // A user with an empty identifier gets no groups.
                if (!user->GetUserId().empty() && groups != memberships.end())
                    addGroups(*user, groups->second);
                loaded.InsertSorted(std::move(user));
            }
            return true;
        },
        ErrorScope::UserList);
    // Only a complete load replaces the caller's list; on failure the list is left as it was.
    if (ok)
        users = std::move(loaded);
    return ok;
}

bool LoadUserGroups(const std::string& userId, CUserItem& user)
{
    std::vector<std::string> groupIds;
    const bool ok = RunGuarded([&] {
        auto db = connection();
        if (!db)
            return false;
        std::unique_ptr<sql::PreparedStatement> groups(db->prepareStatement(kLoadUserGroupsSql));
        groupIds = readGroups(*groups, userId);
        return true;
    });
    // Groups are added only after the whole query succeeded, so a failure adds none.
    if (ok)
        addGroups(user, groupIds);
    return ok;
}

bool IsServerAdministrator(const std::string& accountName)
{
    bool administrator = false;
    RunGuarded([&] {
        auto db = connection();
        if (!db)
            return false;
        std::unique_ptr<sql::PreparedStatement> statement(db->prepareStatement(kIsServerAdministratorSql));
        statement->setString(1, accountName);
        std::unique_ptr<sql::ResultSet> rows(statement->executeQuery());
        // COUNT(*) yields one row, and any count above zero means the account has every listed
        // privilege. No connection or a failure leaves false.
        administrator = rows->next() && rows->getInt64(1) != 0;
        return true;
    });
    return administrator;
}

WriteResult StorePassword(const std::string& userId, std::string_view newPassword)
{
    // Checks run in order: empty identifier, then non-hexadecimal identifier, then length, each
    // refused before any connection is used.
    if (userId.empty())
        return WriteResult::Refused(WriteStatus::NoItem, "USERID");
    if (!IsSafeIdentifierText(userId))
        return WriteResult::Refused(WriteStatus::BadIdentifier, "USERID");
    // The account keeps at most this much of its password: a longer one could
    // never be typed in again.
    if (newPassword.size() >= CUserItem::kPasswordSize)
        return WriteResult::TooLong("PASSWORD", "the password", newPassword.size(),
                                    CUserItem::kPasswordSize - 1);
    return runWrite([&] {
        auto db = connection();
        if (!db)
            return false;
        std::unique_ptr<sql::PreparedStatement> statement(
            db->prepareStatement(FormatSql(kStorePasswordSql, userId.c_str())));
        // Declared before executeUpdate in the same scope, so the bound stream lives until the
        // statement has run.
        BlobBinder blobs;
        blobs.Bind(*statement, 1, StoredSecretCipher().EncryptText(newPassword));
        // The affected-row count is not read, so an identifier with no row also returns success,
        // and UPDATE IGNORE turns ignorable errors into no change.
        statement->executeUpdate();
        return true;
    });
}

WriteResult SetServerPassword(const std::string& accountName, std::string_view newPassword)
{
    // Only an empty account name is refused; an empty new password goes on to the server.
    if (accountName.empty())
        return WriteResult::Refused(WriteStatus::NoItem, "USERNAME");
    return runWrite([&] {
        auto db = connection();
        if (!db)
            return false;
        const std::string name = escapeForLiteral(*db, accountName);
        const std::string password = escapeForLiteral(*db, newPassword);
        std::unique_ptr<sql::Statement> statement(db->createStatement());
        statement->execute(FormatSql(kSetServerPasswordSql, name.c_str(), password.c_str()));
        return true;
    });
}

std::optional<CPwdPolicy> LoadPasswordPolicy()
{
    CPwdPolicy policy;
    const bool read = RunGuarded([&] {
        auto db = connection();
        if (!db)
            return false;
        std::unique_ptr<sql::Statement> statement(db->createStatement());
        std::unique_ptr<sql::ResultSet> rows(statement->executeQuery(kLoadPolicySql));
        // The union drops a duplicate row: equal values arrive as one row, which
        // is read as the minimum length only.
        for (bool first = true; rows->next(); first = false) {
            // At most 64 bytes of each value are read. For example, rows "8" and "5" give
            // minLength 8 and flags 5, so needsLetter and needsDigit are set and policyBit1 is
            // not.
            const long value = parseNumber(ReadBlob(*rows, 1, 64));
            if (first) {
                policy.minLength = toLength(value);
            } else {
                policy.needsLetter = (value & 1) != 0;
                policy.policyBit1 = (value & 2) != 0;
                policy.needsDigit = (value & 4) != 0;
            }
        }
        return true;
    });
    if (!read)
        return std::nullopt;
    // maxLength is not read from the server and keeps the value CPwdPolicy starts with.
    return policy;
}

bool CheckPasswordPolicy(const CPwdPolicy& policy, std::string_view password)
{
    // An empty password passes every rule, length included.
    if (password.empty())
        return true;
    // A zero limit means no limit on that side.
    if (policy.minLength != 0 && password.size() < policy.minLength)
        return false;
    if (policy.maxLength != 0 && password.size() > policy.maxLength)
        return false;
    bool letter = false;
    bool digit = false;
    for (const char c : password) {
        const auto byte = static_cast<unsigned char>(c);
        // Only ASCII letters and digits count, and bytes of 128 and above are neither; with
        // needsDigit, "abcdef" fails.
        letter = letter || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
        digit = digit || (byte >= '0' && byte <= '9');
    }
    if (policy.needsLetter && !letter)
        return false;
    if (policy.needsDigit && !digit)
        return false;
    return true;
}

std::string DescribePasswordPolicy(const CPwdPolicy& policy)
{
    // The minimum length is stated even when it is 0, and maxLength and policyBit1 are never
    // described.
    std::string text = FormatSql("Password must be at least %d characters in length", int(policy.minLength));
    if (policy.needsLetter && policy.needsDigit)
        text += " with at least one alpha and one numberic character.";
    else if (policy.needsLetter)
        text += " with at least one alpha character.";
    else if (policy.needsDigit)
        text += " and at least one numberic character.";
    return text;
}
